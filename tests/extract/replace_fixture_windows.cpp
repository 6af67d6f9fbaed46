// The ways a run is ended on Windows: TerminateProcess, and a Ctrl-C from a console of the kill
// helper's own.
#include <windows.h>

#include "replace_fixture.h"
#include "tool_command.h"

namespace d88test {

namespace {

// The kill helper's number for a Ctrl-C; any other ends the process by TerminateProcess.
constexpr int kControlC = 2;

}  // namespace

std::vector<Kill> Kills() {
  // The kill helper's status for TerminateProcess; the one Windows' own handler of a Ctrl-C
  // ends a process with, which the run gives itself, under Wine too.
  const auto control_c_exit = static_cast<int>(STATUS_CONTROL_C_EXIT);
  return {{"TerminateProcess", 9, false, false, 128 + 9},
          {"Ctrl-C", kControlC, false, true, control_c_exit}};
}

int RunKillHelper(const std::vector<std::string>& args, const std::filesystem::path& dir,
                  const Kill& kill) {
  return FinishProgram(StartProgram(kKillHelperFile, args, dir, kill.signal_number == kControlC));
}

}  // namespace d88test
