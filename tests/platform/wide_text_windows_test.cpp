// Tests of the text of names between code pages and UTF-16, and of paths as the system's file
// calls take them: tables of texts in each code page, and stand-ins for the system's calls where
// a test must choose what they answer (a current folder past MAX_PATH, none at all, a call that
// fails the second time).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/system_calls.h"
#include "platform/wide_text.h"

namespace d88test {
namespace {

// A code page that no system has.
constexpr unsigned kNoSuchCodePage = 12345;

// Bytes as the test shows them.
std::string Shown(const std::wstring& wide) {
  std::string shown;
  for (const wchar_t ch : wide) {
    shown += ch >= 0x20 && ch < 0x7F ? std::string(1, static_cast<char>(ch))
                                     : "\\u" + std::to_string(static_cast<unsigned>(ch));
  }
  return shown;
}

// The system's calls as the test put them in, put back as the test ends.
class TextCallsGuard {
 public:
  TextCallsGuard() : saved_(platform::text_calls) {}
  ~TextCallsGuard() { platform::text_calls = saved_; }
  TextCallsGuard(const TextCallsGuard&) = delete;
  TextCallsGuard& operator=(const TextCallsGuard&) = delete;

 private:
  platform::TextCalls saved_;
};

TEST(WideText, WidensTheTextOfEachCodePage) {
  struct Case {
    const char* what;
    std::string text;
    unsigned code_page;
    bool converts;
    std::wstring wide;
  };
  const std::vector<Case> cases = {
      {"nothing", "", platform::kUtf8CodePage, true, L""},
      {"one character", "A", platform::kUtf8CodePage, true, L"A"},
      {"Japanese in UTF-8", "\xE6\x97\xA5\xE6\x9C\xAC.d88", platform::kUtf8CodePage, true,
       L"\u65E5\u672C.d88"},
      {"a byte that is not UTF-8", "\xFF", platform::kUtf8CodePage, false, L""},
      {"a sequence cut short", "A\xE6\x97", platform::kUtf8CodePage, false, L""},
      {"Shift_JIS, whose 5C is the backslash", "\x83\x41\x5C", platform::kShiftJisCodePage, true,
       L"\u30A2\\"},
      {"a code page the system does not have", "A", kNoSuchCodePage, false, L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::wstring wide = L"what was there";
    EXPECT_EQ(platform::Widen(c.text, wide, c.code_page), c.converts);
    EXPECT_TRUE(wide == c.wide) << Shown(wide);
  }
}

// The system's code page takes any bytes, each as the system reads it.
TEST(WideText, TheSystemsCodePageTakesAnyBytes) {
  const std::string text = "\xFF\x83\x41\x80";
  std::wstring system(16, L'\0');
  system.resize(static_cast<std::size_t>(MultiByteToWideChar(
      CP_ACP, 0, text.data(), static_cast<int>(text.size()), system.data(), 16)));
  ASSERT_FALSE(system.empty());
  std::wstring wide;
  EXPECT_TRUE(platform::Widen(text, wide, platform::kAnsiCodePage));
  EXPECT_TRUE(wide == system) << Shown(wide) << " is not " << Shown(system);
  // A name that is not UTF-8 is read in that code page; one that is, as UTF-8.
  EXPECT_TRUE(platform::WideName(text) == system) << Shown(platform::WideName(text));
  EXPECT_TRUE(platform::WideName("\xE6\x97\xA5") == L"\u65E5");
}

TEST(WideText, NarrowsToEachCodePage) {
  struct Case {
    const char* what;
    std::wstring wide;
    unsigned code_page;
    bool converts;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"nothing", L"", platform::kUtf8CodePage, true, ""},
      {"one character", L"A", platform::kUtf8CodePage, true, "A"},
      {"Japanese in UTF-8", L"\u65E5\u672C.d88", platform::kUtf8CodePage, true,
       "\xE6\x97\xA5\xE6\x9C\xAC.d88"},
      {"Japanese in Shift_JIS", L"\u65E5\u672C\\", platform::kShiftJisCodePage, true,
       "\x93\xFA\x96\x7B\x5C"},
      {"a code page the system does not have", L"A", kNoSuchCodePage, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = "what was there";
    EXPECT_EQ(platform::Narrow(c.wide, text, c.code_page), c.converts);
    EXPECT_EQ(text, c.text);
  }
}

// A conversion whose second call, the one that converts, does not give what the first promised
// fails, and leaves nothing half made.
int WINAPI WidenOnlyCounts(UINT code_page, DWORD flags, LPCCH text, int size, LPWSTR wide,
                           int length) {
  if (wide != nullptr) {
    return 0;
  }
  return platform::RealTextCalls().multi_byte_to_wide_char(code_page, flags, text, size, wide,
                                                           length);
}

int WINAPI NarrowOnlyCounts(UINT code_page, DWORD flags, LPCWCH wide, int size, LPSTR text,
                            int length, LPCCH default_char, LPBOOL used_default) {
  if (text != nullptr) {
    return 0;
  }
  return platform::RealTextCalls().wide_char_to_multi_byte(code_page, flags, wide, size, text,
                                                           length, default_char, used_default);
}

TEST(WideText, AConversionThatFailsTheSecondTimeGivesNothing) {
  const TextCallsGuard guard;
  platform::text_calls.multi_byte_to_wide_char = WidenOnlyCounts;
  platform::text_calls.wide_char_to_multi_byte = NarrowOnlyCounts;
  std::wstring wide;
  EXPECT_FALSE(platform::Widen("GAME.d88", wide));
  EXPECT_TRUE(wide.empty()) << Shown(wide);
  std::string text;
  EXPECT_FALSE(platform::Narrow(L"GAME.d88", text));
  EXPECT_EQ(text, "");
}

// The current folders as the stand-ins give them: the process's, and drive D's; empty for one
// that the system cannot give.
std::wstring stand_in_current;
std::wstring stand_in_drive_d;

// Gives `folder` as the system's calls do: its length where it fits in `size` characters with
// its terminator, else the size it needs; 0 for an empty folder, as for a failure.
DWORD GiveFolder(const std::wstring& folder, DWORD size, LPWSTR buffer) {
  if (folder.empty()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  if (folder.size() >= size) {
    return static_cast<DWORD>(folder.size() + 1);
  }
  std::memcpy(buffer, folder.c_str(), (folder.size() + 1) * sizeof(wchar_t));
  return static_cast<DWORD>(folder.size());
}

DWORD WINAPI StandInCurrentDirectory(DWORD size, LPWSTR buffer) {
  return GiveFolder(stand_in_current, size, buffer);
}

DWORD WINAPI StandInFullPathName(LPCWSTR name, DWORD size, LPWSTR buffer, LPWSTR* file_part) {
  if (file_part != nullptr) {
    *file_part = nullptr;
  }
  return GiveFolder(std::wstring(name) == L"D:" ? stand_in_drive_d : L"", size, buffer);
}

TEST(SystemPath, IsTheFullFormAgainstTheCurrentFolders) {
  struct Case {
    const char* what;
    std::string path;
    std::wstring current;
    std::wstring drive_d;
    std::wstring wide;
  };
  const std::wstring work = L"C:\\Work";
  const std::wstring deep = L"C:\\" + std::wstring(300, L'f');
  const std::vector<Case> cases = {
      {"a name", "GAME.d88", work, L"D:\\Disks", L"\\\\?\\C:\\Work\\GAME.d88"},
      {"a name in UTF-8", "\xE6\x97\xA5.d88", work, L"D:\\Disks", L"\\\\?\\C:\\Work\\\u65E5.d88"},
      {"a current folder past MAX_PATH", "GAME.d88", deep, L"D:\\Disks",
       L"\\\\?\\" + deep + L"\\GAME.d88"},
      {"a current folder that fills MAX_PATH with its terminator", "GAME.d88",
       L"C:\\" + std::wstring(MAX_PATH - 4, L'f'), L"D:\\Disks",
       L"\\\\?\\C:\\" + std::wstring(MAX_PATH - 4, L'f') + L"\\GAME.d88"},
      {"one that does not leave room for the terminator", "GAME.d88",
       L"C:\\" + std::wstring(MAX_PATH - 3, L'f'), L"D:\\Disks",
       L"\\\\?\\C:\\" + std::wstring(MAX_PATH - 3, L'f') + L"\\GAME.d88"},
      {"no current folder: the path as it was given", "GAME.d88", L"", L"D:\\Disks", L"GAME.d88"},
      {"under drive D's current folder", "D:GAME.d88", work, L"D:\\Disks",
       L"\\\\?\\D:\\Disks\\GAME.d88"},
      {"drive D with no current folder the system can give: its root", "D:GAME.d88", work, L"",
       L"\\\\?\\D:\\GAME.d88"},
  };
  const TextCallsGuard guard;
  platform::text_calls.get_current_directory = StandInCurrentDirectory;
  platform::text_calls.get_full_path_name = StandInFullPathName;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    stand_in_current = c.current;
    stand_in_drive_d = c.drive_d;
    std::wstring wide = L"what was there";
    EXPECT_TRUE(platform::SystemPath(c.path, wide));
    EXPECT_TRUE(wide == c.wide) << Shown(wide) << " is not " << Shown(c.wide);
  }
}

TEST(SystemPath, RefusesAPathThatIsNotUtf8) {
  std::wstring wide = L"what was there";
  EXPECT_FALSE(platform::SystemPath("\xFF.d88", wide));
  EXPECT_TRUE(wide.empty()) << Shown(wide);
}

// With the system's own calls, a name is under the process's current folder, as the system
// itself would put it.
TEST(SystemPath, AgreesWithTheSystemOnARelativeName) {
  wchar_t system[MAX_PATH * 2];
  const DWORD length = GetFullPathNameW(L"sub\\GAME.d88", MAX_PATH * 2, system, nullptr);
  ASSERT_GT(length, 0U);
  ASSERT_LT(length, static_cast<DWORD>(MAX_PATH * 2));
  std::wstring wide;
  ASSERT_TRUE(platform::SystemPath("sub/GAME.d88", wide));
  EXPECT_TRUE(wide == L"\\\\?\\" + std::wstring(system, length))
      << Shown(wide) << " is not " << Shown(system);
}

}  // namespace
}  // namespace d88test
