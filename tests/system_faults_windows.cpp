// The fault-injecting table of Windows' calls: each records itself and fails when it is the one
// chosen, with the chosen error as the last error.
#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "system_faults_state.h"

namespace d88test {
namespace faults {
namespace {

// The failing value is passed in because it differs between calls: INVALID_HANDLE_VALUE for an
// open, FALSE for most others, FILE_TYPE_UNKNOWN for the file type.
template <typename Result>
Result Fail(Result result) {
  SetLastError(static_cast<DWORD>(State().error));
  return result;
}

// Handles are pointers; as integers they fit the sets and SideOf, which the POSIX descriptors use
// too.
std::intptr_t Key(HANDLE handle) {
  return reinterpret_cast<std::intptr_t>(handle);
}

// The reader opens the D88 file for reading; the writer opens its new files for writing and the
// final names for their attributes only.
HANDLE WINAPI FaultyCreateFile(LPCWSTR name, DWORD access, DWORD share,
                               LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
                               HANDLE template_file) {
  // Any access other than exactly GENERIC_READ counts as the writer's, so a reader that asked for
  // further rights would be recorded on the wrong side.
  const bool writer = access != GENERIC_READ;
  if (Hit("create_file", writer ? Side::kWriter : Side::kReader,
          std::filesystem::path(name).u8string())) {
    return Fail(INVALID_HANDLE_VALUE);
  }
  const HANDLE handle =
      Real().create_file(name, access, share, security, disposition, flags, template_file);
  if (handle != INVALID_HANDLE_VALUE && writer) {
    State().writer_handles.insert(Key(handle));
    // A handle opened for attributes goes into both sets: it is the writer's, and its close is
    // recorded under a name of its own.
    if (access == FILE_READ_ATTRIBUTES) {
      State().look_handles.insert(Key(handle));
    }
  }
  return handle;
}

BOOL WINAPI FaultyReadFile(HANDLE file, LPVOID buffer, DWORD count, LPDWORD got, LPOVERLAPPED at) {
  // Without an OVERLAPPED, a read of a stream, which has no offset to be unreadable at.
  const std::int64_t offset =
      at == nullptr ? -1
                    : static_cast<std::int64_t>((static_cast<std::uint64_t>(at->OffsetHigh) << 32) |
                                                at->Offset);
  // The offset is joined from two 32-bit halves: OffsetHigh 1 and Offset 16 give 4294967312. The
  // -1 of a stream read leads to Hit, so that read is still counted and can fail by number.
  const bool fail = offset < 0 ? Hit("read_file", SideOf(Key(file)))
                               : HitRead("read_file", SideOf(Key(file)), offset, count);
  return fail ? Fail(FALSE) : Real().read_file(file, buffer, count, got, at);
}

BOOL WINAPI FaultyWriteFile(HANDLE file, LPCVOID buffer, DWORD count, LPDWORD wrote,
                            LPOVERLAPPED at) {
  if (Hit("write_file", SideOf(Key(file)))) {
    return Fail(FALSE);
  }
  // A limit of 0 reports success with nothing written and skips the real call. The count goes
  // straight through `wrote`, so the caller must pass a valid pointer.
  if (State().write_limit == 0) {
    *wrote = 0;
    return TRUE;
  }
  // The minimum is taken as size_t because the default limit, SIZE_MAX, may not fit a DWORD. The
  // result is at most `count`, so the cast back loses nothing.
  const auto most = static_cast<DWORD>(std::min<std::size_t>(count, State().write_limit));
  return Real().write_file(file, buffer, most, wrote, at);
}

// A failed close still closes, as it does on POSIX systems, so that nothing stays open.
BOOL WINAPI FaultyCloseHandle(HANDLE handle) {
  // Both sets are asked and cleared before the real close, since Windows may give the same handle
  // value to the next file opened, which would then inherit this one's side.
  const Side side = SideOf(Key(handle));
  const bool look = State().look_handles.erase(Key(handle)) != 0;
  State().writer_handles.erase(Key(handle));
  // The separate name lets a test tell the close of a mere look at a final name from the close of
  // a file that was written.
  const bool fail = Hit(look ? "close_handle (attributes)" : "close_handle", side);
  const BOOL closed = Real().close_handle(handle);
  // The chosen error is set after the real close, which could otherwise replace it as the last
  // error.
  return fail ? Fail(FALSE) : closed;
}

DWORD WINAPI FaultyGetFileType(HANDLE file) {
  // GetFileType may also return FILE_TYPE_UNKNOWN without failing, so only the last error that
  // Fail sets tells the caller that this is a failure.
  return Hit("get_file_type", SideOf(Key(file))) ? Fail(DWORD{FILE_TYPE_UNKNOWN})
                                                 : Real().get_file_type(file);
}

BOOL WINAPI FaultyGetFileInformation(HANDLE file, LPBY_HANDLE_FILE_INFORMATION info) {
  return Hit("get_file_information", SideOf(Key(file))) ? Fail(FALSE)
                                                        : Real().get_file_information(file, info);
}

BOOL WINAPI FaultyMoveFile(LPCWSTR from, LPCWSTR to, DWORD flags) {
  // Moves, deletions and replacements name paths, not handles, so they are recorded as the
  // writer's without a look-up.
  return Hit("move_file", Side::kWriter) ? Fail(FALSE) : Real().move_file(from, to, flags);
}

BOOL WINAPI FaultyDeleteFile(LPCWSTR name) {
  return Hit("delete_file", Side::kWriter) ? Fail(FALSE) : Real().delete_file(name);
}

BOOL WINAPI FaultyReplaceFile(LPCWSTR replaced, LPCWSTR replacement, LPCWSTR backup, DWORD flags,
                              LPVOID exclude, LPVOID reserved) {
  return Hit("replace_file", Side::kWriter)
             ? Fail(FALSE)
             : Real().replace_file(replaced, replacement, backup, flags, exclude, reserved);
}

BOOL WINAPI FaultySetFileInformation(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind,
                                     LPVOID information, DWORD size) {
  return Hit("set_file_information", SideOf(Key(file)))
             ? Fail(FALSE)
             : Real().set_file_information(file, kind, information, size);
}

// Entries are matched by position and must follow the member order of platform::SystemCalls as it
// stands on Windows.
constexpr platform::SystemCalls kFaulty = {
    FaultyCreateFile,  FaultyReadFile,           FaultyWriteFile, FaultyCloseHandle,
    FaultyGetFileType, FaultyGetFileInformation, FaultyMoveFile,  FaultyDeleteFile,
    FaultyReplaceFile, FaultySetFileInformation};

}  // namespace

const platform::SystemCalls& Faulty() {
  return kFaulty;
}

}  // namespace faults

int IoError() {
  return ERROR_IO_DEVICE;
}

int NameTaken() {
  return ERROR_FILE_EXISTS;
}

int Interrupted() {
  return 0;
}

const char* SeekTestCall() {
  return "get_file_type";
}

const char* ReadCall() {
  return "read_file";
}

}  // namespace d88test
