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
#include <cstring>

#include "extract/extract.h"
#include "platform/system_calls.h"

#if !defined(_WIN32)
#include <fcntl.h>

#include <csignal>
#endif

namespace {

int target = 0;
int signal_number = 0;
int writes = 0;

#if defined(_WIN32)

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

void Intercept(const char* /*moment*/) {
  platform::system_calls.write_file = WriteThenEnd;
}

#else

// A signal that is ignored returns here, and the write goes on as a short one.
ssize_t WriteThenSignal(int descriptor, const void* buffer, size_t count) {
  if (++writes == target) {
    const ssize_t half = platform::RealSystemCalls().write(descriptor, buffer, count / 2);
    std::raise(signal_number);
    return half;
  }
  return platform::RealSystemCalls().write(descriptor, buffer, count);
}

int named = 0;

// The reader opens the D88 file for reading only; an open that creates makes a new output file
// under its hidden name.
int OpenThenSignal(const char* path, int flags, mode_t mode) {
  const int descriptor = platform::RealSystemCalls().open(path, flags, mode);
  if ((flags & O_CREAT) != 0 && descriptor >= 0 && ++named == target) {
    std::raise(signal_number);
  }
  return descriptor;
}

// A file made without a name gets the hidden one only to replace a file that is there.
int LinkThenSignal(int descriptor, const char* to) {
  const int result = platform::RealSystemCalls().link_descriptor(descriptor, to);
  if (result == 0 && std::strstr(to, ".d88cut-") != nullptr && ++named == target) {
    std::raise(signal_number);
  }
  return result;
}

int exchanges = 0;

int SignalThenExchange(const char* one, const char* other) {
  if (++exchanges == target) {
    std::raise(signal_number);
  }
  return platform::RealSystemCalls().exchange(one, other);
}

// `moment`: null for the middle of a write, else "open" or "place".
void Intercept(const char* moment) {
  if (moment != nullptr && std::strcmp(moment, "place") == 0) {
    platform::system_calls.exchange = SignalThenExchange;
  } else if (moment != nullptr) {
    platform::system_calls.open = OpenThenSignal;
    platform::system_calls.link_descriptor = LinkThenSignal;
  } else {
    platform::system_calls.write = WriteThenSignal;
  }
}

#endif

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 4 && argc != 5) {
    return 100;
  }
  target = std::atoi(argv[1]);
  signal_number = std::atoi(argv[2]);
  Intercept(argc == 5 ? argv[4] : nullptr);
  const char* const run[] = {"d88cut", argv[3], nullptr};
  extract::Console console;
  return extract::ExtractionRun(console, 2, run);
}
