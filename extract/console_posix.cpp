// The console's system side on POSIX systems: a terminal gets the messages in its locale's
// character set through iconv (UTF-8 in the C locale); names stay the bytes they are.
#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstring>
#include <memory>

#include "extract/console_system.h"

namespace extract::system {

namespace {

// iconv_open's failure value, which iconv defines as a pointer made from -1.
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);  // NOLINT(performance-no-int-to-ptr)

}  // namespace

// The converter from Shift_JIS to the terminal's character set. The locale is set just long
// enough to read its character set.
class ConsoleText::Converter {
 public:
  Converter() {
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    const std::string saved = current != nullptr ? current : "C";
    const char* user = std::setlocale(LC_CTYPE, "");
    const std::string locale = user != nullptr ? user : "";
    const std::string codeset = user != nullptr ? nl_langinfo(CODESET) : "";
    std::setlocale(LC_CTYPE, saved.c_str());
    const std::string target =
        TerminalCharacterSet(user != nullptr ? locale.c_str() : nullptr, codeset.c_str());
    // CP932 rather than SHIFT_JIS: its 5C is the backslash, as the tool's own messages mean it.
    converter_ = iconv_open(target.c_str(), "CP932");
  }
  ~Converter() {
    if (Usable()) {
      iconv_close(converter_);
    }
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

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

ConsoleText::ConsoleText() = default;
ConsoleText::~ConsoleText() = default;

bool IsConsole(std::FILE* stream) {
  static const bool output = isatty(STDOUT_FILENO) != 0;
  static const bool error = isatty(STDERR_FILENO) != 0;
  return fileno(stream) == STDOUT_FILENO ? output : error;
}

ConsoleWrite ConsoleText::Write(std::FILE* stream, const Message& message) {
  if (!IsConsole(stream)) {
    return ConsoleWrite::kNotAConsole;
  }
  if (converter_ == nullptr) {
    converter_ = std::make_unique<Converter>();
  }
  Converter& terminal = *converter_;
  std::string before;
  std::string after;
  if (!terminal.Convert(message.before, before) || !terminal.Convert(message.after, after)) {
    return ConsoleWrite::kNotAConsole;
  }
  // The name is the user's own, already in the terminal's set.
  const std::string text = before + message.name + after;
  return std::fwrite(text.data(), 1, text.size(), stream) == text.size() ? ConsoleWrite::kWritten
                                                                         : ConsoleWrite::kFailed;
}

std::string NativeName(const std::string& name) {
  return name;
}

std::string TerminalCharacterSet(const char* locale, const char* codeset) {
  if (locale == nullptr || std::strcmp(locale, "C") == 0 || std::strcmp(locale, "POSIX") == 0) {
    return "UTF-8";
  }
  return codeset;
}

// open gives the lowest free descriptor, which is `which` itself, since the streams are taken in
// order and the ones below it are open by then. It stays open for the life of the process.
bool ReplaceIfMissing(int which) {
  if (fcntl(which, F_GETFD) != -1 || errno != EBADF) {
    return false;
  }
  open("/dev/null", O_RDWR);  // NOLINT(android-cloexec-open)
  return true;
}

void KeepOnFailedWrites() {
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace extract::system
