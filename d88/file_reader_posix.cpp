// The reader's system side on POSIX systems: open, pread, read and stat on file descriptors.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "d88/file_reader_system.h"

namespace d88::system {

namespace {

int AsDescriptor(std::intptr_t handle) {
  return static_cast<int>(handle);
}

}  // namespace

bool OpenFile(const char* path, OpenedFile& file) {
  int descriptor = -1;
  do {
    descriptor = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) {
    return false;
  }
  struct stat status {};
  // A directory opens for reading on POSIX systems, but holds no bytes to read.
  if (fstat(descriptor, &status) != 0 || S_ISDIR(status.st_mode)) {
    close(descriptor);
    return false;
  }
  file.handle = descriptor;
  // lseek fails on what cannot seek: a pipe, a FIFO, a socket, a terminal.
  file.can_seek = lseek(descriptor, 0, SEEK_CUR) >= 0;
  file.identified = true;
  file.device = static_cast<std::uint64_t>(status.st_dev);
  file.index = static_cast<std::uint64_t>(status.st_ino);
  return true;
}

void CloseFile(std::intptr_t handle) {
  close(AsDescriptor(handle));
}

std::int64_t ReadAt(std::intptr_t handle, std::int64_t position, std::uint8_t* destination,
                    std::int64_t count) {
  ssize_t got = -1;
  do {
    got = pread(AsDescriptor(handle), destination, static_cast<std::size_t>(count),
                static_cast<off_t>(position));
  } while (got < 0 && errno == EINTR);
  return got;
}

std::int64_t ReadNext(std::intptr_t handle, std::uint8_t* destination, std::int64_t count) {
  ssize_t got = -1;
  do {
    got = read(AsDescriptor(handle), destination, static_cast<std::size_t>(count));
  } while (got < 0 && errno == EINTR);
  return got;
}

bool IdentifyPath(const char* path, std::uint64_t& device, std::uint64_t& index) {
  struct stat status {};
  if (stat(path, &status) != 0) {
    return false;
  }
  device = static_cast<std::uint64_t>(status.st_dev);
  index = static_cast<std::uint64_t>(status.st_ino);
  return true;
}

}  // namespace d88::system
