// The built tool under the limits a shell sets: an address space (ulimit -v) so small that memory
// runs out wherever it is asked for, the exception that would say so included.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "d88_writer.h"
#include "expected_messages.h"
#include "test_util_posix.h"
#include "tool_command.h"

namespace d88test {
namespace {

namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// The run on the D88 file in `dir` with an address space of `kib` KiB and no core file; standard
// error in dir/err. The shell's status: 128 + the signal's number for a run a signal ended.
int RunLimited(const fs::path& dir, long kib) {
  return WaitFor(StartShell("cd '" + dir.string() + "' && ulimit -c 0 && ulimit -v " +
                            std::to_string(kib) + " && exec '" + ToolPath() +
                            "' disk.d88 >out 2>err"));
}

// From the lowest limit at which the program loads up to 16 MiB, in steps of 16 KiB: each run
// ends with the memory message alone and status 1 (memory ran out before anything was cut),
// with status 2 and what it could not do said (during the run), or complete with status 0;
// never ended by an abort (134) or any other signal.
TEST(Limits, AnAddressSpaceLimitIsAnsweredNeverAborted) {
  if (kEmulator[0][0] != '\0' || kSanitized) {
    GTEST_SKIP() << "skipped: an address-space limit holds the emulator or the sanitizer too";
  }
  TempDir dir;
  const Bytes disk = LabelledDisk(kDiskALabel).Build();
  WriteFile(dir / "disk.d88", disk);
  constexpr long kStep = 16;
  constexpr long kHighest = 16L * 1024;
  // Below a megabyte the dynamic loader cannot even map itself and dies of SIGSEGV; above it,
  // up to the lowest limit at which the program loads, it says it cannot map a library (127).
  constexpr long kLoaderMaps = 1024;
  long lowest = kLoaderMaps;
  while (lowest <= kHighest && RunLimited(dir.path(), lowest) == 127) {
    lowest += kStep;
  }
  ASSERT_LE(lowest, kHighest) << "the program never loaded";
  int completed = 0;
  for (long kib = lowest; kib <= kHighest; kib += kStep) {
    SCOPED_TRACE(testing::Message() << "ulimit -v " << kib);
    const int status = RunLimited(dir.path(), kib);
    const Bytes err = ReadFile(dir / "err");
    const std::string said(err.begin(), err.end());
    ASSERT_TRUE(status == 0 || status == 1 || status == 2) << status << ": " << said;
    if (status == 1) {
      EXPECT_EQ(said, kOutOfMemory);
    } else if (status == 2) {
      EXPECT_NE(said, "");
    } else {
      EXPECT_EQ(said, "");
      ++completed;
    }
    EXPECT_EQ(LeftBehind(dir.path()), std::vector<std::string>{});
    EXPECT_TRUE(SameBytes(disk, ReadFile(dir / "disk.d88")));
  }
  EXPECT_GT(completed, 0) << "no limit let the run complete";
}

}  // namespace
}  // namespace d88test
