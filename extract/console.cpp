// Print's expansion of a message, its choice between text for a console and bytes for anything
// else, and the check of every write, shared by every platform; the system side is in
// console_posix.cpp, console_windows.cpp and console_web.cpp.
#include "extract/console.h"

#include <cstdint>
#include <cstring>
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

Message Expand(const char* format, const char* name, const PrintNumbers& numbers,
               const char* word) {
  Message message;
  std::string* text = &message.before;
  int next_number = 0;
  for (const char* at = format; *at != '\0'; ++at) {
    if (at[0] == '%' && at[1] == 's') {
      message.name = name;
      text = &message.after;
      ++at;
    } else if (at[0] == '%' && at[1] == 'w') {
      *text += word;
      ++at;
    } else if (at[0] == '%' && at[1] == 'd' && next_number < kPrintNumbers) {
      *text += std::to_string(numbers[static_cast<std::size_t>(next_number++)]);
      ++at;
    } else if (at[0] == '%' && at[1] == 'X' && next_number < kPrintNumbers) {
      *text += Hex(static_cast<std::uint64_t>(numbers[static_cast<std::size_t>(next_number++)]));
      ++at;
    } else {
      *text += *at;
    }
  }
  return message;
}

// A message's bytes for a pipe or a file.
std::string Bytes(const Message& message) {
  return message.before + system::NativeName(message.name) + message.after;
}

}  // namespace

std::FILE* StreamFile(MessageStream stream) {
  return stream == MessageStream::kOutput ? stdout : stderr;
}

Message Compose(const MessageEntry& entry) {
  return Expand(entry.format, entry.name.c_str(), entry.numbers, entry.word);
}

std::string PipeBytes(const MessageEntry& entry) {
  return Bytes(Compose(entry));
}

bool Console::Write(std::FILE* stream, const char* format, const char* name,
                    const PrintNumbers& numbers, const char* word) {
  // A message without a name or a number is its own bytes where no console takes it, and asks
  // for no memory: the one that says memory ran out must get out where an address-space limit
  // leaves none for an exception either.
  if (std::strchr(format, '%') == nullptr && !system::IsConsole(stream)) {
    const std::size_t length = std::strlen(format);
    return std::fwrite(format, 1, length, stream) == length;
  }
  try {
    const Message message = Expand(format, name, numbers, word);
    switch (text_.Write(stream, message)) {
      case ConsoleWrite::kWritten:
        return true;
      case ConsoleWrite::kFailed:
        return false;
      case ConsoleWrite::kNotAConsole:
        break;
    }
    const std::string bytes = Bytes(message);
    return std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size();
  } catch (const std::bad_alloc&) {
    // No memory left to put the message together. One without a name or a number is its own
    // bytes (the one that says memory ran out among them); any other is lost like any other
    // failed write.
    const std::size_t length = std::strlen(format);
    return std::strchr(format, '%') == nullptr && std::fwrite(format, 1, length, stream) == length;
  }
}

bool Console::Say(std::FILE* stream, const char* format, const char* name,
                  const PrintNumbers& numbers, const char* word) {
  StreamState& state = StateOf(stream);
  if (!Write(stream, format, name, numbers, word) || state.missing) {
    state.failed = true;
    return false;
  }
  return true;
}

void Console::Print(std::FILE* stream, const char* format, const char* name, std::int64_t first,
                    std::int64_t second, std::int64_t third, std::int64_t fourth) {
  Print(stream, format, name, {first, second, third, fourth});
}

bool Console::Print(const MessageEntry& entry) {
  return Print(StreamFile(entry.stream), entry.format, entry.name.c_str(), entry.numbers,
               entry.word);
}

bool Console::Print(std::FILE* stream, const char* format, const char* name,
                    const PrintNumbers& numbers, const char* word) {
  // A flush that fails leaves the stream's error flag set, which the end of the process checks.
  std::fflush(stream == stdout ? stderr : stdout);
  return Say(stream, format, name, numbers, word);
}

void Console::OpenStandardStreams() {
  system::KeepOnFailedWrites();
  system::ReplaceIfMissing(0);
  output_.missing = system::ReplaceIfMissing(1);
  error_.missing = system::ReplaceIfMissing(2);
}

bool Console::CloseStandardStreams() {
  // The flush and the error flag before the close: the error flag tells of failed writes that
  // the close no longer sees, and not every C library's close tells of a failed flush. A stream
  // the process was started without may have nothing to close (the Windows C runtime has none).
  const bool output_flushed = std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
  const bool output_closed = std::fclose(stdout) == 0 || output_.missing;
  const bool output_written = output_flushed && output_closed && !output_.failed;
  if (!output_written) {
    // Said, not printed: standard output is closed now, and not to be flushed first.
    Say(stderr, kCannotWriteOutput, "", {});
  }
  const bool error_written = std::fflush(stderr) == 0 && std::ferror(stderr) == 0 && !error_.failed;
  return output_written && error_written;
}

}  // namespace extract
