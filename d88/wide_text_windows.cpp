// The two-call conversions of the Windows API between narrow code pages and UTF-16.
#include "d88/wide_text.h"

#include <windows.h>

namespace d88 {

static_assert(kUtf8CodePage == CP_UTF8 && kAnsiCodePage == CP_ACP);

bool Widen(const std::string& text, std::wstring& wide, unsigned code_page) {
  wide.clear();
  if (text.empty()) {
    return true;
  }
  // Invalid bytes fail the conversion rather than becoming U+FFFD, so that a caller can try
  // another code page; the system's code page has no invalid bytes to refuse.
  const DWORD flags = code_page == kAnsiCodePage ? 0 : MB_ERR_INVALID_CHARS;
  const int size = static_cast<int>(text.size());
  const int length = MultiByteToWideChar(code_page, flags, text.data(), size, nullptr, 0);
  if (length <= 0) {
    return false;
  }
  wide.assign(static_cast<std::size_t>(length), L'\0');
  if (MultiByteToWideChar(code_page, flags, text.data(), size, wide.data(), length) != length) {
    wide.clear();
    return false;
  }
  return true;
}

bool Narrow(const std::wstring& wide, std::string& narrow, unsigned code_page) {
  narrow.clear();
  if (wide.empty()) {
    return true;
  }
  const int size = static_cast<int>(wide.size());
  const int length =
      WideCharToMultiByte(code_page, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  if (length <= 0) {
    return false;
  }
  narrow.assign(static_cast<std::size_t>(length), '\0');
  if (WideCharToMultiByte(code_page, 0, wide.data(), size, narrow.data(), length, nullptr,
                          nullptr) != length) {
    narrow.clear();
    return false;
  }
  return true;
}

std::wstring WideName(const std::string& name) {
  std::wstring wide;
  if (!Widen(name, wide)) {
    Widen(name, wide, kAnsiCodePage);
  }
  return wide;
}

}  // namespace d88
