// The system calls of the reader and the writer on POSIX systems, as the table holds them.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "d88/system_calls.h"

namespace d88 {

namespace {

int OpenWithMode(const char* path, int flags, mode_t mode) {
  return ::open(path, flags, mode);
}

int Exchange(const char* one, const char* other) {
#if defined(RENAME_EXCHANGE)
  return ::renameat2(AT_FDCWD, one, AT_FDCWD, other, RENAME_EXCHANGE);
#else
  static_cast<void>(one);
  static_cast<void>(other);
  errno = ENOSYS;
  return -1;
#endif
}

constexpr SystemCalls kRealSystemCalls = {
    OpenWithMode, ::close, ::fstat, ::lstat,  ::stat,   ::access, ::lseek,
    ::read,       ::pread, ::write, ::fchmod, ::rename, Exchange, ::unlink,
};

}  // namespace

const SystemCalls& RealSystemCalls() {
  return kRealSystemCalls;
}

SystemCalls system_calls = kRealSystemCalls;

}  // namespace d88
