// The reader's system side on Windows: CreateFileW and ReadFile on handles, paths in UTF-16, each
// call through the table of system calls.
#include <windows.h>

#include <string>

#include "d88/file_reader_system.h"
#include "platform/system_calls.h"
#include "platform/wide_text.h"

namespace d88::system {

using platform::system_calls;
using platform::SystemPath;

namespace {

// OpenedFile keeps the handle as an integer, as it keeps a POSIX file descriptor.
HANDLE AsHandle(std::intptr_t handle) {
  return reinterpret_cast<HANDLE>(handle);  // NOLINT(performance-no-int-to-ptr)
}

// MinGW's stat leaves st_ino at 0, which would make every two files of a drive the same file:
// the volume serial number and the file index are what tell files apart.
bool Identify(HANDLE handle, FileIdentity& identity) {
  BY_HANDLE_FILE_INFORMATION info;
  if (system_calls.get_file_information(handle, &info) == 0) {
    return false;
  }
  identity.device = info.dwVolumeSerialNumber;
  identity.index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  identity.size = static_cast<std::int64_t>((static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) |
                                            info.nFileSizeLow);
  return true;
}

}  // namespace

// Paths travel as UTF-8 and become UTF-16 only here, so that every name the file system can hold
// opens, whatever the system's code page; in full form, so that a long path is no limit.
bool OpenFile(const char* path, OpenedFile& file, OpenFailure& failure) {
  std::wstring wide;
  if (!SystemPath(path, wide)) {
    // Not UTF-8: no name of the file system.
    failure = {OpenFailure::Kind::kSystem, ERROR_INVALID_NAME};
    return false;
  }
  // Without FILE_FLAG_BACKUP_SEMANTICS a directory does not open.
  const HANDLE handle = system_calls.create_file(
      wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    failure = {OpenFailure::Kind::kSystem, static_cast<int>(GetLastError())};
    // A folder does not open here, and reads as a refusal.
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (failure.error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      failure = {OpenFailure::Kind::kFolder, 0};
    }
    return false;
  }
  file.handle = reinterpret_cast<std::intptr_t>(handle);
  file.can_seek = system_calls.get_file_type(handle) == FILE_TYPE_DISK;
  file.identified = Identify(handle, file.identity);
  if (file.can_seek) {
    file.identity.handle = file.handle;
  } else {
    file.identity.size = -1;
  }
  // A file that cannot be told apart from others could not be kept from being replaced. A pipe
  // needs no identity: no file name leads to it.
  if (file.can_seek && !file.identified) {
    failure = {OpenFailure::Kind::kSystem, static_cast<int>(GetLastError())};
    system_calls.close_handle(handle);
    return false;
  }
  return true;
}

void CloseFile(std::intptr_t handle) {
  system_calls.close_handle(AsHandle(handle));
}

std::int64_t ReadAt(std::intptr_t handle, std::int64_t position, std::uint8_t* destination,
                    std::int64_t count) {
  return platform::ReadAt(handle, position, destination, count);
}

std::int64_t ReadNext(std::intptr_t handle, std::uint8_t* destination, std::int64_t count) {
  DWORD got = 0;
  if (system_calls.read_file(AsHandle(handle), destination, static_cast<DWORD>(count), &got,
                             nullptr) == 0) {
    // A pipe ends when its writer closes it.
    const DWORD error = GetLastError();
    return error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF ? 0 : -1;
  }
  return got;
}

}  // namespace d88::system
