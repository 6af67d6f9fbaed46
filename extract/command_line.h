// What the command line and the way the program was started mean for the run, decided from
// plain facts so that every host can test the decisions; command_line_system.h gathers the facts.
#ifndef D88CUT_EXTRACT_COMMAND_LINE_H_
#define D88CUT_EXTRACT_COMMAND_LINE_H_

#include <cstdio>

#include "extract/console.h"

namespace extract {

// True for a word that reads as an option rather than a path, as --help and -h do: one that
// starts with "-", and "/?" where `slash_options` (Windows, whose programs take options after
// "/"; on POSIX systems a leading "/" starts an absolute path). Every word is still taken as a
// path; this only tells whether a path that cannot be opened was likely meant as an option.
bool LooksLikeAnOption(const char* word, bool slash_options);
// The same with this system's rule for "/".
bool LooksLikeAnOption(const char* word);

// True for --version and -V, which, as a path that cannot be opened, ask for the version.
bool AsksForTheVersion(const char* word);
// True for --help and -h, which, as a path that cannot be opened, ask for a short help.
bool AsksForHelp(const char* word);
// The program's version, as CMake's project has it: "1.0.0".
const char* Version();

// How the program was started, as far as its console window goes.
struct ProgramStart {
  bool input_is_console = false;    // standard input is an interactive console
  int console_processes = 0;        // processes attached to the console, this one included
  bool parent_is_explorer = false;  // the process that started this one is explorer.exe
  bool under_wine = false;          // Windows calls are Wine's
};

// True when the console window would close with the run, before its messages could be read:
// the program was started from Explorer (double-clicked, or a D88 file dropped on it), which
// made a console for it alone, or its parent is Explorer. Never for a command prompt,
// PowerShell or a script, which share their console, nor under Wine, whose command line gives
// each program a console of its own, nor when standard input is not a console to answer from.
bool WaitsBeforeClosing(const ProgramStart& start);

// The end of a run that waits: on standard output the folder the files went to (unless the run
// ended with status 1, having cut nothing), then a prompt to press Enter; then reads `input` to
// the end of a line, or of the input.
void WaitBeforeClosing(Console& console, int status, std::FILE* input);

}  // namespace extract

#endif  // D88CUT_EXTRACT_COMMAND_LINE_H_
