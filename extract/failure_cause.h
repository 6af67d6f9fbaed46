// Why a file could not be opened or written, as the messages name it: what the name is, or what
// the system said. The system's error codes are read in failure_cause_posix.cpp (errno) and
// failure_cause_windows.cpp (GetLastError), one of which the build picks.
#ifndef D88CUT_EXTRACT_FAILURE_CAUSE_H_
#define D88CUT_EXTRACT_FAILURE_CAUSE_H_

#include <cstdint>

namespace extract {

enum class Cause : std::uint8_t {
  kNone,
  // What the name is.
  kMissing,  // nothing has that name (of an output: its folder is missing)
  kFolder,
  kFifo,
  kSocket,
  kDevice,
  kTheD88File,  // the D88 file being read
  kReadOnly,    // a file the user may not write
  kTooLong,     // a stream longer than the reader takes
  // What the system said.
  kReadOnlyFileSystem,
  kNoSpace,
  kFileTooLarge,  // past the file-size limit of the process or the file system
  kNoPermission,
  kNameTooLong,
  kSystem,  // another error, named by the system's own name or number
};

// A cause and the system's error code it was read from (0 where the name itself is the cause).
struct FailureCause {
  Cause cause = Cause::kNone;
  int error = 0;
};

// The cause that the system's error code `error` names, or kSystem for one that none of the
// words above says.
Cause CauseOfError(int error);
// The system's own name of the error ("ENOSPC", "ERROR_SHARING_VIOLATION"), or null for a code
// this tool does not know by name.
const char* ErrorName(int error);
// The cause as a word for the run's account ("no_space"), never changed once given.
const char* CauseWord(Cause cause);

}  // namespace extract

#endif  // D88CUT_EXTRACT_FAILURE_CAUSE_H_
