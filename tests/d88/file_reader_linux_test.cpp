// FileReader on a read that fails part-way, which Linux's /proc/self/mem gives.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include "d88/file_reader.h"
#include "d88_writer.h"
#include "test_util.h"

namespace d88test {
namespace {

// The end of a file and a failed read both come back short; only the failure says so. Reads of
// /proc/self/mem read this process's memory at the address given as the position, and fail with
// EIO where nothing is mapped: here, one page mapped before one that is not.
TEST(FileReader, TellsAFailedReadFromTheEnd) {
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  void* const pages =
      mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(pages, MAP_FAILED);
  auto* const mapped = static_cast<std::uint8_t*>(pages);
  ASSERT_EQ(munmap(mapped + page, page), 0);
  const Bytes pattern = SectorPattern(3, 3, page);
  std::copy(pattern.begin(), pattern.end(), mapped);
  const auto address = static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(mapped));

  d88::FileReader memory;
  ASSERT_TRUE(memory.Open("/proc/self/mem"));
  Bytes got(page, 0);
  memory.Seek(address);
  if (memory.Read(got.data(), 16).bytes != 16 ||
      !std::equal(got.begin(), got.begin() + 16, pattern.begin())) {
    munmap(mapped, page);
    // Under an emulator the memory behind /proc/self/mem is the emulator's own.
    GTEST_SKIP() << "/proc/self/mem does not show this process's memory";
  }
  EXPECT_FALSE(memory.ReadFailed());
  memory.Seek(address + static_cast<std::int64_t>(page) - 8);
  d88::ReadResult read = memory.Read(got.data(), 16);
  EXPECT_EQ(read.bytes, 8);  // the mapped bytes, then the failure
  EXPECT_EQ(read.outcome, d88::Outcome::kReadFailed);
  EXPECT_TRUE(memory.ReadFailed());
  memory.Seek(address + static_cast<std::int64_t>(page));  // what failed stays unread
  read = memory.Read(got.data(), 16);
  EXPECT_EQ(read.bytes, 0);
  EXPECT_EQ(read.outcome, d88::Outcome::kReadFailed);
  munmap(mapped, page);

  // The end of a file is no failure, and a new file starts with none.
  TempDir dir;
  WriteFile(dir / "file", pattern);
  ASSERT_TRUE(memory.Open((dir / "file").string().c_str()));
  EXPECT_FALSE(memory.ReadFailed());
  memory.Seek(static_cast<std::int64_t>(page) - 8);
  read = memory.Read(got.data(), 16);
  EXPECT_EQ(read.bytes, 8);
  EXPECT_EQ(read.outcome, d88::Outcome::kEnd);
  EXPECT_FALSE(memory.ReadFailed());
}

}  // namespace
}  // namespace d88test
