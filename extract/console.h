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

#include <cstdint>
#include <cstdio>

#include "extract/console_system.h"

namespace extract {

// How many numbers one message can hold.
inline constexpr int kPrintNumbers = 4;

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
  // Writes the message and notes whether it reached anyone.
  void Say(std::FILE* stream, const char* format, const char* name,
           const std::int64_t (&numbers)[kPrintNumbers]);
  // True when the whole message went out.
  bool Write(std::FILE* stream, const char* format, const char* name,
             const std::int64_t (&numbers)[kPrintNumbers]);

  StreamState output_;
  StreamState error_;
  system::ConsoleText text_;
};

}  // namespace extract

#endif  // D88CUT_EXTRACT_CONSOLE_H_
