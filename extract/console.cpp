// Print's expansion of a message and its choice between text for a console and bytes for
// anything else, shared by every platform; the system side is in console_posix.cpp and
// console_windows.cpp.
#include "extract/console.h"

#include <cstdint>
#include <string>

#include "extract/console_system.h"

namespace extract {

namespace {

using system::Message;

// Capital hexadecimal digits, at least two: a byte as dumps and their documents write it.
std::string Hex(std::uint64_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string digits;
  do {
    digits.insert(digits.begin(), kDigits[value % 16]);
    value /= 16;
  } while (value != 0);
  if (digits.size() < 2) {
    digits.insert(digits.begin(), '0');
  }
  return digits;
}

Message Expand(const char* format, const char* name, const std::int64_t (&numbers)[kPrintNumbers]) {
  Message message;
  std::string* text = &message.before;
  int next_number = 0;
  for (const char* at = format; *at != '\0'; ++at) {
    if (at[0] == '%' && at[1] == 's') {
      message.name = name;
      text = &message.after;
      ++at;
    } else if (at[0] == '%' && at[1] == 'd' && next_number < kPrintNumbers) {
      *text += std::to_string(numbers[next_number++]);
      ++at;
    } else if (at[0] == '%' && at[1] == 'X' && next_number < kPrintNumbers) {
      *text += Hex(static_cast<std::uint64_t>(numbers[next_number++]));
      ++at;
    } else {
      *text += *at;
    }
  }
  return message;
}

}  // namespace

void Print(std::FILE* stream, const char* format, const char* name, std::int64_t first,
           std::int64_t second, std::int64_t third, std::int64_t fourth) {
  const Message message = Expand(format, name, {first, second, third, fourth});
  std::fflush(stream == stdout ? stderr : stdout);
  if (system::WriteToConsole(stream, message)) {
    return;
  }
  const std::string bytes = message.before + system::NativeName(message.name) + message.after;
  std::fwrite(bytes.data(), 1, bytes.size(), stream);
}

}  // namespace extract
