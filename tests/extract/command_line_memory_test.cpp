// The wait before closing with the Nth allocation failing, for every N that it reaches: the
// prompt still comes and one line is taken; the folder is told whole or not at all.
#include "extract/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "expected_messages.h"
#include "extract/console.h"
#include "extract/extract.h"
#include "failing_allocator.h"
#include "test_util.h"

namespace d88test {
namespace {

namespace fs = std::filesystem;

TEST(WaitBeforeClosingMemory, ThePromptComesWhateverMemoryRunsOut) {
  TempDir dir;
  const fs::path saved = fs::current_path();
  // A name longer than a string holds without memory of its own.
  const fs::path folder = dir / "a folder whose name is longer than a short string";
  fs::create_directory(folder);
  fs::current_path(folder);
  const std::string told = OutputFolder(fs::current_path().u8string()) + kPressEnterToClose;
  extract::Console console;
  long n = 1;
  for (bool failed = true; failed; ++n) {
    SCOPED_TRACE(n);
    std::FILE* const input = std::tmpfile();
    ASSERT_NE(input, nullptr);
    std::fputs("yes\nmore\n", input);
    std::rewind(input);
    testing::internal::CaptureStdout();
    {
      const AllocationFault fault(n);
      extract::WaitBeforeClosing(console, extract::kExitOk, input);
      failed = AllocationFailed();
    }
    std::string shown = testing::internal::GetCapturedStdout();
    shown.erase(std::remove(shown.begin(), shown.end(), '\r'), shown.end());
    if (failed) {
      EXPECT_TRUE(shown == told || shown == kPressEnterToClose) << shown;
    } else {
      EXPECT_EQ(shown, told);
    }
    std::string rest;
    for (int ch = std::fgetc(input); ch != EOF; ch = std::fgetc(input)) {
      rest += static_cast<char>(ch);
    }
    EXPECT_EQ(rest, "more\n");
    std::fclose(input);
  }
  fs::current_path(saved);
  EXPECT_GT(n, 2);  // the folder's name took memory
}

}  // namespace
}  // namespace d88test
