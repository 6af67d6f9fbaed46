// Print's expansion of a message, its choice between text for a console and bytes for anything
// else, and the check of every write, shared by every platform; the system side is in
// console_posix.cpp, console_windows.cpp and console_web.cpp.
#include "extract/console.h"

#include <cstdint>
#include <new>
#include <string>

#include "extract/console_system.h"
#include "extract/messages.h"

namespace extract {

namespace {

using system::ConsoleWrite;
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

// What is known of standard output (0) and standard error (1) beyond their own error flags.
struct StreamState {
  bool missing = false;  // the process was started without it
  bool failed = false;   // a message did not reach it
};
StreamState streams[2];
bool output_closed = false;

StreamState& StateOf(std::FILE* stream) {
  return streams[stream == stderr ? 1 : 0];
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

// True when the whole message went out.
bool Write(std::FILE* stream, const char* format, const char* name,
           const std::int64_t (&numbers)[kPrintNumbers]) {
  std::FILE* const other = stream == stdout ? stderr : stdout;
  if ((other != stdout || !output_closed) && std::fflush(other) != 0) {
    StateOf(other).failed = true;
  }
  try {
    const Message message = Expand(format, name, numbers);
    switch (system::WriteToConsole(stream, message)) {
      case ConsoleWrite::kWritten:
        return true;
      case ConsoleWrite::kFailed:
        return false;
      case ConsoleWrite::kNotAConsole:
        break;
    }
    const std::string bytes = message.before + system::NativeName(message.name) + message.after;
    return std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size();
  } catch (const std::bad_alloc&) {
    // No memory left to put the message together: it is lost like any other failed write.
    return false;
  }
}

}  // namespace

void Print(std::FILE* stream, const char* format, const char* name, std::int64_t first,
           std::int64_t second, std::int64_t third, std::int64_t fourth) {
  StreamState& state = StateOf(stream);
  if (!Write(stream, format, name, {first, second, third, fourth}) || state.missing) {
    state.failed = true;
  }
}

void OpenStandardStreams() {
  system::ReplaceIfMissing(0);
  streams[0].missing = system::ReplaceIfMissing(1);
  streams[1].missing = system::ReplaceIfMissing(2);
}

bool CloseStandardStreams() {
  // The flush and the error flag before the close: the error flag tells of failed writes that
  // the close no longer sees, and not every C library's close tells of a failed flush. A stream
  // the process was started without may have nothing to close (the Windows C runtime has none).
  const bool output_flushed = std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
  const bool output_closed_well = std::fclose(stdout) == 0 || streams[0].missing;
  const bool output_written = output_flushed && output_closed_well && !streams[0].failed;
  output_closed = true;
  if (!output_written) {
    Print(stderr, kCannotWriteOutput);
  }
  const bool error_written =
      std::fflush(stderr) == 0 && std::ferror(stderr) == 0 && !streams[1].failed;
  return output_written && error_written;
}

}  // namespace extract
