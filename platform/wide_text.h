// Text between narrow code pages and UTF-16 for the Windows system calls, which take UTF-16;
// defined in wide_text_windows.cpp, and built only for Windows.
#ifndef D88CUT_PLATFORM_WIDE_TEXT_H_
#define D88CUT_PLATFORM_WIDE_TEXT_H_

#include <string>

namespace platform {

// Code pages as Windows numbers them.
inline constexpr unsigned kUtf8CodePage = 65001;    // CP_UTF8
inline constexpr unsigned kAnsiCodePage = 0;        // CP_ACP: the system's page for narrow strings
inline constexpr unsigned kShiftJisCodePage = 932;  // its 5C is the backslash

// `text` in `code_page`, as UTF-16 in `wide`. False, with `wide` empty, when `text` is not valid
// in that code page; the system's own code page takes any bytes.
bool Widen(const std::string& text, std::wstring& wide, unsigned code_page = kUtf8CodePage);

// `wide` in `code_page`, in `narrow`; false, with `narrow` empty, when the system cannot convert
// it.
bool Narrow(const std::wstring& wide, std::string& narrow, unsigned code_page = kUtf8CodePage);

// A name as UTF-16: from UTF-8, or, for a name that is not UTF-8 (a byte string the system
// handed over narrow), from the system's code page.
std::wstring WideName(const std::string& name);

// `path` (UTF-8) as the system's file calls take it at any length: UTF-16, in full "\\?\" form
// (long_path.h), against the current folder. False, with `wide` empty, when `path` is not UTF-8.
bool SystemPath(const std::string& path, std::wstring& wide);

}  // namespace platform

#endif  // D88CUT_PLATFORM_WIDE_TEXT_H_
