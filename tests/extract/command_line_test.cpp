// Tests of the command line's choices: words that read as options, and when a run waits.
#include "extract/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "expected_messages.h"
#include "extract/command_line_system.h"
#include "extract/extract.h"
#include "test_util.h"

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

TEST(AsksForTheVersion, IsVersionOrCapitalV) {
  struct Case {
    const char* word;
    bool asks;
  };
  for (const Case& c :
       {Case{"--version", true}, Case{"-V", true}, Case{"-v", false}, Case{"--Version", false},
        Case{"--version=1", false}, Case{"-version", false}, Case{"version", false},
        Case{"", false}, Case{nullptr, false}}) {
    SCOPED_TRACE(c.word != nullptr ? c.word : "(null)");
    EXPECT_EQ(extract::AsksForTheVersion(c.word), c.asks);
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

// A run that waits tells the folder the files went to, unless it cut nothing (status 1), asks for
// Enter, and takes one line of input, no more; at the end of the input it waits no longer.
TEST(WaitBeforeClosing, TellsTheFolderAndTakesOneLine) {
  const std::string folder_line = OutputFolder(std::filesystem::current_path().u8string());
  struct Case {
    int status;
    const char* input;
    bool folder;
    const char* rest;
  };
  for (const Case& c :
       {Case{extract::kExitOk, "yes\nmore\n", true, "more\n"},
        Case{extract::kExitIncomplete, "\n", true, ""},
        Case{extract::kExitFailure, "x\ny", false, "y"}, Case{extract::kExitOk, "", true, ""},
        Case{extract::kExitOk, "\t\vno end", true, ""}}) {
    SCOPED_TRACE(c.input);
    std::FILE* const input = std::tmpfile();
    ASSERT_NE(input, nullptr);
    std::fputs(c.input, input);
    std::rewind(input);
    extract::Console console;
    testing::internal::CaptureStdout();
    extract::WaitBeforeClosing(console, c.status, input);
    std::string shown = testing::internal::GetCapturedStdout();
    shown.erase(std::remove(shown.begin(), shown.end(), '\r'), shown.end());
    EXPECT_EQ(shown, (c.folder ? folder_line : "") + kPressEnterToClose);
    std::string rest;
    for (int ch = std::fgetc(input); ch != EOF; ch = std::fgetc(input)) {
      rest += static_cast<char>(ch);
    }
    EXPECT_EQ(rest, c.rest);
    std::fclose(input);
  }
}

// The facts this process gathers of itself: the tests are started by ctest or a shell, never by
// Explorer, so nothing keeps them waiting (and on POSIX systems there are no facts to gather).
TEST(HowStarted, NeverKeepsTheTestsWaiting) {
  const ProgramStart start = extract::system::HowStarted();
  EXPECT_FALSE(start.parent_is_explorer);
  EXPECT_FALSE(WaitsBeforeClosing(start));
  if (!GathersStartFacts()) {
    EXPECT_FALSE(start.input_is_console);
    EXPECT_EQ(start.console_processes, 0);
    EXPECT_FALSE(start.under_wine);
  }
}

}  // namespace
}  // namespace d88test
