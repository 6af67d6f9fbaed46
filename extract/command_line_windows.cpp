// The command line's system side on Windows: the wide command line, as UTF-8, options after
// "/", and how the program was started.
#include <windows.h>
// After windows.h, which they need.
#include <shellapi.h>
#include <tlhelp32.h>

#include <cwchar>
#include <new>

#include "extract/command_line_system.h"
#include "platform/wide_text.h"

namespace extract::system {

// The narrow argv holds the command line in the system's code page, where a name in another
// script has already become question marks.
bool SystemCommandLine(std::vector<std::string>& words) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) {
    return false;
  }
  words.clear();
  bool taken = true;
  try {
    for (int i = 0; i < count; ++i) {
      std::string word;
      // A word the system cannot convert stays empty, rather than shifting the words after it.
      platform::Narrow(wide[i], word);
      words.push_back(word);
    }
  } catch (const std::bad_alloc&) {
    // Without the memory for them, main's own words are taken, as the code page has them.
    words.clear();
    taken = false;
  }
  LocalFree(wide);
  return taken;
}

bool SlashStartsOptions() {
  return true;
}

namespace {

// Whether the process that started this one runs explorer.exe: the parent's ID from this
// process's entry in a snapshot of all processes, then that process's entry.
bool ParentIsExplorer() {
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) {
    return false;
  }
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  const DWORD self = GetCurrentProcessId();
  DWORD parent = 0;
  for (BOOL more = Process32FirstW(snapshot, &entry); more != 0 && parent == 0;
       more = Process32NextW(snapshot, &entry)) {
    if (entry.th32ProcessID == self) {
      parent = entry.th32ParentProcessID;
    }
  }
  bool explorer = false;
  entry.dwSize = sizeof entry;
  for (BOOL more = parent != 0 ? Process32FirstW(snapshot, &entry) : FALSE; more != 0;
       more = Process32NextW(snapshot, &entry)) {
    if (entry.th32ProcessID == parent) {
      explorer = _wcsicmp(entry.szExeFile, L"explorer.exe") == 0;
      break;
    }
  }
  CloseHandle(snapshot);
  return explorer;
}

}  // namespace

ProgramStart HowStarted() {
  ProgramStart start;
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  start.input_is_console =
      input != nullptr && input != INVALID_HANDLE_VALUE && GetConsoleMode(input, &mode) != 0;
  // Only the count matters; a list too short for every process still gives it.
  DWORD processes[4] = {};
  start.console_processes = static_cast<int>(GetConsoleProcessList(processes, 4));
  start.parent_is_explorer = ParentIsExplorer();
  // Wine's own export, which Windows has not.
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  start.under_wine = ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
  return start;
}

}  // namespace extract::system
