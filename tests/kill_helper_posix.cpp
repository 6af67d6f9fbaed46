// The kill helper's signal on POSIX systems: raised in the middle of the Nth write, as the Nth new
// file gets its hidden name, or as the Nth exchange of names begins.
#include <fcntl.h>

#include <csignal>
#include <cstring>

#include "kill_helper.h"
#include "platform/system_calls.h"

namespace kill_helper {
namespace {

int target = 0;
int signal_number = 0;
int writes = 0;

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

}  // namespace

void Intercept(int nth, int signal, const char* moment) {
  target = nth;
  signal_number = signal;
  if (moment != nullptr && std::strcmp(moment, "place") == 0) {
    platform::system_calls.exchange = SignalThenExchange;
  } else if (moment != nullptr) {
    platform::system_calls.open = OpenThenSignal;
    platform::system_calls.link_descriptor = LinkThenSignal;
  } else {
    platform::system_calls.write = WriteThenSignal;
  }
}

}  // namespace kill_helper
