// Print: how a message takes its numbers, and what a terminal gets: its locale's character set.
#include "extract/console.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#if !defined(_WIN32)
#include <pty.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#endif

#include "extract/console_system.h"
#include "extract/messages.h"
#include "test_util.h"

namespace d88test {
namespace {

// What Print writes to a file: the bytes, with every number in its place.
std::string Printed(const char* format, const char* name, std::int64_t first, std::int64_t second,
                    std::int64_t third, std::int64_t fourth) {
  const TempDir dir;
  std::FILE* file = std::fopen((dir / "printed").string().c_str(), "wb+");
  EXPECT_NE(file, nullptr);
  if (file == nullptr) {
    return "";
  }
  extract::Console console;
  console.Print(file, format, name, first, second, third, fourth);
  std::rewind(file);
  std::string out;
  for (int ch = std::fgetc(file); ch != EOF; ch = std::fgetc(file)) {
    out += static_cast<char>(ch);
  }
  std::fclose(file);
  return out;
}

TEST(Print, PutsEachNumberInTurnInDecimalOrHexadecimal) {
  struct Case {
    const char* format;
    std::int64_t numbers[4];
    const char* printed;
  };
  const Case cases[] = {
      {"%s: %d %d %d %d", {1, -2, 4294967295, 1099511627776}, "N: 1 -2 4294967295 1099511627776"},
      {"%X %X %X %X", {0, 7, 0xB0, 0x1ABC}, "00 07 B0 1ABC"},
      {"C %d R %d (%X)", {29, 6, 0xF0, 0}, "C 29 R 6 (F0)"},
      {"%d %d %d %d %d", {1, 2, 3, 4}, "1 2 3 4 %d"},  // a fifth has no number
      {"%X %X %X %X %X", {1, 2, 3, 4}, "01 02 03 04 %X"},
      {"%X%%d", {255, 9, 0, 0}, "FF%9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(Printed(c.format, "N", c.numbers[0], c.numbers[1], c.numbers[2], c.numbers[3]),
              c.printed);
  }
}

#if !defined(_WIN32)
// The user's locale is read only to learn the terminal's character set: the program's own
// locale is the same before and after a message to a terminal, here C.UTF-8 where the user's
// is C.
TEST(Print, OnATerminalLeavesTheProgramsLocaleAsItWas) {
  if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) {
    GTEST_SKIP() << "no C.UTF-8 locale in this C library";
  }
  int master = -1;
  int slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  std::FILE* const terminal = fdopen(slave, "w");
  ASSERT_NE(terminal, nullptr);
  ASSERT_EQ(setenv("LC_ALL", "C", 1), 0);
  const std::string before = std::setlocale(LC_CTYPE, nullptr);

  extract::Console console;
  console.Print(terminal, extract::kDiskBRecognised);
  std::fflush(terminal);
  EXPECT_EQ(std::setlocale(LC_CTYPE, nullptr), before);

  char shown[256];
  const ssize_t got = read(master, shown, sizeof shown);
  EXPECT_GT(got, 0);
  std::fclose(terminal);
  close(master);
  unsetenv("LC_ALL");
  std::setlocale(LC_CTYPE, "C");
}

// The locale's own character set, but for the C and POSIX locales and a locale that could not
// be set, which leave the terminal's unknown: UTF-8 then.
TEST(TerminalCharacterSet, IsTheLocalesSetButUtf8ForTheCLocale) {
  struct Case {
    const char* locale;
    const char* codeset;
    const char* expected;
  };
  for (const Case& c : {Case{"C", "ANSI_X3.4-1968", "UTF-8"},
                        Case{"POSIX", "ANSI_X3.4-1968", "UTF-8"}, Case{nullptr, "", "UTF-8"},
                        Case{"C.UTF-8", "UTF-8", "UTF-8"}, Case{"ja_JP.eucJP", "EUC-JP", "EUC-JP"},
                        Case{"en_US.ISO-8859-1", "ISO-8859-1", "ISO-8859-1"},
                        Case{"en_US", "ANSI_X3.4-1968", "ANSI_X3.4-1968"},
                        Case{"C.ascii", "ANSI_X3.4-1968", "ANSI_X3.4-1968"}}) {
    SCOPED_TRACE(c.locale != nullptr ? c.locale : "(not set)");
    EXPECT_EQ(extract::system::TerminalCharacterSet(c.locale, c.codeset), c.expected);
  }
}
#endif

}  // namespace
}  // namespace d88test
