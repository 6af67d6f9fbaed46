// The system side of RunCommandLine: in command_line_posix.cpp and command_line_windows.cpp, one
// of which the build picks. Private to the command line.
#ifndef D88CUT_EXTRACT_COMMAND_LINE_SYSTEM_H_
#define D88CUT_EXTRACT_COMMAND_LINE_SYSTEM_H_

#include <string>
#include <vector>

namespace extract::system {

// The command-line words as the system holds them, when they are not the ones main was given:
// true with the words (program name first, UTF-8) in `words`; false when main's own are the
// words to take.
bool SystemCommandLine(std::vector<std::string>& words);

}  // namespace extract::system

#endif  // D88CUT_EXTRACT_COMMAND_LINE_SYSTEM_H_
