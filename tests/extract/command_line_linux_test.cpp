// The wait before closing, against an input that looks at what has been shown at the moment it
// is first read: glibc's fopencookie makes one.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "expected_messages.h"
#include "extract/command_line.h"
#include "extract/console.h"
#include "extract/run_account.h"
#include "test_util.h"

namespace d88test {
namespace {

struct Answerer {
  int shown = -1;         // where standard output goes
  bool asked = false;     // the input has been read
  std::string at_asking;  // what had been shown when it was
};

ssize_t Answer(void* cookie, char* buffer, std::size_t size) {
  auto& answerer = *static_cast<Answerer*>(cookie);
  if (!answerer.asked) {
    answerer.asked = true;
    char shown[4096];
    const ssize_t got = pread(answerer.shown, shown, sizeof shown, 0);
    answerer.at_asking.assign(shown, got > 0 ? static_cast<std::size_t>(got) : 0);
  }
  if (size == 0) {
    return 0;
  }
  buffer[0] = '\n';
  return 1;
}

// The prompt is out before the run waits for its answer, even where the C library keeps
// standard output in a buffer (a file, a pipe): the user must see what to press.
TEST(WaitBeforeClosing, ShowsThePromptBeforeItWaits) {
  const TempDir dir;
  const std::string path = (dir.path() / "shown").string();
  std::fflush(stdout);
  const int saved = dup(STDOUT_FILENO);
  const int shown = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(shown, 0);
  ASSERT_GE(dup2(shown, STDOUT_FILENO), 0);
  Answerer answerer;
  answerer.shown = shown;
  cookie_io_functions_t io{};
  io.read = Answer;
  std::FILE* const input = fopencookie(&answerer, "r", io);
  ASSERT_NE(input, nullptr);
  extract::Console console;
  extract::WaitBeforeClosing(console, extract::kExitFailure, input);  // no folder line
  std::fclose(input);
  std::fflush(stdout);
  dup2(saved, STDOUT_FILENO);
  close(saved);
  close(shown);
  EXPECT_TRUE(answerer.asked);
  EXPECT_EQ(answerer.at_asking, kPressEnterToClose);
}

}  // namespace
}  // namespace d88test
