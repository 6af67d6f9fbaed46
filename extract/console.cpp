// Print's expansion of a message and its choice between text for a console and bytes for
// anything else, shared by every platform; the system side is in console_posix.cpp and
// console_windows.cpp.
#include "extract/console.h"

#include <string>

#include "extract/console_system.h"

namespace extract {

namespace {

using system::Message;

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

}  // namespace

void Print(std::FILE* stream, const char* format, const char* name, int first, int second) {
  const Message message = Expand(format, name, first, second);
  std::fflush(stream == stdout ? stderr : stdout);
  if (system::WriteToConsole(stream, message)) {
    return;
  }
  const std::string bytes = message.before + system::NativeName(message.name) + message.after;
  std::fwrite(bytes.data(), 1, bytes.size(), stream);
}

}  // namespace extract
