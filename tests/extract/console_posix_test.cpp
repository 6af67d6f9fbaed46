// What a terminal gets on POSIX systems: its locale's character set, with the program's own
// locale left as it was.
#include <gtest/gtest.h>
#include <iconv.h>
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
// is C (whose terminal is taken for UTF-8). The terminal is standard error, as the console asks
// only of its two streams, and once a process; a test process that asked before is told so.
TEST(Print, OnATerminalLeavesTheProgramsLocaleAsItWas) {
  if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) {
    GTEST_SKIP() << "no C.UTF-8 locale in this C library";
  }
  int master = -1;
  int slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  std::fflush(stderr);
  const int saved_error = dup(STDERR_FILENO);
  ASSERT_GE(saved_error, 0);
  ASSERT_EQ(dup2(slave, STDERR_FILENO), STDERR_FILENO);
  const bool terminal = extract::system::IsConsole(stderr);
  ASSERT_EQ(setenv("LC_ALL", "C", 1), 0);
  const std::string before = std::setlocale(LC_CTYPE, nullptr);

  {
    extract::Console console;
    console.Print(stderr, extract::kDiskBRecognised);
  }
  const std::string after = std::setlocale(LC_CTYPE, nullptr);
  dup2(saved_error, STDERR_FILENO);
  close(saved_error);
  close(slave);
  unsetenv("LC_ALL");
  std::setlocale(LC_CTYPE, "C");
  char shown[256];
  const ssize_t got = read(master, shown, sizeof shown);
  close(master);
  if (!terminal) {
    GTEST_SKIP() << "an earlier test of this process found standard error no terminal";
  }
  EXPECT_EQ(after, before);
  // Under an emulator the target's C library may bring no converter: the terminal then gets the
  // Shift_JIS bytes, as a pipe does.
  const iconv_t converter = iconv_open("UTF-8", "CP932");
  const bool converts =
      converter != reinterpret_cast<iconv_t>(-1);  // NOLINT(performance-no-int-to-ptr)
  if (converts) {
    iconv_close(converter);
  }
  // "Disk B を認識しました.", the line ended as a terminal ends it.
  const std::string utf8 =
      "Disk B "
      "\xE3\x82\x92\xE8\xAA\x8D\xE8\xAD\x98\xE3\x81\x97\xE3\x81\xBE\xE3\x81\x97\xE3\x81\x9F.\r\n";
  const std::string shift_jis =
      "Disk B \x82\xF0\x94\x46\x8E\xAF\x82\xB5\x82\xDC\x82\xB5\x82\xBD.\r\n";
  EXPECT_EQ(std::string(shown, got > 0 ? static_cast<std::size_t>(got) : 0),
            converts ? utf8 : shift_jis);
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
