// The console's system side on Windows: a console is written in UTF-16 (WriteConsoleW), and
// names go to pipes and files in the system's code page.
#include <io.h>
#include <windows.h>

#include "extract/console_system.h"
#include "platform/wide_text.h"

namespace extract::system {

namespace {

HANDLE HandleOf(std::FILE* stream) {
  // The C runtime gives the stream's handle as an integer.
  // NOLINTNEXTLINE(performance-no-int-to-ptr)
  return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
}

}  // namespace

bool IsConsole(std::FILE* stream) {
  const HANDLE handle = HandleOf(stream);
  DWORD mode = 0;
  return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

// A console takes UTF-16 as it is: nothing to keep between messages.
class ConsoleText::Converter {};

ConsoleText::ConsoleText() = default;
ConsoleText::~ConsoleText() = default;

// A member, as on POSIX systems, whose side keeps its converter in it.
// NOLINTNEXTLINE(readability-convert-member-functions-to-static)
ConsoleWrite ConsoleText::Write(std::FILE* stream, const Message& message) {
  if (!IsConsole(stream)) {
    return ConsoleWrite::kNotAConsole;
  }
  const HANDLE handle = HandleOf(stream);
  std::wstring before;
  std::wstring after;
  if (!platform::Widen(message.before, before, platform::kShiftJisCodePage) ||
      !platform::Widen(message.after, after, platform::kShiftJisCodePage)) {
    return ConsoleWrite::kNotAConsole;
  }
  std::wstring wide = before;
  wide += platform::WideName(message.name);
  wide += after;
  std::wstring text;
  for (const wchar_t ch : wide) {
    text += ch == L'\n' ? std::wstring(L"\r\n") : std::wstring(1, ch);
  }
  // Whatever the C runtime still holds for this stream goes first.
  std::fflush(stream);
  const wchar_t* at = text.data();
  auto left = static_cast<DWORD>(text.size());
  while (left > 0) {
    DWORD written = 0;
    if (WriteConsoleW(handle, at, left, &written, nullptr) == 0 || written == 0) {
      return ConsoleWrite::kFailed;
    }
    at += written;
    left -= written;
  }
  return ConsoleWrite::kWritten;
}

// Redirected output keeps the bytes of the system's code page, as narrow Windows programs write.
std::string NativeName(const std::string& name) {
  std::wstring wide;
  std::string narrow;
  if (!platform::Widen(name, wide) || wide.empty() ||
      !platform::Narrow(wide, narrow, platform::kAnsiCodePage)) {
    return name;
  }
  return narrow;
}

// A process started without a standard stream has no handle for it, and the C runtime's stream
// then has no descriptor, which nothing can reopen (freopen fails). Nothing needs to: the reader
// and the writer open their files as handles, never as descriptors, so none can take a standard
// stream's place; the stream's writes go nowhere and count as failed.
// A write to a pipe whose reader has gone fails with ERROR_NO_DATA; nothing ends the process.
void KeepOnFailedWrites() {}

bool ReplaceIfMissing(int which) {
  static const DWORD kHandles[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  const HANDLE handle = GetStdHandle(kHandles[which]);
  return handle == nullptr || handle == INVALID_HANDLE_VALUE;
}

}  // namespace extract::system
