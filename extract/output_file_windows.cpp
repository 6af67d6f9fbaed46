// The output writer on Windows: a new file made beside the name, then moved over it.
#include <windows.h>

#include <atomic>
#include <chrono>
#include <new>
#include <string>

#include "d88/system_calls.h"
#include "d88/wide_text.h"
#include "extract/output_file.h"

namespace extract {

const char kPathSeparators[] = "/\\:";

namespace {

// A console event runs its handler in a thread of its own while the run goes on. The writer holds
// this lock from the moment it creates a new file until that file is renamed or removed; the
// handler says the run is stopping, takes the lock, so that no new file is in progress, and keeps
// it, so that no other begins, then lets the system's own handler end the process.
SRWLOCK writing = SRWLOCK_INIT;
std::atomic<bool> stopping{false};

BOOL WINAPI EndOnConsoleEvent(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT) {
    stopping.store(true);
    AcquireSRWLockExclusive(&writing);
  }
  return FALSE;
}

void CatchConsoleEvents() {
  static bool caught = false;
  if (!caught) {
    caught = true;
    SetConsoleCtrlHandler(EndOnConsoleEvent, TRUE);
  }
}

bool SameFile(const BY_HANDLE_FILE_INFORMATION& info, const d88::FileIdentity* keep) {
  const std::uint64_t index =
      (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return keep != nullptr && info.dwVolumeSerialNumber == keep->device && index == keep->index;
}

// What may be done with the final name: kWritten when it may be replaced. A symbolic link is
// followed to what it leads to.
WriteResult LookAt(const std::wstring& name, const d88::FileIdentity* keep) {
  const d88::SystemCalls& calls = d88::system_calls;
  // No access to the data: an open for attributes only meets no other program's sharing mode.
  const HANDLE file = calls.create_file(
      name.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
               ? WriteResult::kWritten
               : WriteResult::kCannotWrite;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = calls.get_file_information(file, &info) != 0;
  // FILE_TYPE_UNKNOWN is also what a failed call returns; only its error tells them apart.
  SetLastError(NO_ERROR);
  const DWORD type = calls.get_file_type(file);
  const bool typed = type != FILE_TYPE_UNKNOWN || GetLastError() == NO_ERROR;
  calls.close_handle(file);
  if (!known || !typed) {
    return WriteResult::kCannotWrite;
  }
  if (SameFile(info, keep)) {
    return WriteResult::kProtected;
  }
  if (type != FILE_TYPE_DISK || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return WriteResult::kNotAFile;
  }
  // As a write in place would have been refused.
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
    return WriteResult::kCannotWrite;
  }
  return WriteResult::kWritten;
}

HANDLE CreateNew(const std::string& name, std::wstring& temporary) {
  const auto stamp =
      static_cast<std::uint64_t>(GetCurrentProcessId()) << 32 ^
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  constexpr int kAttempts = 100;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    // A name takes memory; where there is none left, no file is made and none is left behind.
    try {
      if (!d88::Widen(TemporaryName(name, stamp, attempt), temporary)) {
        return INVALID_HANDLE_VALUE;
      }
    } catch (const std::bad_alloc&) {
      return INVALID_HANDLE_VALUE;
    }
    // CREATE_NEW neither opens nor follows what is already there, links included.
    const HANDLE file = d88::system_calls.create_file(temporary.c_str(), GENERIC_WRITE, 0, nullptr,
                                                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) {
      return file;
    }
  }
  return INVALID_HANDLE_VALUE;
}

bool WriteAll(HANDLE file, const std::uint8_t* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    constexpr std::size_t kChunk = std::size_t{1} << 30;
    const auto count = static_cast<DWORD>(size - done < kChunk ? size - done : kChunk);
    DWORD wrote = 0;
    if (d88::system_calls.write_file(file, data + done, count, &wrote, nullptr) == 0 ||
        wrote == 0) {
      return false;
    }
    done += wrote;
  }
  return true;
}

WriteResult WriteLocked(const char* name, const std::uint8_t* data, std::size_t size,
                        const d88::FileIdentity* keep) {
  const d88::SystemCalls& calls = d88::system_calls;
  std::wstring final_name;
  std::wstring temporary;
  // Paths travel as UTF-8 and become UTF-16 only here, so that every name the file system can
  // hold is written, whatever the system's code page.
  // A name takes memory; where there is none left, nothing is made.
  try {
    if (!d88::Widen(name, final_name)) {
      return WriteResult::kCannotWrite;
    }
  } catch (const std::bad_alloc&) {
    return WriteResult::kCannotWrite;
  }
  const HANDLE file = CreateNew(name, temporary);
  if (file == INVALID_HANDLE_VALUE) {
    return WriteResult::kCannotWrite;
  }
  WriteResult result =
      WriteAll(file, data, size) ? LookAt(final_name, keep) : WriteResult::kCannotWrite;
  if (calls.close_handle(file) == 0 && result == WriteResult::kWritten) {
    result = WriteResult::kCannotWrite;
  }
  if (result == WriteResult::kWritten &&
      (stopping.load() ||
       calls.move_file(temporary.c_str(), final_name.c_str(), MOVEFILE_REPLACE_EXISTING) == 0)) {
    result = WriteResult::kCannotWrite;
  }
  if (result != WriteResult::kWritten) {
    calls.delete_file(temporary.c_str());
  }
  return result;
}

}  // namespace

WriteResult WriteOutputFile(const char* name, const std::uint8_t* data, std::size_t size,
                            const d88::FileIdentity* keep) {
  CatchConsoleEvents();
  AcquireSRWLockExclusive(&writing);
  const WriteResult result = WriteLocked(name, data, size, keep);
  ReleaseSRWLockExclusive(&writing);
  return result;
}

}  // namespace extract
