// What the tests of how the built tool replaces an earlier run's files share, on every platform
// (output_file_replace_test.cpp) and on one (output_file_replace_posix_test.cpp,
// output_file_replace_windows_test.cpp): Disk B, the files it cuts, and the ways a run is ended.
#ifndef D88CUT_TESTS_EXTRACT_REPLACE_FIXTURE_H_
#define D88CUT_TESTS_EXTRACT_REPLACE_FIXTURE_H_

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "d88_writer.h"
#include "test_util.h"

namespace d88test {

// A Disk B whose every sector differs from another variant's in one byte, so that a file made of
// two runs' bytes shows.
Image DiskB(int variant);

struct CutFile {
  std::string name;
  Bytes bytes;
};

// Disk B's files as `image` holds them, in the order they are cut.
std::vector<CutFile> CutFiles(const Image& image);

// What stood under `name` before the run.
Bytes Old(const std::string& name);
void PlantOldFiles(const std::filesystem::path& dir, const std::vector<CutFile>& outputs);

class Replace : public ::testing::Test {
 protected:
  const Image disk_ = DiskB(0);
  const std::vector<CutFile> outputs_ = CutFiles(disk_);
  TempDir dir_;
};

// One way the kill helper ends a run in the middle of a write.
struct Kill {
  const char* what;
  int signal_number;
  bool ignored;  // ignored when the run started, so that the run goes on
  bool removes_its_file;
  int status;  // as the process ends
};

// Every way of ending a run this platform has (replace_fixture_posix.cpp, _windows.cpp).
std::vector<Kill> Kills();
// The kill helper's run with `args` in `dir`, ended as `kill` says; its exit status.
int RunKillHelper(const std::vector<std::string>& args, const std::filesystem::path& dir,
                  const Kill& kill);

}  // namespace d88test

#endif  // D88CUT_TESTS_EXTRACT_REPLACE_FIXTURE_H_
