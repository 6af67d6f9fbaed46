// The console's system side on Windows: a console is written in UTF-16 (WriteConsoleW), and
// names go to pipes and files in the system's code page.
#include <io.h>
#include <windows.h>

#include "d88/wide_text.h"
#include "extract/console_system.h"

namespace extract::system {

bool WriteToConsole(std::FILE* stream, const Message& message) {
  // The C runtime gives the stream's handle as an integer.
  // NOLINTNEXTLINE(performance-no-int-to-ptr)
  auto* const handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  DWORD mode = 0;
  if (handle == INVALID_HANDLE_VALUE || GetConsoleMode(handle, &mode) == 0) {
    return false;
  }
  std::wstring before;
  std::wstring after;
  if (!d88::Widen(message.before, before, d88::kShiftJisCodePage) ||
      !d88::Widen(message.after, after, d88::kShiftJisCodePage)) {
    return false;
  }
  std::wstring wide = before;
  wide += d88::WideName(message.name);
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
      break;
    }
    at += written;
    left -= written;
  }
  return true;
}

// Redirected output keeps the bytes of the system's code page, as narrow Windows programs write.
std::string NativeName(const std::string& name) {
  std::wstring wide;
  std::string narrow;
  if (!d88::Widen(name, wide) || wide.empty() || !d88::Narrow(wide, narrow, d88::kAnsiCodePage)) {
    return name;
  }
  return narrow;
}

}  // namespace extract::system
