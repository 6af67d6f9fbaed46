// The one way out for console messages: text for people, bytes for programs.
//
// A pipe, a file or a redirect gets each message's bytes exactly as messages.h has them, so that
// scripts and logs see the same bytes on every host. Only a stream that is an interactive
// console gets the text converted for a person to read it: on Windows a console is written in
// UTF-16 (WriteConsoleW), whatever its code page; on POSIX systems a terminal gets the character
// set of the user's locale (iconv), UTF-8 in the C and POSIX locales, where that set holds
// Japanese, and the bytes otherwise.
#ifndef D88CUT_EXTRACT_CONSOLE_H_
#define D88CUT_EXTRACT_CONSOLE_H_

#include <cstdint>
#include <cstdio>

namespace extract {

// How many numbers one message can hold.
inline constexpr int kPrintNumbers = 4;

// Writes `format` to `stream` (stdout or stderr), with "%s" replaced by `name` and each "%d" or
// "%X", in turn, by `first`, `second`, `third` and `fourth`: "%d" in decimal, "%X" in capital
// hexadecimal digits, at least two. The format is Shift_JIS; the name is as the system gave it
// (UTF-8 on Windows, where the command line is taken wide; bytes elsewhere). The other stream is
// flushed first, so that lines keep their order when both streams go to one place.
void Print(std::FILE* stream, const char* format, const char* name = "", std::int64_t first = 0,
           std::int64_t second = 0, std::int64_t third = 0, std::int64_t fourth = 0);

}  // namespace extract

#endif  // D88CUT_EXTRACT_CONSOLE_H_
