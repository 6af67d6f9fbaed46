// The kill helper's end of a run on Windows: TerminateProcess, or a Ctrl-C from the console, in
// the middle of the Nth write.
#include <windows.h>

#include "kill_helper.h"
#include "platform/system_calls.h"

namespace kill_helper {
namespace {

int target = 0;
int signal_number = 0;
int writes = 0;

constexpr int kInterrupt = 2;

BOOL WINAPI WriteThenEnd(HANDLE file, LPCVOID buffer, DWORD count, LPDWORD wrote, LPOVERLAPPED at) {
  if (++writes == target) {
    const BOOL half = platform::RealSystemCalls().write_file(file, buffer, count / 2, wrote, at);
    if (signal_number != kInterrupt) {
      TerminateProcess(GetCurrentProcess(), 128 + static_cast<UINT>(signal_number));
    }
    // The console's handler runs in a thread of its own, and waits for this file to end.
    GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
    Sleep(1000);
    return half;
  }
  return platform::RealSystemCalls().write_file(file, buffer, count, wrote, at);
}

}  // namespace

void Intercept(int nth, int signal, const char* /*moment*/) {
  target = nth;
  signal_number = signal;
  platform::system_calls.write_file = WriteThenEnd;
}

}  // namespace kill_helper
