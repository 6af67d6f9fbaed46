// The two-call conversions of the Windows API between narrow code pages and UTF-16.
#include "platform/wide_text.h"

#include <windows.h>

#include "platform/long_path.h"
#include "platform/system_calls.h"

namespace platform {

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
  const int length =
      text_calls.multi_byte_to_wide_char(code_page, flags, text.data(), size, nullptr, 0);
  if (length <= 0) {
    return false;
  }
  wide.assign(static_cast<std::size_t>(length), L'\0');
  if (text_calls.multi_byte_to_wide_char(code_page, flags, text.data(), size, wide.data(),
                                         length) != length) {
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
  const int length = text_calls.wide_char_to_multi_byte(code_page, 0, wide.data(), size, nullptr, 0,
                                                        nullptr, nullptr);
  if (length <= 0) {
    return false;
  }
  narrow.assign(static_cast<std::size_t>(length), '\0');
  if (text_calls.wide_char_to_multi_byte(code_page, 0, wide.data(), size, narrow.data(), length,
                                         nullptr, nullptr) != length) {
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

namespace {

// A folder the system gives through a call that takes a buffer and says the size it needs; empty
// where it fails (0, which fits any buffer, as an empty folder does).
template <typename Call>
std::wstring Folder(Call call) {
  std::wstring folder(MAX_PATH, L'\0');
  for (;;) {
    const DWORD got = call(static_cast<DWORD>(folder.size()), folder.data());
    const bool fits = got < folder.size();
    folder.resize(got);
    if (fits) {
      return folder;
    }
  }
}

}  // namespace

bool SystemPath(const std::string& path, std::wstring& wide) {
  if (!Widen(path, wide)) {
    return false;
  }
  const std::wstring current = Folder(
      [](DWORD size, wchar_t* buffer) { return text_calls.get_current_directory(size, buffer); });
  // Without a current folder (the system could not give it), the path goes as it was given,
  // and the system resolves it as it always did.
  if (current.empty()) {
    return true;
  }
  // "D:" alone is that drive's current folder, as the system keeps one per drive.
  const auto drive_folder = [](wchar_t drive) {
    const wchar_t name[] = {drive, L':', L'\0'};
    std::wstring folder = Folder([&name](DWORD size, wchar_t* buffer) {
      return text_calls.get_full_path_name(name, size, buffer, nullptr);
    });
    return folder.empty() ? std::wstring{drive, L':', L'\\'} : folder;
  };
  wide = LongPath(wide, current, drive_folder);
  return true;
}

}  // namespace platform
