// The command line's system side on Windows: the wide command line, as UTF-8.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "d88/wide_text.h"
#include "extract/command_line_system.h"

namespace extract::system {

// The narrow argv holds the command line in the system's code page, where a name in another
// script has already become question marks.
bool SystemCommandLine(std::vector<std::string>& words) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) {
    return false;
  }
  words.clear();
  for (int i = 0; i < count; ++i) {
    std::string word;
    // A word the system cannot convert stays empty, rather than shifting the words after it.
    d88::Narrow(wide[i], word);
    words.push_back(word);
  }
  LocalFree(wide);
  return true;
}

}  // namespace extract::system
