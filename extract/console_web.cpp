// The console's system side in the web page: each message goes to the page as the bytes it is,
// Shift_JIS with the name as given, in the order written, and the page decodes it for the
// reader. Nothing is converted here, so no character set conversion is built in.
#include <emscripten/emscripten.h>

#include <cstdio>

#include "extract/console_system.h"

// Hands the page one message: the stream (1 standard output, 2 standard error) and its bytes.
// False when the page takes no messages.
EM_JS(int, d88cut_hand_to_page, (int stream, const char* bytes, int size), {
  if (!Module.onConsole)
    return 0;
  Module.onConsole(stream, HEAPU8.slice(bytes, bytes + size));
  return 1;
});

namespace extract::system {

// Every stream is the page's, which takes the bytes as they are.
bool IsConsole(std::FILE* /*stream*/) {
  return true;
}

// The page decodes the bytes itself: nothing to keep between messages.
class ConsoleText::Converter {};

ConsoleText::ConsoleText() = default;
ConsoleText::~ConsoleText() = default;

// A member, as on POSIX systems, whose side keeps its converter in it.
// NOLINTNEXTLINE(readability-convert-member-functions-to-static)
ConsoleWrite ConsoleText::Write(std::FILE* stream, const Message& message) {
  const std::string bytes = message.before + message.name + message.after;
  return d88cut_hand_to_page(fileno(stream), bytes.data(), static_cast<int>(bytes.size())) != 0
             ? ConsoleWrite::kWritten
             : ConsoleWrite::kNotAConsole;
}

std::string NativeName(const std::string& name) {
  return name;
}

// The page has no standard streams to lose.
bool ReplaceIfMissing(int /*which*/) {
  return false;
}

void KeepOnFailedWrites() {}

}  // namespace extract::system
