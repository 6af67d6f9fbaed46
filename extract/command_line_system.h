// The system side of RunCommandLine: in command_line_posix.cpp and command_line_windows.cpp, one
// of which the build picks. Private to the command line.
#ifndef D88CUT_EXTRACT_COMMAND_LINE_SYSTEM_H_
#define D88CUT_EXTRACT_COMMAND_LINE_SYSTEM_H_

#include <string>
#include <vector>

#include "extract/command_line.h"

namespace extract::system {

// The command-line words as the system holds them, when they are not the ones main was given:
// true with the words (program name first, UTF-8) in `words`; false when main's own are the
// words to take.
bool SystemCommandLine(std::vector<std::string>& words);

// Whether the system's programs take options after "/" (Windows).
bool SlashStartsOptions();

// The facts of how this process was started (all false and 0 where there are no console
// windows to close).
ProgramStart HowStarted();

}  // namespace extract::system

#endif  // D88CUT_EXTRACT_COMMAND_LINE_SYSTEM_H_
