// The command line's system side on POSIX systems, where main's words are the system's own bytes,
// a leading "/" starts a path, and a terminal outlives the programs run in it.
#include "extract/command_line_system.h"

namespace extract::system {

bool SystemCommandLine(std::vector<std::string>& /*words*/) {
  return false;
}

bool SlashStartsOptions() {
  return false;
}

ProgramStart HowStarted() {
  return ProgramStart();
}

}  // namespace extract::system
