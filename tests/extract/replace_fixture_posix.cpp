// The ways a run is ended on POSIX systems: every signal whose default action ends a process,
// sent by the kill helper that a shell starts.
#include <csignal>

#include "replace_fixture.h"
#include "test_util_posix.h"
#include "tool_command.h"

namespace d88test {

std::vector<Kill> Kills() {
  // Every signal whose default action ends the process: those that end it with a core too
  // (SIGQUIT from Ctrl-\, SIGXCPU from `ulimit -t`), the timers' and the users' own.
  std::vector<Kill> kills = {
      {"SIGKILL", SIGKILL, false, false, 128 + SIGKILL},
      {"SIGINT", SIGINT, false, true, 128 + SIGINT},
      {"SIGTERM", SIGTERM, false, true, 128 + SIGTERM},
      {"SIGHUP", SIGHUP, false, true, 128 + SIGHUP},
      {"SIGQUIT", SIGQUIT, false, true, 128 + SIGQUIT},
      {"SIGXCPU", SIGXCPU, false, true, 128 + SIGXCPU},
      {"SIGALRM", SIGALRM, false, true, 128 + SIGALRM},
      {"SIGUSR1", SIGUSR1, false, true, 128 + SIGUSR1},
      {"SIGUSR2", SIGUSR2, false, true, 128 + SIGUSR2},
      {"SIGVTALRM", SIGVTALRM, false, true, 128 + SIGVTALRM},
      {"SIGPROF", SIGPROF, false, true, 128 + SIGPROF},
      {"SIGHUP, ignored", SIGHUP, true, true, 0},
      {"SIGUSR1, ignored", SIGUSR1, true, true, 0},
  };
#if defined(SIGRTMIN)
  // An emulator keeps real-time signals of its own and moves the program's onto others, so the
  // number the process ends with is not the program's: natively only.
  if (kEmulator[0][0] == '\0') {
    kills.push_back({"SIGRTMIN + 1", SIGRTMIN + 1, false, true, 128 + SIGRTMIN + 1});
    // The last of them, the end of the range the handler takes.
    kills.push_back({"SIGRTMAX", SIGRTMAX, false, true, 128 + SIGRTMAX});
  }
#endif
  return kills;
}

int RunKillHelper(const std::vector<std::string>& args, const std::filesystem::path& dir,
                  const Kill& kill) {
  // An ignored signal stays ignored in the programs the shell starts. No core file: the
  // folder holds only what the run leaves.
  const std::string trap =
      "ulimit -c 0; " +
      (kill.ignored ? "trap '' " + std::to_string(kill.signal_number) + "; " : std::string());
  return WaitFor(StartShell(trap + ProgramCommand(kKillHelperFile, args, dir)));
}

}  // namespace d88test
