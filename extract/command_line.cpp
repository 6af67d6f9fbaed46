#include <algorithm>
#include <string>
#include <vector>

#include "extract/extract.h"

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>
#endif

namespace extract {

#if defined(_WIN32)

namespace {

std::string ToUtf8(const wchar_t* wide) {
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (length <= 0) {
    return std::string();
  }
  std::string utf8(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8.data(), length, nullptr, nullptr);
  utf8.resize(static_cast<std::size_t>(length - 1));
  return utf8;
}

}  // namespace

// The narrow argv holds the command line in the system's code page, where a name in another
// script has already become question marks.
int RunCommandLine(int argc, char* argv[]) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) {
    return ExtractionRun(argc, argv);
  }
  std::vector<std::string> words;
  for (int i = 0; i < count; ++i) {
    words.push_back(ToUtf8(wide[i]));
  }
  LocalFree(wide);
  std::vector<const char*> pointers(words.size() + 1, nullptr);
  std::transform(words.begin(), words.end(), pointers.begin(),
                 [](const std::string& word) { return word.c_str(); });
  return ExtractionRun(count, pointers.data());
}

#else

int RunCommandLine(int argc, char* argv[]) {
  return ExtractionRun(argc, argv);
}

#endif

}  // namespace extract
