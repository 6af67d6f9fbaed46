// The system side of the console: what each platform provides, in console_posix.cpp,
// console_windows.cpp and console_web.cpp, one of which the build picks. Private to the console.
#ifndef D88CUT_EXTRACT_CONSOLE_SYSTEM_H_
#define D88CUT_EXTRACT_CONSOLE_SYSTEM_H_

#include <cstdio>
#include <memory>
#include <string>

namespace extract::system {

// A message cut where its name goes: the Shift_JIS text around it, and the name itself.
struct Message {
  std::string before;
  std::string name;
  std::string after;
};

enum class ConsoleWrite {
  kNotAConsole,  // nothing written: not an interactive console, or one that cannot show the text
  kWritten,
  kFailed,  // a console, which did not take all of the text
};

// Whether `stream`, standard output or standard error (where messages go), is an interactive
// console, which gets text for a person; asked of the system once per stream, as a run's streams
// stay what they are.
bool IsConsole(std::FILE* stream);

// What writing text for a person takes beyond the stream: on POSIX systems the converter to the
// terminal's character set, made on the first message to a terminal, since only a terminal
// needs the locale. Each Console has its own.
class ConsoleText {
 public:
  ConsoleText();
  ~ConsoleText();
  ConsoleText(const ConsoleText&) = delete;
  ConsoleText& operator=(const ConsoleText&) = delete;

  // Writes `message` as text for a person when `stream` is an interactive console.
  ConsoleWrite Write(std::FILE* stream, const Message& message);

 private:
  class Converter;  // each platform's own
  std::unique_ptr<Converter> converter_;
};

// The name as bytes for a pipe or a file, in the encoding narrow programs of the system write.
std::string NativeName(const std::string& name);

// POSIX systems: the character set a terminal is written in, given the user's LC_CTYPE locale as
// setlocale names it (null when it cannot be set) and that locale's character set. The C and
// POSIX locales, which ssh sessions and containers often leave, and the C locale that remains
// when the user's cannot be set, say nothing of the terminal: it is taken to be UTF-8, as
// terminals nearly always are now.
std::string TerminalCharacterSet(const char* locale, const char* codeset);

// Whether the standard stream `which` (0 input, 1 output, 2 error) was missing; when it was, the
// null device now stands in for it.
bool ReplaceIfMissing(int which);

// Makes a write to a pipe whose reader has gone, and one past the file-size limit (ulimit -f),
// fail as any other failed write, where the system would otherwise end the process there: the
// files are worth more than the messages about them, a limit is a full disk of its own, and
// what is lost is then said and counted like any other failure.
void KeepOnFailedWrites();

}  // namespace extract::system

#endif  // D88CUT_EXTRACT_CONSOLE_SYSTEM_H_
