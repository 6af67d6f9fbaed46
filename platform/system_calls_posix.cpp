// The system calls of the reader and the writer on POSIX systems, as the table holds them.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/system_calls.h"

namespace platform {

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

int RenameNoReplace(const char* from, const char* to) {
#if defined(RENAME_NOREPLACE)
  return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
#else
  static_cast<void>(from);
  static_cast<void>(to);
  errno = ENOSYS;
  return -1;
#endif
}

int LinkDescriptor(int descriptor, const char* to) {
#if defined(AT_EMPTY_PATH)
  // The descriptor itself where the process may (root, or a kernel that lets the opener), else
  // its name under /proc, which any process may follow to its own files.
  static bool by_descriptor = true;  // until the system refuses it once
  if (by_descriptor) {
    if (::linkat(descriptor, "", AT_FDCWD, to, AT_EMPTY_PATH) == 0) {
      return 0;
    }
    if (errno != ENOENT && errno != EPERM) {
      return -1;
    }
    by_descriptor = false;
  }
  constexpr int kProcNameSize = 40;
  char proc_name[kProcNameSize];
  std::snprintf(proc_name, sizeof proc_name, "/proc/self/fd/%d", descriptor);
  return ::linkat(AT_FDCWD, proc_name, AT_FDCWD, to, AT_SYMLINK_FOLLOW);
#else
  static_cast<void>(descriptor);
  static_cast<void>(to);
  errno = ENOSYS;
  return -1;
#endif
}

constexpr SystemCalls kRealSystemCalls = {
    OpenWithMode, ::close,         ::fstat, ::lstat,        ::stat,   ::access,
    ::lseek,      ::read,          ::pread, ::write,        ::fchmod, ::rename,
    Exchange,     RenameNoReplace, ::link,  LinkDescriptor, ::unlink,
};

}  // namespace

const SystemCalls& RealSystemCalls() {
  return kRealSystemCalls;
}

SystemCalls system_calls = kRealSystemCalls;

}  // namespace platform
