// The run of d88cut with a signal in the middle of the Nth write of an output file, for the tests
// of what a killed run leaves:
//   d88cut_kill_helper N SIGNAL D88FILE
// Half the bytes of that write reach the new file first, so that it is left part-written. On
// Windows the process is ended there as a kill would end it, whatever SIGNAL says.
#include <cstdlib>

#include "d88/system_calls.h"
#include "extract/extract.h"

#if !defined(_WIN32)
#include <csignal>
#endif

namespace {

int target = 0;
int signal_number = 0;
int writes = 0;

#if defined(_WIN32)

BOOL WINAPI WriteThenEnd(HANDLE file, LPCVOID buffer, DWORD count, LPDWORD wrote, LPOVERLAPPED at) {
  if (++writes == target) {
    d88::RealSystemCalls().write_file(file, buffer, count / 2, wrote, at);
    TerminateProcess(GetCurrentProcess(), 128 + static_cast<UINT>(signal_number));
  }
  return d88::RealSystemCalls().write_file(file, buffer, count, wrote, at);
}

void Intercept() {
  d88::system_calls.write_file = WriteThenEnd;
}

#else

// A signal that is ignored returns here, and the write goes on as a short one.
ssize_t WriteThenSignal(int descriptor, const void* buffer, size_t count) {
  if (++writes == target) {
    const ssize_t half = d88::RealSystemCalls().write(descriptor, buffer, count / 2);
    std::raise(signal_number);
    return half;
  }
  return d88::RealSystemCalls().write(descriptor, buffer, count);
}

void Intercept() {
  d88::system_calls.write = WriteThenSignal;
}

#endif

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 4) {
    return 100;
  }
  target = std::atoi(argv[1]);
  signal_number = std::atoi(argv[2]);
  Intercept();
  const char* const run[] = {"d88cut", argv[3], nullptr};
  return extract::ExtractionRun(2, run);
}
