// How the built tool replaces the files of an earlier run where files may have no name, signals
// come at any call and names may be links, FIFOs or sockets (POSIX systems): what a link led to
// must keep its bytes, and nothing is left.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <csignal>

#include "d88_writer.h"
#include "expected_messages.h"
#include "replace_fixture.h"
#include "test_util_posix.h"
#include "tool_command.h"

namespace d88test {
namespace {

namespace fs = std::filesystem;

// A new name's file has no name until it is whole, where the file system can make one so
// (O_TMPFILE): a SIGKILL in the middle of its write leaves nothing at all, and the names after it
// are not there yet.
TEST_F(Replace, AKillWhileANewNameIsWrittenLeavesNothingWhereFilesHaveNoName) {
  if (!MakesFilesWithoutNames(dir_.path())) {
    GTEST_SKIP() << "skipped: the test folder's file system has no O_TMPFILE";
  }
  WriteFile(dir_ / "disk.d88", disk_.Build());
  for (std::size_t n = 1; n <= outputs_.size(); ++n) {
    SCOPED_TRACE(testing::Message() << "SIGKILL at write " << n);
    for (const CutFile& output : outputs_) {
      std::error_code error;
      fs::remove(dir_ / output.name, error);
    }
    const std::vector<std::string> args = {std::to_string(n), std::to_string(SIGKILL), "disk.d88"};
    EXPECT_EQ(WaitFor(StartShell(ProgramCommand(kKillHelperFile, args, dir_.path()))),
              128 + SIGKILL);
    for (std::size_t i = 0; i < outputs_.size(); ++i) {
      const CutFile& output = outputs_[i];
      if (i + 1 < n) {
        EXPECT_TRUE(SameBytes(output.bytes, ReadFile(dir_ / output.name))) << output.name;
      } else {
        EXPECT_FALSE(fs::exists(dir_ / output.name)) << output.name;
      }
    }
    EXPECT_EQ(LeftBehind(dir_.path()), std::vector<std::string>{});
  }
}

// An interrupt that comes the moment a new file has been made, before the handler could know of
// it, still finds it: making a file is one of a run's slowest calls, where signals often land.
// One that comes as the file goes into its place waits until it is there and the old file gone:
// the name is then whole and new, and nothing is left either way.
TEST_F(Replace, AnInterruptAsANewFileIsMadeOrPutInPlaceLeavesNothing) {
  WriteFile(dir_ / "disk.d88", disk_.Build());
  for (const char* moment : {"open", "place"}) {
    for (const int signal_number : {SIGINT, SIGTERM}) {
      for (std::size_t n = 1; n <= outputs_.size(); ++n) {
        SCOPED_TRACE(testing::Message()
                     << "signal " << signal_number << " at " << moment << " of file " << n);
        PlantOldFiles(dir_.path(), outputs_);
        const std::vector<std::string> args = {std::to_string(n), std::to_string(signal_number),
                                               "disk.d88", moment};
        EXPECT_EQ(WaitFor(StartShell(ProgramCommand(kKillHelperFile, args, dir_.path()))),
                  128 + signal_number);
        const std::size_t written = std::string(moment) == "place" ? n : n - 1;
        for (std::size_t i = 0; i < outputs_.size(); ++i) {
          const CutFile& output = outputs_[i];
          EXPECT_TRUE(SameBytes(i < written ? output.bytes : Old(output.name),
                                ReadFile(dir_ / output.name)))
              << output.name;
        }
        EXPECT_EQ(LeftBehind(dir_.path()), std::vector<std::string>{});
      }
    }
  }
}

// Names planted in a shared folder, all in one run: a link to a file elsewhere, a dangling link
// and a hard link are replaced, and what they led to keeps its bytes (the dangling one's target
// is not made); a FIFO, a folder, a link to a device and a socket's place are left alone and
// said, and the run neither hangs nor stops.
TEST_F(Replace, PlantedNamesAreReplacedOrLeftAloneNeverWrittenThrough) {
  TempDir elsewhere;
  WriteFile(elsewhere / "thesis.txt", ToBytes("years of work"));
  fs::create_symlink(elsewhere / "thesis.txt", dir_ / "MA100");
  fs::create_symlink(elsewhere / ".bashrc", dir_ / "MA101");
  WriteFile(dir_ / "other", ToBytes("a hard link's other name"));
  fs::create_hard_link(dir_ / "other", dir_ / "MA102");
  ASSERT_EQ(mkfifo((dir_ / "MA103").c_str(), 0600), 0);
  fs::create_directory(dir_ / "MA104");
  fs::create_symlink("/dev/null", dir_ / "MA105");
  fs::create_symlink(elsewhere.path(), dir_ / "MA106");
  WriteFile(dir_ / "disk.d88", disk_.Build());

  const RunResult run = RunTool({"disk.d88"}, dir_.path());
  EXPECT_EQ(run.status, 2);
  // Each with what its name is: a FIFO, a folder, a link to a device, a link to a folder.
  EXPECT_EQ(run.err, CannotWrite("MA103") + IsAFifo("MA103") + CannotWrite("MA104") +
                         IsAFolder("MA104") + CannotWrite("MA105") + IsADevice("MA105") +
                         CannotWrite("MA106") + IsAFolder("MA106"));
  EXPECT_EQ(ReadFile(elsewhere / "thesis.txt"), ToBytes("years of work"));
  EXPECT_FALSE(fs::exists(elsewhere / ".bashrc"));
  EXPECT_EQ(ReadFile(dir_ / "other"), ToBytes("a hard link's other name"));
  EXPECT_EQ(fs::status(dir_ / "MA103").type(), fs::file_type::fifo);
  EXPECT_TRUE(fs::is_empty(dir_ / "MA104"));
  EXPECT_EQ(fs::read_symlink(dir_ / "MA105"), "/dev/null");
  EXPECT_EQ(fs::read_symlink(dir_ / "MA106"), elsewhere.path());
  for (const CutFile& output : outputs_) {
    if (output.name < "MA103" || output.name > "MA106") {
      SCOPED_TRACE(output.name);
      EXPECT_EQ(fs::symlink_status(dir_ / output.name).type(), fs::file_type::regular);
      EXPECT_TRUE(SameBytes(output.bytes, ReadFile(dir_ / output.name)));
    }
  }
  EXPECT_EQ(LeftBehind(dir_.path()), std::vector<std::string>{});
}

}  // namespace
}  // namespace d88test
