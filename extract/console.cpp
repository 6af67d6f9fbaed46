#include "extract/console.h"

#include <string>

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <io.h>
#include <windows.h>
#else
#include <iconv.h>
#include <langinfo.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#endif

namespace extract {

namespace {

// A message cut where its name goes: the Shift_JIS text around it, and the name itself.
struct Message {
  std::string before;
  std::string name;
  std::string after;
};

Message Expand(const char* format, const char* name, int first, int second) {
  Message message;
  std::string* text = &message.before;
  const int numbers[] = {first, second};
  int next_number = 0;
  for (const char* at = format; *at != '\0'; ++at) {
    if (at[0] == '%' && at[1] == 's') {
      message.name = name;
      text = &message.after;
      ++at;
    } else if (at[0] == '%' && at[1] == 'd' && next_number < 2) {
      *text += std::to_string(numbers[next_number++]);
      ++at;
    } else {
      *text += *at;
    }
  }
  return message;
}

#if defined(_WIN32)

bool ToWide(UINT code_page, DWORD flags, const std::string& text, std::wstring& wide) {
  wide.clear();
  if (text.empty()) {
    return true;
  }
  const int size = static_cast<int>(text.size());
  const int length = MultiByteToWideChar(code_page, flags, text.data(), size, nullptr, 0);
  if (length <= 0) {
    return false;
  }
  wide.assign(static_cast<std::size_t>(length), L'\0');
  return MultiByteToWideChar(code_page, flags, text.data(), size, wide.data(), length) == length;
}

// The name in UTF-16: from UTF-8, or, for a name that is not UTF-8, from the system's code page.
std::wstring WideName(const std::string& name) {
  std::wstring wide;
  if (!ToWide(CP_UTF8, MB_ERR_INVALID_CHARS, name, wide)) {
    ToWide(CP_ACP, 0, name, wide);
  }
  return wide;
}

// Redirected output keeps the bytes of the system's code page, as narrow Windows programs write.
std::string NativeName(const std::string& name) {
  std::wstring wide;
  if (!ToWide(CP_UTF8, MB_ERR_INVALID_CHARS, name, wide) || wide.empty()) {
    return name;
  }
  const int size = static_cast<int>(wide.size());
  const int length =
      WideCharToMultiByte(CP_ACP, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  if (length <= 0) {
    return name;
  }
  std::string narrow(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide.data(), size, narrow.data(), length, nullptr, nullptr);
  return narrow;
}

constexpr UINT kShiftJisCodePage = 932;

bool WriteToConsole(std::FILE* stream, const Message& message) {
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  DWORD mode = 0;
  if (handle == INVALID_HANDLE_VALUE || GetConsoleMode(handle, &mode) == 0) {
    return false;
  }
  std::wstring before;
  std::wstring after;
  if (!ToWide(kShiftJisCodePage, MB_ERR_INVALID_CHARS, message.before, before) ||
      !ToWide(kShiftJisCodePage, MB_ERR_INVALID_CHARS, message.after, after)) {
    return false;
  }
  std::wstring text;
  for (const wchar_t ch : before + WideName(message.name) + after) {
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

#else

std::string NativeName(const std::string& name) {
  return name;
}

// iconv_open's failure value, which iconv defines as a pointer made from -1.
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);  // NOLINT(performance-no-int-to-ptr)

// The converter from Shift_JIS to the terminal's character set, opened on first use, since only
// a terminal needs the locale. The locale is set just long enough to read its character set.
class TerminalText {
 public:
  TerminalText() {
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    const std::string saved = current != nullptr ? current : "C";
    if (std::setlocale(LC_CTYPE, "") == nullptr) {
      return;
    }
    const std::string codeset = nl_langinfo(CODESET);
    std::setlocale(LC_CTYPE, saved.c_str());
    // CP932 rather than SHIFT_JIS: its 5C is the backslash, as the tool's own messages mean it.
    converter_ = iconv_open(codeset.c_str(), "CP932");
  }
  ~TerminalText() {
    if (Usable()) {
      iconv_close(converter_);
    }
  }
  TerminalText(const TerminalText&) = delete;
  TerminalText& operator=(const TerminalText&) = delete;

  // False where the terminal's set cannot hold the text (ASCII, say) or no conversion exists.
  bool Convert(const std::string& text, std::string& out) {
    out.clear();
    if (!Usable()) {
      return false;
    }
    iconv(converter_, nullptr, nullptr, nullptr, nullptr);
    std::string input = text;
    char* in = input.data();
    std::size_t in_left = input.size();
    std::string buffer(input.size() * 4 + 16, '\0');
    char* to = buffer.data();
    std::size_t to_left = buffer.size();
    if (iconv(converter_, &in, &in_left, &to, &to_left) == static_cast<std::size_t>(-1) ||
        iconv(converter_, nullptr, nullptr, &to, &to_left) == static_cast<std::size_t>(-1)) {
      return false;
    }
    out.assign(buffer.data(), buffer.size() - to_left);
    return true;
  }

 private:
  bool Usable() const { return converter_ != kNoConverter; }

  iconv_t converter_ = kNoConverter;
};

bool WriteToConsole(std::FILE* stream, const Message& message) {
  if (isatty(fileno(stream)) == 0) {
    return false;
  }
  static TerminalText terminal;
  std::string before;
  std::string after;
  if (!terminal.Convert(message.before, before) || !terminal.Convert(message.after, after)) {
    return false;
  }
  // The name is the user's own, already in the terminal's set.
  const std::string text = before + message.name + after;
  std::fwrite(text.data(), 1, text.size(), stream);
  return true;
}

#endif

}  // namespace

void Print(std::FILE* stream, const char* format, const char* name, int first, int second) {
  const Message message = Expand(format, name, first, second);
  std::fflush(stream == stdout ? stderr : stdout);
  if (WriteToConsole(stream, message)) {
    return;
  }
  const std::string bytes = message.before + NativeName(message.name) + message.after;
  std::fwrite(bytes.data(), 1, bytes.size(), stream);
}

}  // namespace extract
