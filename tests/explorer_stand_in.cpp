// Stands in for Explorer in the Windows suite, under the name explorer.exe: runs the rest of its
// command line as its child, on its own console, and ends with the child's exit status.
#include <windows.h>

#include <cwchar>

namespace {

// The command line after the program's own name, quoted or not.
const wchar_t* AfterProgramName(const wchar_t* line) {
  if (*line == L'"') {
    ++line;
    while (*line != L'\0' && *line != L'"') {
      ++line;
    }
    if (*line == L'"') {
      ++line;
    }
  } else {
    while (*line != L'\0' && *line != L' ' && *line != L'\t') {
      ++line;
    }
  }
  while (*line == L' ' || *line == L'\t') {
    ++line;
  }
  return line;
}

}  // namespace

int main() {
  const wchar_t* rest = AfterProgramName(GetCommandLineW());
  const std::size_t length = std::wcslen(rest);
  wchar_t* command = new wchar_t[length + 1];
  std::wcscpy(command, rest);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  if (CreateProcessW(nullptr, command, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                     &child) == 0) {
    delete[] command;
    return 126;
  }
  delete[] command;
  WaitForSingleObject(child.hProcess, INFINITE);
  DWORD status = 1;
  GetExitCodeProcess(child.hProcess, &status);
  CloseHandle(child.hThread);
  CloseHandle(child.hProcess);
  return static_cast<int>(status);
}
