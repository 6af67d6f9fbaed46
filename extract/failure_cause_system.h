// The system side of the causes: each system's table of its error codes, in
// failure_cause_posix.cpp and failure_cause_windows.cpp, one of which the build picks. Private to
// the causes.
#ifndef D88CUT_EXTRACT_FAILURE_CAUSE_SYSTEM_H_
#define D88CUT_EXTRACT_FAILURE_CAUSE_SYSTEM_H_

#include <cstddef>

#include "extract/failure_cause.h"

namespace extract {

// One error code the tool knows by name, and the cause it says in words (kSystem: none).
struct ErrorRow {
  const char* name;
  int error;
  Cause cause;
};

struct ErrorTable {
  const ErrorRow* rows;
  std::size_t count;
};

// The errors an open, a look at a name, a write, a link or a rename can give on this system.
ErrorTable SystemErrors();

}  // namespace extract

#endif  // D88CUT_EXTRACT_FAILURE_CAUSE_SYSTEM_H_
