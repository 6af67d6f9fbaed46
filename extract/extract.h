// The extraction run: recognises each disk image of a D88 file by its label and cuts the files
// of the disks it knows into the current directory.
#ifndef D88CUT_EXTRACT_EXTRACT_H_
#define D88CUT_EXTRACT_EXTRACT_H_

#include "extract/catalogue.h"

namespace extract {

inline constexpr int kExitOk = 0;
// A usage error, or a D88 file that cannot be opened.
inline constexpr int kExitFailure = 1;
// The run completed, but a file came out short or could not be written, a read of the D88 file
// failed, or a message could not be written.
inline constexpr int kExitIncomplete = 2;

// Takes the command-line words, program name first, and returns the exit status. The path is
// bytes on POSIX systems and UTF-8 on Windows.
int ExtractionRun(int argc, const char* const argv[]);

// The run on the process's own command line, as main has it. On Windows the words are taken
// from the wide command line and passed on as UTF-8, so that a name outside the system's code
// page reaches the file system whole. The standard streams are made sure of first and closed
// last: a completed run whose messages could not all be written ends with kExitIncomplete.
int RunCommandLine(int argc, char* argv[]);

// Reads skip + length bytes of consecutive sectors from (c, h, r, n) in `slot` of the current
// image and writes the last `length` of them to the file `name` (see output_file.h). A run that
// ends short at a missing sector writes the bytes that were read and says so on standard error;
// one that a failed read of the D88 file made short writes nothing, and says so. True when the
// file holds all `length` bytes.
bool CutFile(const char* name, int slot, int c, int h, int r, int n, int skip, int length);

}  // namespace extract

#endif  // D88CUT_EXTRACT_EXTRACT_H_
