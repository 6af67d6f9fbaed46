#include "extract/command_line.h"

#include <gtest/gtest.h>

#include "extract/command_line_system.h"

namespace d88test {
namespace {

using extract::LooksLikeAnOption;
using extract::ProgramStart;
using extract::WaitsBeforeClosing;

TEST(LooksLikeAnOption, IsAWordStartingWithADashOrSlashQuestionWhereSlashStartsOptions) {
  struct Case {
    const char* word;
    bool posix;    // where "/" starts a path
    bool windows;  // where "/" starts an option
  };
  for (const Case& c :
       {Case{"--help", true, true}, Case{"-h", true, true}, Case{"-", true, true},
        Case{"-disk.d88", true, true}, Case{"/?", false, true}, Case{"/h", false, false},
        Case{"/?/disk.d88", false, false}, Case{"?", false, false}, Case{"help", false, false},
        Case{"disk-h.d88", false, false}, Case{"", false, false}, Case{nullptr, false, false}}) {
    SCOPED_TRACE(c.word != nullptr ? c.word : "(null)");
    EXPECT_EQ(LooksLikeAnOption(c.word, false), c.posix);
    EXPECT_EQ(LooksLikeAnOption(c.word, true), c.windows);
  }
}

// The window is kept open only where it would close before it was read: a console of the
// program's own, made by Explorer, with a console to answer from.
TEST(WaitsBeforeClosing, OnlyWhenStartedFromExplorerWithAConsole) {
  struct Case {
    const char* how;
    ProgramStart start;
    bool waits;
  };
  const Case cases[] = {
      {"double-clicked, or a file dropped on it", {true, 1, true, false}, true},
      {"a console of its own, the parent gone or unnamed", {true, 1, false, false}, true},
      {"Explorer's child sharing a console", {true, 2, true, false}, true},
      {"from cmd", {true, 2, false, false}, false},
      {"from PowerShell in Windows Terminal", {true, 3, false, false}, false},
      {"from a script run by cmd", {true, 2, false, false}, false},
      {"from Explorer, standard input redirected", {false, 1, true, false}, false},
      {"no console at all", {false, 0, false, false}, false},
      {"no console count, standard input a console", {true, 0, false, false}, false},
      {"Wine's command line", {true, 1, false, true}, false},
      {"Wine's command line, standard input redirected", {false, 1, false, true}, false},
      {"Wine's Explorer", {true, 1, true, true}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    EXPECT_EQ(WaitsBeforeClosing(c.start), c.waits);
  }
}

// The facts this process gathers of itself: the tests are started by ctest or a shell, never by
// Explorer, so nothing keeps them waiting (and on POSIX systems there are no facts to gather).
TEST(HowStarted, NeverKeepsTheTestsWaiting) {
  const ProgramStart start = extract::system::HowStarted();
  EXPECT_FALSE(start.parent_is_explorer);
  EXPECT_FALSE(WaitsBeforeClosing(start));
#if !defined(_WIN32)
  EXPECT_FALSE(start.input_is_console);
  EXPECT_EQ(start.console_processes, 0);
  EXPECT_FALSE(start.under_wine);
#endif
}

}  // namespace
}  // namespace d88test
