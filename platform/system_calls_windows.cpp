// The system calls of the reader and the writer on Windows, as the table holds them.
#include "platform/system_calls.h"

namespace platform {

// Filled when the program starts rather than at compile time: the addresses of the system's
// functions are known only once it has loaded them.
const SystemCalls& RealSystemCalls() {
  static const SystemCalls real = {
      ::CreateFileW,  ::ReadFile,
      ::WriteFile,    ::CloseHandle,
      ::GetFileType,  ::GetFileInformationByHandle,
      ::MoveFileExW,  ::DeleteFileW,
      ::ReplaceFileW, ::SetFileInformationByHandle,
  };
  return real;
}

SystemCalls system_calls = RealSystemCalls();

const TextCalls& RealTextCalls() {
  static const TextCalls real = {::MultiByteToWideChar, ::WideCharToMultiByte,
                                 ::GetCurrentDirectoryW, ::GetFullPathNameW};
  return real;
}

TextCalls text_calls = RealTextCalls();

}  // namespace platform
