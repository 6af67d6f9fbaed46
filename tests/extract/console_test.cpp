#include "extract/console.h"

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <pty.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#endif

#include "extract/messages.h"

namespace d88test {
namespace {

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

  extract::Print(terminal, extract::kDiskBRecognised);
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
#endif

}  // namespace
}  // namespace d88test
