// How the built tool replaces the files of an earlier run: killed at each write, and two runs at
// once in one folder. Each name must end either as it was or whole and new.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "d88_writer.h"
#include "replace_fixture.h"
#include "test_util.h"
#include "tool_command.h"

namespace d88test {
namespace {

namespace fs = std::filesystem;

// A run killed in the middle of any file's write leaves the files before it whole and new, that
// file and the ones after it as they were, and no new file but, after a SIGKILL, the one it was
// writing: a file that replaces another has its hidden name from the start. An interrupt removes
// that one too; a signal ignored when the run started stays ignored, and the run goes on.
TEST_F(Replace, AKilledRunLeavesEachFileWholeOrAsItWas) {
  WriteFile(dir_ / "disk.d88", disk_.Build());
  for (const Kill& kill : Kills()) {
    for (std::size_t n = 1; n <= outputs_.size(); ++n) {
      SCOPED_TRACE(testing::Message() << kill.what << " at write " << n);
      PlantOldFiles(dir_.path(), outputs_);
      const std::vector<std::string> args = {std::to_string(n), std::to_string(kill.signal_number),
                                             "disk.d88"};
      const int status = RunKillHelper(args, dir_.path(), kill);
      EXPECT_EQ(status, kill.status);
      for (std::size_t i = 0; i < outputs_.size(); ++i) {
        const CutFile& output = outputs_[i];
        const bool written = kill.ignored || i + 1 < n;
        EXPECT_TRUE(
            SameBytes(written ? output.bytes : Old(output.name), ReadFile(dir_ / output.name)))
            << output.name;
      }
      std::vector<std::string> left = LeftBehind(dir_.path());
      if (kill.removes_its_file) {
        EXPECT_EQ(left, std::vector<std::string>{});
      } else {
        ASSERT_EQ(left.size(), 1U);
        EXPECT_EQ(left[0].rfind("." + outputs_[n - 1].name + ".d88cut-", 0), 0U) << left[0];
        fs::remove(dir_ / left[0]);
      }
      if (kill.ignored) {
        break;  // the run is whole whatever n is
      }
    }
  }
  EXPECT_TRUE(SameBytes(disk_.Build(), ReadFile(dir_ / "disk.d88")));
}

// Two runs in one folder at once, each cutting its own Disk B: every file ends whole, from the
// one disk or the other, never a mixture of both.
TEST_F(Replace, TwoRunsAtOnceLeaveEachFileWholeFromOneDisk) {
  const Image other_disk = DiskB(0x55);
  const std::vector<CutFile> others = CutFiles(other_disk);
  WriteFile(dir_ / "one.d88", disk_.Build());
  WriteFile(dir_ / "two.d88", other_disk.Build());
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    const StartedProgram one = StartProgram(kToolFile, {"one.d88"}, dir_.path());
    const StartedProgram two = StartProgram(kToolFile, {"two.d88"}, dir_.path());
    EXPECT_EQ(FinishProgram(one), 0);
    EXPECT_EQ(FinishProgram(two), 0);
    for (std::size_t i = 0; i < outputs_.size(); ++i) {
      const Bytes got = ReadFile(dir_ / outputs_[i].name);
      EXPECT_TRUE(got == outputs_[i].bytes || got == others[i].bytes) << outputs_[i].name;
    }
    EXPECT_EQ(LeftBehind(dir_.path()), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace d88test
