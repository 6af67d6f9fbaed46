// What the end-to-end tests share, on every platform (end_to_end_test.cpp) and on POSIX systems
// (end_to_end_posix_test.cpp): where each file lies, its bytes, and a folder to run the tool in.
#ifndef D88CUT_TESTS_END_TO_END_FIXTURE_H_
#define D88CUT_TESTS_END_TO_END_FIXTURE_H_

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "d88_writer.h"
#include "test_util.h"

namespace d88test {

// Sectors R first to last of one slot.
struct Span {
  int slot;
  int first;
  int last;
};

struct ExpectedFile {
  std::string name;
  std::vector<Span> spans;
};

// Where each file lies, as the sectors it covers.
extern const std::vector<ExpectedFile> kDiskAFiles;
extern const std::vector<ExpectedFile> kDiskBFiles;

Bytes Contents(const ExpectedFile& file);
// The bytes of the sectors the file `name` of either disk covers.
Bytes Contents(const std::string& name);
// The cutting line of each of `files`.
std::string Cutting(const std::vector<ExpectedFile>& files);
// A run that recognised Disk B and cut it cleanly into `dir`: status 0, the recognition line and
// a cutting line for each file, nothing on standard error, and each file with its sectors' bytes.
void ExpectDiskBCutCleanly(const RunResult& run, const std::filesystem::path& dir);

class EndToEnd : public ::testing::Test {
 protected:
  RunResult RunOn(const Bytes& d88, const RunOptions& options = {}) {
    WriteFile(dir_ / kDiskFile, d88);
    return RunTool({kDiskFile}, dir_.path(), options);
  }
  // The folder holds the D88 file and exactly `files`, each with the bytes of its sectors.
  void ExpectFiles(const std::vector<ExpectedFile>& files) {
    std::vector<std::string> names = {kDiskFile};
    for (const ExpectedFile& file : files) {
      names.push_back(file.name);
      SCOPED_TRACE(file.name);
      EXPECT_TRUE(SameBytes(Contents(file), ReadFile(dir_ / file.name)));
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(ListDir(dir_.path()), names);
  }

  static constexpr const char* kDiskFile = "disk.d88";
  TempDir dir_;
};

}  // namespace d88test

#endif  // D88CUT_TESTS_END_TO_END_FIXTURE_H_
