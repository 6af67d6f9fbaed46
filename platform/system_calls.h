// The system calls through which the tool touches files, as one table of function pointers.
//
// The reader and the output writer make every call that can fail through this table (on
// Windows, the conversions of names' text and the look at the current folders through a second
// one), never directly, so that a test can put in calls that fail (the Nth one, with a chosen
// error) and prove each failure path in-process, under an emulator or Wine as natively. The program
// itself never changes the table. Only platform files include this header.
#ifndef D88CUT_PLATFORM_SYSTEM_CALLS_H_
#define D88CUT_PLATFORM_SYSTEM_CALLS_H_

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/stat.h>
#include <sys/types.h>
#endif

namespace platform {

#if defined(_WIN32)

struct SystemCalls {
  HANDLE(WINAPI* create_file)
  (LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD disposition,
   DWORD flags, HANDLE template_file);
  BOOL(WINAPI* read_file)(HANDLE file, LPVOID buffer, DWORD count, LPDWORD got, LPOVERLAPPED at);
  BOOL(WINAPI* write_file)
  (HANDLE file, LPCVOID buffer, DWORD count, LPDWORD wrote, LPOVERLAPPED at);
  BOOL(WINAPI* close_handle)(HANDLE handle);
  DWORD(WINAPI* get_file_type)(HANDLE file);
  BOOL(WINAPI* get_file_information)(HANDLE file, LPBY_HANDLE_FILE_INFORMATION info);
  BOOL(WINAPI* move_file)(LPCWSTR from, LPCWSTR to, DWORD flags);
  BOOL(WINAPI* delete_file)(LPCWSTR name);
  // ReplaceFileW: `replacement`'s bytes under `replaced`, which keeps its security descriptor,
  // attributes and streams.
  BOOL(WINAPI* replace_file)
  (LPCWSTR replaced, LPCWSTR replacement, LPCWSTR backup, DWORD flags, LPVOID exclude,
   LPVOID reserved);
  BOOL(WINAPI* set_file_information)
  (HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID information, DWORD size);
};

// The calls behind the text of names and the current folders (wide_text.h): a table of their
// own, so that a test makes them fail as it does the file calls.
struct TextCalls {
  int(WINAPI* multi_byte_to_wide_char)(UINT code_page, DWORD flags, LPCCH text, int size,
                                       LPWSTR wide, int length);
  int(WINAPI* wide_char_to_multi_byte)(UINT code_page, DWORD flags, LPCWCH wide, int size,
                                       LPSTR text, int length, LPCCH default_char,
                                       LPBOOL used_default);
  DWORD(WINAPI* get_current_directory)(DWORD size, LPWSTR folder);
  DWORD(WINAPI* get_full_path_name)(LPCWSTR name, DWORD size, LPWSTR full, LPWSTR* file_part);
};

// The system's own, and the table in use.
const TextCalls& RealTextCalls();
// NOLINTNEXTLINE(bugprone-dynamic-static-initializers)
extern TextCalls text_calls;

#else

struct SystemCalls {
  // open(2) with its mode always given: the variadic call cannot be held as a pointer.
  int (*open)(const char* path, int flags, mode_t mode);
  int (*close)(int descriptor);
  int (*fstat)(int descriptor, struct stat* status);
  int (*lstat)(const char* path, struct stat* status);
  int (*stat)(const char* path, struct stat* status);
  int (*access)(const char* path, int mode);
  off_t (*lseek)(int descriptor, off_t offset, int whence);
  ssize_t (*read)(int descriptor, void* buffer, size_t count);
  ssize_t (*pread)(int descriptor, void* buffer, size_t count, off_t offset);
  ssize_t (*write)(int descriptor, const void* buffer, size_t count);
  int (*fchmod)(int descriptor, mode_t mode);
  int (*rename)(const char* from, const char* to);
  // Swaps the two names, both of which must exist (Linux's renameat2 with RENAME_EXCHANGE); fails
  // with ENOSYS where the system has no such call, EINVAL where the file system has none.
  int (*exchange)(const char* one, const char* other);
  // Renames `from` to `to` only while `to` is absent, failing with EEXIST otherwise (renameat2
  // with RENAME_NOREPLACE); ENOSYS or EINVAL where the system or the file system has no such call.
  int (*rename_no_replace)(const char* from, const char* to);
  // link(2): a second name, failing with EEXIST where `to` is taken.
  int (*link)(const char* from, const char* to);
  // Names the file that an O_TMPFILE open made, failing with EEXIST where `to` is taken (linkat).
  int (*link_descriptor)(int descriptor, const char* to);
  int (*unlink)(const char* path);
};

#endif

// The system's own calls.
const SystemCalls& RealSystemCalls();

// The table in use: the system's own calls unless a test has put others in.
// Declared, not defined, here: the check that Emscripten's -fno-threadsafe-statics wakes
// takes every such declaration for a definition.
// NOLINTNEXTLINE(bugprone-dynamic-static-initializers)
extern SystemCalls system_calls;

}  // namespace platform

#endif  // D88CUT_PLATFORM_SYSTEM_CALLS_H_
