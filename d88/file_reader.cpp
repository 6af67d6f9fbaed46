#include "d88/file_reader.h"

#include <algorithm>
#include <cstring>

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace d88 {

namespace {

// What the operating system says of a file just opened.
struct OpenedFile {
  std::intptr_t handle = -1;
  bool can_seek = false;
  bool identified = false;
  std::uint64_t device = 0;
  std::uint64_t index = 0;
};

// Each read below returns the bytes read, 0 at the end of the file, or -1 when the read failed.

#if defined(_WIN32)

HANDLE AsHandle(std::intptr_t handle) {
  return reinterpret_cast<HANDLE>(handle);
}

// Paths travel as UTF-8 and become UTF-16 only here, so that every name the file system can hold
// opens, whatever the system's code page.
bool Widen(const char* utf8, std::wstring& wide) {
  const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, nullptr, 0);
  if (length <= 0) {
    return false;
  }
  wide.assign(static_cast<std::size_t>(length), L'\0');
  return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, wide.data(), length) ==
         length;
}

// MinGW's stat leaves st_ino at 0, which would make every two files of a drive the same file:
// the volume serial number and the file index are what tell files apart.
bool Identify(HANDLE handle, std::uint64_t& device, std::uint64_t& index) {
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileInformationByHandle(handle, &info) == 0) {
    return false;
  }
  device = info.dwVolumeSerialNumber;
  index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return true;
}

bool OpenFile(const char* path, OpenedFile& file) {
  std::wstring wide;
  if (!Widen(path, wide)) {
    return false;
  }
  // Without FILE_FLAG_BACKUP_SEMANTICS a directory does not open.
  const HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return false;
  }
  file.handle = reinterpret_cast<std::intptr_t>(handle);
  file.can_seek = GetFileType(handle) == FILE_TYPE_DISK;
  file.identified = Identify(handle, file.device, file.index);
  return true;
}

void CloseFile(std::intptr_t handle) {
  CloseHandle(AsHandle(handle));
}

std::int64_t ReadAt(std::intptr_t handle, std::int64_t position, std::uint8_t* destination,
                    std::int64_t count) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(position) & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(position) >> 32);
  DWORD got = 0;
  if (ReadFile(AsHandle(handle), destination, static_cast<DWORD>(count), &got, &at) == 0) {
    return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
  }
  return got;
}

std::int64_t ReadNext(std::intptr_t handle, std::uint8_t* destination, std::int64_t count) {
  DWORD got = 0;
  if (ReadFile(AsHandle(handle), destination, static_cast<DWORD>(count), &got, nullptr) == 0) {
    // A pipe ends when its writer closes it.
    const DWORD error = GetLastError();
    return error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF ? 0 : -1;
  }
  return got;
}

bool IdentifyPath(const char* path, std::uint64_t& device, std::uint64_t& index) {
  std::wstring wide;
  if (!Widen(path, wide)) {
    return false;
  }
  const HANDLE handle =
      CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return false;
  }
  const bool identified = Identify(handle, device, index);
  CloseHandle(handle);
  return identified;
}

#else

int AsDescriptor(std::intptr_t handle) {
  return static_cast<int>(handle);
}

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

#endif

}  // namespace

bool FileReader::Open(const char* path) {
  Close();
  OpenedFile file;
  if (path == nullptr || !OpenFile(path, file)) {
    return false;
  }
  open_ = true;
  handle_ = file.handle;
  identified_ = file.identified;
  device_ = file.device;
  index_ = file.index;
  if (!file.can_seek) {
    if (!ReadWhole()) {
      Close();
      return false;
    }
    return true;
  }
  buffer_.resize(static_cast<std::size_t>(kBufferSize));
  return true;
}

void FileReader::Close() {
  if (open_) {
    CloseFile(handle_);
  }
  open_ = false;
  whole_ = false;
  read_failed_ = false;
  identified_ = false;
  handle_ = -1;
  device_ = 0;
  index_ = 0;
  buffer_.clear();
  buffer_.shrink_to_fit();
  buffer_start_ = 0;
  buffer_length_ = 0;
  position_ = 0;
}

bool FileReader::ReadWhole() {
  whole_ = true;
  buffer_start_ = 0;
  buffer_length_ = 0;
  // One byte more than the bound tells a stream at the bound from one beyond it.
  constexpr std::int64_t kLimit = kMaxStreamSize + 1;
  while (buffer_length_ < kLimit) {
    if (buffer_length_ == static_cast<std::int64_t>(buffer_.size())) {
      const std::int64_t grown = std::max(kBufferSize, 2 * buffer_length_);
      buffer_.resize(static_cast<std::size_t>(std::min(kLimit, grown)));
    }
    const std::int64_t got = ReadNext(handle_, buffer_.data() + buffer_length_,
                                      static_cast<std::int64_t>(buffer_.size()) - buffer_length_);
    if (got <= 0) {
      // What came before a failed read is kept, and the failure is known to the caller.
      read_failed_ = got < 0;
      break;
    }
    buffer_length_ += got;
  }
  return buffer_length_ <= kMaxStreamSize;
}

bool FileReader::Fill(std::int64_t position) {
  if (whole_) {
    return false;
  }
  buffer_start_ = position;
  buffer_length_ = 0;
  const std::int64_t got = ReadAt(handle_, position, buffer_.data(), kBufferSize);
  if (got < 0) {
    read_failed_ = true;
    return false;
  }
  buffer_length_ = got;
  return got > 0;
}

std::int64_t FileReader::Read(std::uint8_t* destination, std::int64_t count) {
  if (!open_ || position_ < 0) {
    return 0;
  }
  std::int64_t done = 0;
  while (done < count) {
    const std::int64_t held_from = position_ - buffer_start_;
    if (held_from < 0 || held_from >= buffer_length_) {
      if (!Fill(position_)) {
        break;
      }
      continue;
    }
    const std::int64_t take = std::min(count - done, buffer_length_ - held_from);
    std::memcpy(destination + done, buffer_.data() + held_from, static_cast<std::size_t>(take));
    done += take;
    position_ += take;
  }
  return done;
}

bool FileReader::IsOpenFile(const char* path) const {
  std::uint64_t device = 0;
  std::uint64_t index = 0;
  return open_ && identified_ && path != nullptr && IdentifyPath(path, device, index) &&
         device == device_ && index == index_;
}

}  // namespace d88
