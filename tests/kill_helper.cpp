// The run of d88cut with a signal in the middle of the Nth write of an output file, for the tests
// of what a killed run leaves:
//   d88cut_kill_helper N SIGNAL D88FILE [open|place]
// Half the bytes of that write reach the new file first, so that it is left part-written. On
// Windows SIGNAL 2 is a Ctrl-C from the program's console, given time to reach its handler,
// and any other ends the process there as a kill would. With `open` (POSIX only) the signal
// comes instead the moment the Nth new output file has a hidden name: made under it, before a
// byte is written, or, where the file was made without a name (O_TMPFILE), given it once whole.
// With `place` it comes as the Nth exchange of names begins, as the file goes into its place.
#include <cstdlib>

#include "extract/extract.h"
#include "kill_helper.h"

int main(int argc, char* argv[]) {
  if (argc != 4 && argc != 5) {
    return 100;
  }
  kill_helper::Intercept(std::atoi(argv[1]), std::atoi(argv[2]), argc == 5 ? argv[4] : nullptr);
  const char* const run[] = {"d88cut", argv[3], nullptr};
  extract::Console console;
  return extract::ExtractionRun(console, 2, run);
}
