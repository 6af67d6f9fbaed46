// What a terminal gets on POSIX systems: its locale's character set, with the program's own
// locale left as it was.
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "extract/console.h"
#include "extract/console_system.h"
#include "extract/messages.h"

namespace d88test {
namespace {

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

}  // namespace
}  // namespace d88test
