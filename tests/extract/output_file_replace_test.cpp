// How the built tool replaces the files of an earlier run: through planted names, killed at each
// write, and two runs at once in one folder. Each name must end either as it was or whole and
// new, and what a link led to must keep its bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "d88_writer.h"
#include "expected_messages.h"
#include "extract/catalogue.h"
#include "test_util.h"
#include "tool_command.h"

#if defined(_WIN32)
#include <windows.h>

#include <atomic>
#include <thread>
#else
#include <sys/stat.h>

#include <csignal>
#endif

namespace d88test {
namespace {

namespace fs = std::filesystem;

// A Disk B whose every sector differs from another variant's in one byte, so that a file made of
// two runs' bytes shows.
Image DiskB(int variant) {
  Image image = LabelledDisk(kDiskBLabel);
  for (auto& [slot, records] : image.tracks) {
    for (Record& record : records) {
      record.data[8] = static_cast<std::uint8_t>(record.data[8] ^ variant);
    }
  }
  return image;
}

struct Output {
  std::string name;
  Bytes bytes;
};

// Disk B's files as `image` holds them, in the order they are cut.
std::vector<Output> Outputs(const Image& image) {
  std::vector<Output> outputs;
  extract::ForEachFile(extract::kDiskKinds[1], [&](const char* name, const extract::Extent& row) {
    Output output{name, {}};
    int slot = row.slot;
    int r = row.first_sector;
    while (output.bytes.size() < static_cast<std::size_t>(row.length)) {
      for (const Record& record : image.tracks.at(slot)) {
        if (record.r == r) {
          Append(output.bytes, record.data);
        }
      }
      if (++r > 16) {
        r = 1;
        ++slot;
      }
    }
    outputs.push_back(output);
  });
  return outputs;
}

Bytes Old(const std::string& name) {
  return ToBytes("an earlier " + name);
}

void PlantOldFiles(const fs::path& dir, const std::vector<Output>& outputs) {
  for (const Output& output : outputs) {
    WriteFile(dir / output.name, Old(output.name));
  }
}

class Replace : public ::testing::Test {
 protected:
  const Image disk_ = DiskB(0);
  const std::vector<Output> outputs_ = Outputs(disk_);
  TempDir dir_;
};

// A run killed in the middle of any file's write leaves the files before it whole and new, that
// file and the ones after it as they were, and no new file but, after a SIGKILL, the one it was
// writing: a file that replaces another has its hidden name from the start. An interrupt removes
// that one too; a signal ignored when the run started stays ignored, and the run goes on.
TEST_F(Replace, AKilledRunLeavesEachFileWholeOrAsItWas) {
  struct Kill {
    const char* what;
    int signal_number;
    bool ignored;
    bool removes_its_file;
    int status;  // as the process ends
  };
#if defined(_WIN32)
  // The kill helper's status for TerminateProcess; the one Windows' own handler of a Ctrl-C
  // ends a process with, which the run gives itself, under Wine too.
  const auto control_c_exit = static_cast<int>(STATUS_CONTROL_C_EXIT);
  const std::vector<Kill> kills = {{"TerminateProcess", 9, false, false, 128 + 9},
                                   {"Ctrl-C", 2, false, true, control_c_exit}};
#else
  // Every signal whose default action ends the process: those that end it with a core too
  // (SIGQUIT from Ctrl-\, SIGXCPU from `ulimit -t`), the timers' and the users' own.
  std::vector<Kill> kills = {
      {"SIGKILL", SIGKILL, false, false, 128 + SIGKILL},
      {"SIGINT", SIGINT, false, true, 128 + SIGINT},
      {"SIGTERM", SIGTERM, false, true, 128 + SIGTERM},
      {"SIGHUP", SIGHUP, false, true, 128 + SIGHUP},
      {"SIGQUIT", SIGQUIT, false, true, 128 + SIGQUIT},
      {"SIGXCPU", SIGXCPU, false, true, 128 + SIGXCPU},
      {"SIGALRM", SIGALRM, false, true, 128 + SIGALRM},
      {"SIGUSR1", SIGUSR1, false, true, 128 + SIGUSR1},
      {"SIGUSR2", SIGUSR2, false, true, 128 + SIGUSR2},
      {"SIGVTALRM", SIGVTALRM, false, true, 128 + SIGVTALRM},
      {"SIGPROF", SIGPROF, false, true, 128 + SIGPROF},
      {"SIGHUP, ignored", SIGHUP, true, true, 0},
      {"SIGUSR1, ignored", SIGUSR1, true, true, 0},
  };
#if defined(SIGRTMIN)
  // An emulator keeps real-time signals of its own and moves the program's onto others, so the
  // number the process ends with is not the program's: natively only.
  if (kEmulator[0][0] == '\0') {
    kills.push_back({"SIGRTMIN + 1", SIGRTMIN + 1, false, true, 128 + SIGRTMIN + 1});
  }
#endif
#endif
  WriteFile(dir_ / "disk.d88", disk_.Build());
  for (const Kill& kill : kills) {
    for (std::size_t n = 1; n <= outputs_.size(); ++n) {
      SCOPED_TRACE(testing::Message() << kill.what << " at write " << n);
      PlantOldFiles(dir_.path(), outputs_);
      const std::vector<std::string> args = {std::to_string(n), std::to_string(kill.signal_number),
                                             "disk.d88"};
#if defined(_WIN32)
      const int status =
          FinishProgram(StartProgram(kKillHelperFile, args, dir_.path(), kill.signal_number == 2));
#else
      // An ignored signal stays ignored in the programs the shell starts. No core file: the
      // folder holds only what the run leaves.
      const std::string trap =
          "ulimit -c 0; " +
          (kill.ignored ? "trap '' " + std::to_string(kill.signal_number) + "; " : std::string());
      const int status =
          WaitFor(StartShell(trap + ProgramCommand(kKillHelperFile, args, dir_.path())));
#endif
      EXPECT_EQ(status, kill.status);
      for (std::size_t i = 0; i < outputs_.size(); ++i) {
        const Output& output = outputs_[i];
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

#if !defined(_WIN32)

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
    for (const Output& output : outputs_) {
      std::error_code error;
      fs::remove(dir_ / output.name, error);
    }
    const std::vector<std::string> args = {std::to_string(n), std::to_string(SIGKILL), "disk.d88"};
    EXPECT_EQ(WaitFor(StartShell(ProgramCommand(kKillHelperFile, args, dir_.path()))),
              128 + SIGKILL);
    for (std::size_t i = 0; i < outputs_.size(); ++i) {
      const Output& output = outputs_[i];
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
          const Output& output = outputs_[i];
          EXPECT_TRUE(SameBytes(i < written ? output.bytes : Old(output.name),
                                ReadFile(dir_ / output.name)))
              << output.name;
        }
        EXPECT_EQ(LeftBehind(dir_.path()), std::vector<std::string>{});
      }
    }
  }
}

#endif

// Two runs in one folder at once, each cutting its own Disk B: every file ends whole, from the
// one disk or the other, never a mixture of both.
TEST_F(Replace, TwoRunsAtOnceLeaveEachFileWholeFromOneDisk) {
  const Image other_disk = DiskB(0x55);
  const std::vector<Output> others = Outputs(other_disk);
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

#if defined(_WIN32)

// Files of an earlier run that the user marked hidden or system keep those attributes once
// replaced, and the run is a complete one.
TEST_F(Replace, ReplacedFilesKeepTheirAttributes) {
  WriteFile(dir_ / "disk.d88", disk_.Build());
  PlantOldFiles(dir_.path(), outputs_);
  const DWORD kinds[] = {FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_SYSTEM,
                         FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, FILE_ATTRIBUTE_NORMAL};
  for (std::size_t i = 0; i < outputs_.size(); ++i) {
    ASSERT_NE(SetFileAttributesW((dir_ / outputs_[i].name).wstring().c_str(), kinds[i % 4]), 0);
  }
  EXPECT_EQ(FinishProgram(StartProgram(kToolFile, {"disk.d88"}, dir_.path())), 0);
  constexpr DWORD kMarks = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  for (std::size_t i = 0; i < outputs_.size(); ++i) {
    const Output& output = outputs_[i];
    SCOPED_TRACE(output.name);
    EXPECT_EQ(GetFileAttributesW((dir_ / output.name).wstring().c_str()) & kMarks,
              kinds[i % 4] & kMarks);
    EXPECT_TRUE(SameBytes(output.bytes, ReadFile(dir_ / output.name)));
  }
  EXPECT_EQ(LeftBehind(dir_.path()), std::vector<std::string>{});
}

// Paths past MAX_PATH (260 characters): a D88 file deep in folders, named relatively with "..",
// "." and forward slashes, and a current folder so long that only the hidden new files pass the
// mark. Wine does not hold a program to MAX_PATH as Windows does, so this shows that the system
// takes the full paths the program builds; the manifest and the building of the paths are
// tested on their own.
TEST_F(Replace, LongPathsAreNoLimit) {
  fs::path deep = dir_.path();
  while (deep.wstring().size() < 300) {
    deep /= std::string(40, 'd');
  }
  fs::create_directories(deep);
  WriteFile(deep / "disk.d88", disk_.Build());
  // A folder of 250 characters: "OPMPRG" there fits in 260, ".OPMPRG.d88cut-XXXXXX" does not.
  fs::path out = dir_ / "out";
  out /= std::string(250 - out.wstring().size() - 1, 'o');
  ASSERT_EQ(out.wstring().size(), 250U);
  fs::create_directories(out);
  // From the output folder, up to the test's folder and down again.
  const std::string relative =
      "../../" + deep.lexically_relative(dir_.path()).generic_string() + "/./disk.d88";
  ASSERT_GT(relative.size(), 260U);
  const RunResult run = RunTool({relative}, out);
  EXPECT_EQ(run.status, 0) << run.err;
  for (const Output& output : outputs_) {
    EXPECT_TRUE(SameBytes(output.bytes, ReadFile(out / output.name))) << output.name;
  }
  EXPECT_EQ(LeftBehind(out), std::vector<std::string>{});
}

// A stand-in for an antivirus scanner or an indexer, which opens every file of the folder for a
// moment as it appears: the run still writes every file whole and ends complete.
TEST_F(Replace, AScannerOpeningEachFileForAMomentDoesNotStopTheRun) {
  WriteFile(dir_ / "disk.d88", disk_.Build());
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    PlantOldFiles(dir_.path(), outputs_);
    std::atomic<bool> running{true};
    std::atomic<int> opens{0};
    std::thread scanner([&] {
      while (running.load()) {
        for (const auto& entry : fs::directory_iterator(dir_.path())) {
          // The D88 file is the run's to read; only the files it writes are looked at.
          if (entry.path().filename() == "disk.d88") {
            continue;
          }
          const HANDLE file = CreateFileW(entry.path().wstring().c_str(), GENERIC_READ, 0, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
          if (file != INVALID_HANDLE_VALUE) {
            ++opens;
            Sleep(1);
            CloseHandle(file);
          }
        }
      }
    });
    const int status = FinishProgram(StartProgram(kToolFile, {"disk.d88"}, dir_.path()));
    running.store(false);
    scanner.join();
    EXPECT_GT(opens.load(), 0);
    EXPECT_EQ(status, 0);
    for (const Output& output : outputs_) {
      EXPECT_TRUE(SameBytes(output.bytes, ReadFile(dir_ / output.name))) << output.name;
    }
    EXPECT_EQ(LeftBehind(dir_.path()), std::vector<std::string>{});
  }
}

#endif

#if !defined(_WIN32)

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
  std::string err;
  for (const char* name : {"MA103", "MA104", "MA105", "MA106"}) {
    err += CannotWrite(name);
  }
  EXPECT_EQ(run.err, err);
  EXPECT_EQ(ReadFile(elsewhere / "thesis.txt"), ToBytes("years of work"));
  EXPECT_FALSE(fs::exists(elsewhere / ".bashrc"));
  EXPECT_EQ(ReadFile(dir_ / "other"), ToBytes("a hard link's other name"));
  EXPECT_EQ(fs::status(dir_ / "MA103").type(), fs::file_type::fifo);
  EXPECT_TRUE(fs::is_empty(dir_ / "MA104"));
  EXPECT_EQ(fs::read_symlink(dir_ / "MA105"), "/dev/null");
  EXPECT_EQ(fs::read_symlink(dir_ / "MA106"), elsewhere.path());
  for (const Output& output : outputs_) {
    if (output.name < "MA103" || output.name > "MA106") {
      SCOPED_TRACE(output.name);
      EXPECT_EQ(fs::symlink_status(dir_ / output.name).type(), fs::file_type::regular);
      EXPECT_TRUE(SameBytes(output.bytes, ReadFile(dir_ / output.name)));
    }
  }
  EXPECT_EQ(LeftBehind(dir_.path()), std::vector<std::string>{});
}

#endif

}  // namespace
}  // namespace d88test
