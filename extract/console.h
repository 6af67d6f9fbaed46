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

#include <cstdio>

namespace extract {

// Writes `format` to `stream` (stdout or stderr), with "%s" replaced by `name` and each "%d", in
// turn, by `first` and `second`. The format is Shift_JIS; the name is as the system gave it
// (UTF-8 on Windows, where the command line is taken wide; bytes elsewhere). The other stream is
// flushed first, so that lines keep their order when both streams go to one place.
void Print(std::FILE* stream, const char* format, const char* name = "", int first = 0,
           int second = 0);

}  // namespace extract

#endif  // D88CUT_EXTRACT_CONSOLE_H_
