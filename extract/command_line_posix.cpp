// The command line's system side on POSIX systems, where main's words are the system's own bytes.
#include "extract/command_line_system.h"

namespace extract::system {

bool SystemCommandLine(std::vector<std::string>& /*words*/) {
  return false;
}

}  // namespace extract::system
