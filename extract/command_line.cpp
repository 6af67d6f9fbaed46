// RunCommandLine: the process's command line handed to the run, from the words main has or from
// the system's own; the system side is in command_line_posix.cpp and command_line_windows.cpp.
#include <algorithm>
#include <string>
#include <vector>

#include "extract/command_line_system.h"
#include "extract/extract.h"

namespace extract {

int RunCommandLine(int argc, char* argv[]) {
  std::vector<std::string> words;
  if (!system::SystemCommandLine(words)) {
    return ExtractionRun(argc, argv);
  }
  std::vector<const char*> pointers(words.size() + 1, nullptr);
  std::transform(words.begin(), words.end(), pointers.begin(),
                 [](const std::string& word) { return word.c_str(); });
  return ExtractionRun(static_cast<int>(words.size()), pointers.data());
}

}  // namespace extract
