// The reader's system side on POSIX systems: open, fstat, lseek, pread and read on file
// descriptors, each through the table of system calls.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "d88/file_reader_system.h"
#include "platform/system_calls.h"

namespace d88::system {

using platform::system_calls;
using platform::SystemCalls;

namespace {

int AsDescriptor(std::intptr_t handle) {
  return static_cast<int>(handle);
}

}  // namespace

bool OpenFile(const char* path, OpenedFile& file, OpenFailure& failure) {
  const SystemCalls& calls = system_calls;
  int descriptor = -1;
  do {
    descriptor = calls.open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY, 0);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) {
    failure = {OpenFailure::Kind::kSystem, errno};
    return false;
  }
  struct stat status {};
  // A directory opens for reading on POSIX systems, but holds no bytes to read. A file that
  // cannot be told apart from others could not be kept from being replaced.
  if (calls.fstat(descriptor, &status) != 0) {
    failure = {OpenFailure::Kind::kSystem, errno};
    calls.close(descriptor);
    return false;
  }
  if (S_ISDIR(status.st_mode)) {
    failure.kind = OpenFailure::Kind::kFolder;
    calls.close(descriptor);
    return false;
  }
  file.handle = descriptor;
  // lseek fails on what cannot seek: a pipe, a FIFO, a socket, a terminal.
  file.can_seek = calls.lseek(descriptor, 0, SEEK_CUR) >= 0;
  file.identified = true;
  file.identity.device = static_cast<std::uint64_t>(status.st_dev);
  file.identity.index = static_cast<std::uint64_t>(status.st_ino);
  if (file.can_seek && S_ISREG(status.st_mode)) {
    file.identity.handle = descriptor;
    file.identity.size = static_cast<std::int64_t>(status.st_size);
  }
  return true;
}

void CloseFile(std::intptr_t handle) {
  system_calls.close(AsDescriptor(handle));
}

std::int64_t ReadAt(std::intptr_t handle, std::int64_t position, std::uint8_t* destination,
                    std::int64_t count) {
  return platform::ReadAt(handle, position, destination, count);
}

std::int64_t ReadNext(std::intptr_t handle, std::uint8_t* destination, std::int64_t count) {
  ssize_t got = -1;
  do {
    got = system_calls.read(AsDescriptor(handle), destination, static_cast<std::size_t>(count));
  } while (got < 0 && errno == EINTR);
  return got;
}

}  // namespace d88::system
