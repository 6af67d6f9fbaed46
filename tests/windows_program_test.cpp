// What the Windows system reads of the built d88cut.exe before it starts it: its application
// manifest.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "test_util.h"

namespace d88test {
namespace {

// The manifest as the system finds it: resource 1 of type RT_MANIFEST.
std::string Manifest(const std::string& program) {
  const std::wstring path = std::filesystem::absolute(program).wstring();
  const HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (module == nullptr) {
    ADD_FAILURE() << "cannot load " << program << ": " << GetLastError();
    return "";
  }
  std::string manifest;
  const HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  const HGLOBAL loaded = found == nullptr ? nullptr : LoadResource(module, found);
  const void* bytes = loaded == nullptr ? nullptr : LockResource(loaded);
  if (bytes != nullptr) {
    manifest.assign(static_cast<const char*>(bytes), SizeofResource(module, found));
  }
  FreeLibrary(module);
  return manifest;
}

// Long paths where the system allows them, the user's own rights, and the system's code page
// left as it is (the console and redirected output depend on it).
TEST(WindowsProgram, CarriesAManifestThatAllowsLongPaths) {
  const std::string manifest = Manifest(ToolPath());
  ASSERT_FALSE(manifest.empty()) << "d88cut.exe has no manifest";
  EXPECT_EQ(manifest.rfind("<?xml", 0), 0U);
  for (const char* entry :
       {"<longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">"
        "true</longPathAware>",
        "<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>",
        "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>"}) {
    EXPECT_NE(manifest.find(entry), std::string::npos) << entry;
  }
  EXPECT_EQ(manifest.find("<activeCodePage"), std::string::npos);
  EXPECT_EQ(manifest.find('@'), std::string::npos) << "a placeholder left unfilled";
}

}  // namespace
}  // namespace d88test
