// The table of system calls that counts each call and fails the chosen one.
#include "system_faults.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <set>

#include "platform/system_calls.h"

#if !defined(_WIN32)
#include <fcntl.h>
#endif

namespace d88test {

struct FaultState {
  std::set<int> fail_at;
  int error = 0;
  bool failed = false;
  std::vector<SystemCall> calls;
  // What the writer opened: its calls on these are the writer's.
  std::set<std::intptr_t> writer_handles;
  // What the writer opened only to look at a final name.
  std::set<std::intptr_t> look_handles;
  std::size_t write_limit = SIZE_MAX;
};

namespace {

FaultState state;

const platform::SystemCalls& Real() {
  return platform::RealSystemCalls();
}

// Records the call; true when it is the one to fail.
bool Hit(const char* name, Side side, const std::string& path = "") {
  state.calls.push_back({name, side, path});
  if (state.fail_at.count(static_cast<int>(state.calls.size())) == 0) {
    return false;
  }
  state.failed = true;
  return true;
}

Side SideOf(std::intptr_t handle) {
  return state.writer_handles.count(handle) != 0 ? Side::kWriter : Side::kReader;
}

#if defined(_WIN32)

template <typename Result>
Result Fail(Result result) {
  SetLastError(static_cast<DWORD>(state.error));
  return result;
}

std::intptr_t Key(HANDLE handle) {
  return reinterpret_cast<std::intptr_t>(handle);
}

// The reader opens the D88 file for reading; the writer opens its new files for writing and the
// final names for their attributes only.
HANDLE WINAPI FaultyCreateFile(LPCWSTR name, DWORD access, DWORD share,
                               LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
                               HANDLE template_file) {
  const bool writer = access != GENERIC_READ;
  if (Hit("create_file", writer ? Side::kWriter : Side::kReader,
          std::filesystem::path(name).u8string())) {
    return Fail(INVALID_HANDLE_VALUE);
  }
  const HANDLE handle =
      Real().create_file(name, access, share, security, disposition, flags, template_file);
  if (handle != INVALID_HANDLE_VALUE && writer) {
    state.writer_handles.insert(Key(handle));
    if (access == FILE_READ_ATTRIBUTES) {
      state.look_handles.insert(Key(handle));
    }
  }
  return handle;
}

BOOL WINAPI FaultyReadFile(HANDLE file, LPVOID buffer, DWORD count, LPDWORD got, LPOVERLAPPED at) {
  return Hit("read_file", SideOf(Key(file))) ? Fail(FALSE)
                                             : Real().read_file(file, buffer, count, got, at);
}

BOOL WINAPI FaultyWriteFile(HANDLE file, LPCVOID buffer, DWORD count, LPDWORD wrote,
                            LPOVERLAPPED at) {
  if (Hit("write_file", SideOf(Key(file)))) {
    return Fail(FALSE);
  }
  if (state.write_limit == 0) {
    *wrote = 0;
    return TRUE;
  }
  const auto most = static_cast<DWORD>(std::min<std::size_t>(count, state.write_limit));
  return Real().write_file(file, buffer, most, wrote, at);
}

// A failed close still closes, as it does on POSIX systems, so that nothing stays open.
BOOL WINAPI FaultyCloseHandle(HANDLE handle) {
  const Side side = SideOf(Key(handle));
  const bool look = state.look_handles.erase(Key(handle)) != 0;
  state.writer_handles.erase(Key(handle));
  const bool fail = Hit(look ? "close_handle (attributes)" : "close_handle", side);
  const BOOL closed = Real().close_handle(handle);
  return fail ? Fail(FALSE) : closed;
}

DWORD WINAPI FaultyGetFileType(HANDLE file) {
  return Hit("get_file_type", SideOf(Key(file))) ? Fail(DWORD{FILE_TYPE_UNKNOWN})
                                                 : Real().get_file_type(file);
}

BOOL WINAPI FaultyGetFileInformation(HANDLE file, LPBY_HANDLE_FILE_INFORMATION info) {
  return Hit("get_file_information", SideOf(Key(file))) ? Fail(FALSE)
                                                        : Real().get_file_information(file, info);
}

BOOL WINAPI FaultyMoveFile(LPCWSTR from, LPCWSTR to, DWORD flags) {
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

constexpr platform::SystemCalls kFaulty = {
    FaultyCreateFile,  FaultyReadFile,           FaultyWriteFile, FaultyCloseHandle,
    FaultyGetFileType, FaultyGetFileInformation, FaultyMoveFile,  FaultyDeleteFile,
    FaultyReplaceFile, FaultySetFileInformation};

#else

template <typename Result>
Result Fail() {
  errno = state.error;
  return static_cast<Result>(-1);
}

int Open(const char* path, int flags, mode_t mode) {
  // The writer's new files: under a hidden name, or in a folder with no name (O_TMPFILE).
#if defined(O_TMPFILE)
  const bool unnamed = (flags & O_TMPFILE) == O_TMPFILE;
#else
  const bool unnamed = false;
#endif
  const bool writer = unnamed || std::strstr(path, ".d88cut-") != nullptr;
  if (Hit("open", writer ? Side::kWriter : Side::kReader, path)) {
    return Fail<int>();
  }
  const int descriptor = Real().open(path, flags, mode);
  if (descriptor >= 0 && writer) {
    state.writer_handles.insert(descriptor);
  }
  return descriptor;
}

// A failed close still closes, as Linux's does.
int Close(int descriptor) {
  const Side side = SideOf(descriptor);
  state.writer_handles.erase(descriptor);
  const bool fail = Hit("close", side);
  const int closed = Real().close(descriptor);
  return fail ? Fail<int>() : closed;
}

int Fstat(int descriptor, struct stat* status) {
  return Hit("fstat", SideOf(descriptor)) ? Fail<int>() : Real().fstat(descriptor, status);
}

int Lstat(const char* path, struct stat* status) {
  return Hit("lstat", Side::kWriter) ? Fail<int>() : Real().lstat(path, status);
}

int Stat(const char* path, struct stat* status) {
  return Hit("stat", Side::kWriter) ? Fail<int>() : Real().stat(path, status);
}

int Access(const char* path, int mode) {
  return Hit("access", Side::kWriter) ? Fail<int>() : Real().access(path, mode);
}

off_t Lseek(int descriptor, off_t offset, int whence) {
  return Hit("lseek", SideOf(descriptor)) ? Fail<off_t>()
                                          : Real().lseek(descriptor, offset, whence);
}

ssize_t Read(int descriptor, void* buffer, size_t count) {
  return Hit("read", SideOf(descriptor)) ? Fail<ssize_t>() : Real().read(descriptor, buffer, count);
}

ssize_t Pread(int descriptor, void* buffer, size_t count, off_t offset) {
  return Hit("pread", SideOf(descriptor)) ? Fail<ssize_t>()
                                          : Real().pread(descriptor, buffer, count, offset);
}

ssize_t Write(int descriptor, const void* buffer, size_t count) {
  if (Hit("write", SideOf(descriptor))) {
    return Fail<ssize_t>();
  }
  return state.write_limit == 0
             ? 0
             : Real().write(descriptor, buffer, std::min(count, state.write_limit));
}

int Fchmod(int descriptor, mode_t mode) {
  return Hit("fchmod", SideOf(descriptor)) ? Fail<int>() : Real().fchmod(descriptor, mode);
}

int Rename(const char* from, const char* to) {
  return Hit("rename", Side::kWriter) ? Fail<int>() : Real().rename(from, to);
}

int Exchange(const char* one, const char* other) {
  return Hit("exchange", Side::kWriter) ? Fail<int>() : Real().exchange(one, other);
}

int RenameNoReplace(const char* from, const char* to) {
  return Hit("rename_no_replace", Side::kWriter) ? Fail<int>() : Real().rename_no_replace(from, to);
}

int Link(const char* from, const char* to) {
  return Hit("link", Side::kWriter) ? Fail<int>() : Real().link(from, to);
}

int LinkDescriptor(int descriptor, const char* to) {
  return Hit("link_descriptor", Side::kWriter, to) ? Fail<int>()
                                                   : Real().link_descriptor(descriptor, to);
}

int Unlink(const char* path) {
  return Hit("unlink", Side::kWriter) ? Fail<int>() : Real().unlink(path);
}

constexpr platform::SystemCalls kFaulty = {
    Open,   Close,  Fstat,    Lstat,           Stat, Access,         Lseek, Read, Pread, Write,
    Fchmod, Rename, Exchange, RenameNoReplace, Link, LinkDescriptor, Unlink};

#endif

}  // namespace

SystemFaults::SystemFaults(int fail_at, int error) : state_(&state) {
  *state_ = FaultState{};
  state_->fail_at = {fail_at};
  state_->error = error;
  platform::system_calls = kFaulty;
}

SystemFaults::~SystemFaults() {
  platform::system_calls = Real();
}

const std::vector<SystemCall>& SystemFaults::Calls() const {
  return state_->calls;
}

bool SystemFaults::Failed() const {
  return state_->failed;
}

void SystemFaults::FailAlso(int call) {
  state_->fail_at.insert(call);
}

void SystemFaults::LimitWrites(std::size_t bytes) {
  state_->write_limit = bytes;
}

int IoError() {
#if defined(_WIN32)
  return ERROR_IO_DEVICE;
#else
  return EIO;
#endif
}

int NameTaken() {
#if defined(_WIN32)
  return ERROR_FILE_EXISTS;
#else
  return EEXIST;
#endif
}

int Interrupted() {
#if defined(_WIN32)
  return 0;
#else
  return EINTR;
#endif
}

}  // namespace d88test
