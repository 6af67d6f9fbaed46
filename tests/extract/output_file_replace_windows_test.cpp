// How the built tool replaces the files of an earlier run on Windows: their attributes, paths
// past MAX_PATH, and a scanner that opens each file as it appears.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "d88_writer.h"
#include "replace_fixture.h"
#include "test_util.h"
#include "tool_command.h"

namespace d88test {
namespace {

namespace fs = std::filesystem;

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
    const CutFile& output = outputs_[i];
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
  for (const CutFile& output : outputs_) {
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
    for (const CutFile& output : outputs_) {
      EXPECT_TRUE(SameBytes(output.bytes, ReadFile(dir_ / output.name))) << output.name;
    }
    EXPECT_EQ(LeftBehind(dir_.path()), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace d88test
