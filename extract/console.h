// The one way out for console messages: text for people, bytes for programs.
//
// A pipe, a file or a redirect gets each message's bytes exactly as messages.h has them, so that
// scripts and logs see the same bytes on every host. Only a stream that is an interactive
// console gets the text converted for a person to read it: on Windows a console is written in
// UTF-16 (WriteConsoleW), whatever its code page; on POSIX systems a terminal gets the character
// set of the user's locale (iconv), UTF-8 in the C and POSIX locales, where that set holds
// Japanese, and the bytes otherwise.
//
// Every write is checked. A message that does not reach its stream (a full disk, a pipe whose
// reader is gone, a stream the process was started without) is a failed write, which the end of
// the process reports, as a full disk under an output file is reported.
#ifndef D88CUT_EXTRACT_CONSOLE_H_
#define D88CUT_EXTRACT_CONSOLE_H_

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include "extract/console_system.h"

namespace extract {

// How many numbers one message can hold.
inline constexpr int kPrintNumbers = 4;
using PrintNumbers = std::array<std::int64_t, kPrintNumbers>;

enum class MessageStream { kOutput, kError };

// One named value of a message, for readers of the run's account other than a person at the
// console (the web page translates a message by its key and these): a number, the message's
// name, or a word of the tool's own (a disk's name, a status byte's word).
struct MessageField {
  enum class Kind { kNumber, kName, kWord };
  const char* name = nullptr;  // null: past the message's last field
  Kind kind = Kind::kNumber;
  std::int64_t number = 0;
  const char* word = nullptr;
};

constexpr MessageField NumberField(const char* name, std::int64_t number) {
  return {name, MessageField::Kind::kNumber, number, nullptr};
}
constexpr MessageField NameField(const char* name) {
  return {name, MessageField::Kind::kName, 0, nullptr};
}
constexpr MessageField WordField(const char* name, const char* word) {
  return {name, MessageField::Kind::kWord, 0, word};
}

// How many named values one message can hold.
inline constexpr int kMessageFields = 8;
using MessageFields = std::array<MessageField, kMessageFields>;

// One message as the run says it: its stream, the key that names it (lower-case words joined by
// underscores, never changed once given, since logs keep it), its format (messages.h) with the
// name and numbers that fill it in, and its named values. The console writes it; the run's
// account keeps it.
struct MessageEntry {
  MessageStream stream = MessageStream::kError;
  const char* key = "";
  const char* format = "";
  std::string name;
  PrintNumbers numbers{};
  MessageFields fields{};
  // The whole message reached its stream; not where memory ran out for it, or the stream failed.
  bool reached = true;
  // What "%w" stands for: a word of the tool's own, ASCII (the name of a system's error).
  const char* word = "";
};

std::FILE* StreamFile(MessageStream stream);

// The entry's text, cut where its name goes: what Print writes, before any conversion.
system::Message Compose(const MessageEntry& entry);

// The bytes Print writes for the entry to a stream that is no console: a pipe, a file.
std::string PipeBytes(const MessageEntry& entry);

// The process's standard streams as the run's messages see them: what is known of each beyond
// its own error flag, and what writing to a console needs. The program has one, from its start to
// its end; a test makes its own.
class Console {
 public:
  // Puts the null device on each standard stream (input, output, error) that the process was
  // started without, before anything else opens a file: otherwise the D88 file or an output would
  // take its descriptor, and a message would go into it. (On Windows, where files are opened as
  // handles, the stream is only noted.) A message to a stream that was missing reached no one,
  // and counts as a failed write.
  void OpenStandardStreams();

  // Writes `format` to `stream` (stdout or stderr), with "%s" replaced by `name` and each "%d" or
  // "%X", in turn, by `first`, `second`, `third` and `fourth`: "%d" in decimal, "%X" in capital
  // hexadecimal digits, at least two. The format is Shift_JIS; the name is as the system gave it
  // (UTF-8 on Windows, where the command line is taken wide; bytes elsewhere). The other stream is
  // flushed first, so that lines keep their order when both streams go to one place.
  void Print(std::FILE* stream, const char* format, const char* name = "", std::int64_t first = 0,
             std::int64_t second = 0, std::int64_t third = 0, std::int64_t fourth = 0);
  // The same with the numbers given together, and `word` for a "%w" (a system's name of an
  // error); whether the whole message reached its stream.
  bool Print(std::FILE* stream, const char* format, const char* name, const PrintNumbers& numbers,
             const char* word = "");
  // Writes the entry to its stream, as Print does; whether the whole message reached it.
  bool Print(const MessageEntry& entry);

  // At the end of the process: flushes and closes standard output and flushes standard error.
  // True when every message reached its stream; otherwise says once on standard error that
  // standard output could not be written, if that is what failed and standard error still works.
  // Nothing may be printed after it.
  bool CloseStandardStreams();

 private:
  struct StreamState {
    bool missing = false;  // the process was started without it
    bool failed = false;   // a message did not reach it
  };

  StreamState& StateOf(const std::FILE* stream) { return stream == stderr ? error_ : output_; }
  // Writes the message and notes whether it reached anyone; whether it did.
  bool Say(std::FILE* stream, const char* format, const char* name, const PrintNumbers& numbers,
           const char* word = "");
  // True when the whole message went out.
  bool Write(std::FILE* stream, const char* format, const char* name, const PrintNumbers& numbers,
             const char* word);

  StreamState output_;
  StreamState error_;
  system::ConsoleText text_;
};

}  // namespace extract

#endif  // D88CUT_EXTRACT_CONSOLE_H_
