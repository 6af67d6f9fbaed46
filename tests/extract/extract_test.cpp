#include "extract/extract.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "d88_writer.h"
#include "test_util.h"

namespace d88test {
namespace {

namespace fs = std::filesystem;

// Without a program name (an empty argument vector, or an empty first word) the usage line
// names the tool rather than printing a null pointer; a missing path is a usage error too.
TEST(ExtractionRun, UsageWithoutAProgramNameNamesTheTool) {
  const char* const empty[] = {nullptr};
  const char* const uncounted[] = {"cut"};  // argc 0 counts no word, whatever the array holds
  const char* const blank[] = {"", nullptr};
  const char* const no_path[] = {"cut", nullptr, nullptr};
  struct Case {
    int argc;
    const char* const* argv;
    const char* usage;
  };
  for (const Case& c :
       {Case{0, empty, "Usage: d88cut [d88file]\n"},
        Case{0, uncounted, "Usage: d88cut [d88file]\n"},
        Case{1, blank, "Usage: d88cut [d88file]\n"}, Case{2, no_path, "Usage: cut [d88file]\n"}}) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(extract::ExtractionRun(c.argc, c.argv), extract::kExitFailure);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.usage);
  }
}

// Each run says once that a read failed, a second run in the same process too. Reads of
// /proc/self/mem fail at offset 0, where nothing is mapped.
TEST(ExtractionRun, EachRunSaysItsReadFailureOnce) {
  if (!fs::exists("/proc/self/mem")) {
    GTEST_SKIP() << "no /proc/self/mem";
  }
  const char* const argv[] = {"d88cut", "/proc/self/mem", nullptr};
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    testing::internal::CaptureStderr();
    EXPECT_EQ(extract::ExtractionRun(2, argv), extract::kExitIncomplete);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), extract::kCannotRead);
  }
}

// CutFile on its own, after a run has opened a D88 file that holds no known disk: 85 tracks of
// 16 sectors, more than the work buffer holds.
class CutFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Image disk = StandardDisk();
    for (int slot = 80; slot < 85; ++slot) {
      disk.tracks[slot] = StandardDisk().tracks[slot - 80];
      for (Record& record : disk.tracks[slot]) {
        record.c = static_cast<std::uint8_t>(slot / 2);
        record.data = SectorPattern(slot, record.r);
      }
    }
    WriteFile(dir_ / "disk.d88", disk.Build());
    saved_ = fs::current_path();
    fs::current_path(dir_.path());
    const char* const argv[] = {"d88cut", "disk.d88", nullptr};
    testing::internal::CaptureStdout();
    ASSERT_EQ(extract::ExtractionRun(2, argv), extract::kExitOk);
    testing::internal::GetCapturedStdout();
  }
  void TearDown() override { fs::current_path(saved_); }

  // Sectors R 1 to 16 of each slot from `slot` on, `count` of them.
  static Bytes Sectors(int slot, int r, int count) {
    Bytes out;
    for (int i = 0; i < count; ++i) {
      Append(out, SectorPattern(slot, r));
      if (++r > 16) {
        r = 1;
        ++slot;
      }
    }
    return out;
  }
  static bool Cut(int slot, int r, int skip, int length, std::string* err = nullptr) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const bool whole = extract::CutFile("OUT", slot, slot / 2, slot % 2, r, 1, skip, length);
    testing::internal::GetCapturedStdout();
    const std::string said = testing::internal::GetCapturedStderr();
    if (err != nullptr) {
      *err = said;
    }
    return whole;
  }

  TempDir dir_;
  fs::path saved_;
};

TEST_F(CutFileTest, SkipLeavesOutTheFirstBytes) {
  EXPECT_TRUE(Cut(12, 1, 256, 512));
  EXPECT_TRUE(SameBytes(Sectors(12, 2, 2), ReadFile(dir_ / "OUT")));
}

// A cut of no bytes is whole: an empty file. A skip beyond what could be read keeps nothing,
// and says so, but the file is still written, empty.
TEST_F(CutFileTest, EmptyCutsWriteEmptyFiles) {
  std::string err;
  EXPECT_TRUE(Cut(12, 1, 0, 0, &err));
  EXPECT_EQ(err, "");
  EXPECT_EQ(fs::file_size(dir_ / "OUT"), 0U);
  fs::remove(dir_ / "OUT");

  EXPECT_FALSE(Cut(84, 16, 512, 256, &err));  // R 16 of slot 84, the last track
  EXPECT_NE(err, "");
  ASSERT_TRUE(fs::exists(dir_ / "OUT"));
  EXPECT_EQ(fs::file_size(dir_ / "OUT"), 0U);
}

// The work buffer's size is the longest cut; skip and length together must fit in it.
TEST_F(CutFileTest, TheWorkBufferBoundsSkipAndLength) {
  constexpr int kBuffer = 0x55000;
  EXPECT_TRUE(Cut(0, 1, 0, kBuffer));
  EXPECT_TRUE(SameBytes(Sectors(0, 1, kBuffer / 256), ReadFile(dir_ / "OUT")));
  fs::remove(dir_ / "OUT");
  struct Case {
    const char* what;
    int skip;
    int length;
  };
  for (const Case& c :
       {Case{"one byte over", 0, kBuffer + 1}, Case{"skip and length over", 1, kBuffer},
        Case{"negative length", 0, -1}, Case{"negative skip", -1, 256}}) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(Cut(0, 1, c.skip, c.length));
    EXPECT_FALSE(fs::exists(dir_ / "OUT"));
  }
}

}  // namespace
}  // namespace d88test
