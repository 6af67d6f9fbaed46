#include "d88/file_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "d88_writer.h"
#include "test_util.h"

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace d88test {
namespace {

constexpr std::int64_t kBuffer = d88::FileReader::kBufferSize;

// Reads through the buffer must give exactly the file's bytes, wherever they start and end:
// inside the buffer, across its end, after a jump back, at and past the end of the file.
TEST(FileReader, ReadsTheFilesBytesAcrossBufferBoundaries) {
  TempDir dir;
  Bytes file;
  for (int i = 0; i < 3; ++i) {
    Append(file, SectorPattern(i, 1, static_cast<std::size_t>(kBuffer)));
  }
  file.resize(file.size() - 1000);
  const auto size = static_cast<std::int64_t>(file.size());
  WriteFile(dir / "file", file);

  d88::FileReader reader;
  ASSERT_TRUE(reader.Open((dir / "file").string().c_str()));
  struct Case {
    std::int64_t position;
    std::int64_t count;
  };
  const Case cases[] = {
      {0, 16},        {16, 100},        {kBuffer - 8, 16},
      {8, 16},        {kBuffer, 70000}, {2 * kBuffer - 1, 2},
      {size - 4, 16}, {size, 16},       {size + 100, 16},
      {0, size + 10}, {kBuffer + 5, 0}, {-1, 16},
      {size - 1, 1},  {kBuffer, 16},    {kBuffer - 1, 1},  // the byte just before what is held
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "at " << c.position << " for " << c.count);
    Bytes got(static_cast<std::size_t>(c.count) + 1, 0xEE);
    reader.Seek(c.position);
    got.resize(static_cast<std::size_t>(reader.Read(got.data(), c.count)));
    Bytes expected;
    if (c.position >= 0 && c.position < size) {
      const auto end = std::min(size, c.position + c.count);
      expected.assign(file.begin() + c.position, file.begin() + end);
    }
    EXPECT_TRUE(SameBytes(expected, got));
  }
}

TEST(FileReader, SkipMovesFromTheCurrentPosition) {
  TempDir dir;
  const Bytes file = SectorPattern(5, 5, 1000);
  WriteFile(dir / "file", file);
  d88::FileReader reader;
  ASSERT_TRUE(reader.Open((dir / "file").string().c_str()));
  std::uint8_t byte = 0;
  reader.Seek(10);
  ASSERT_EQ(reader.Read(&byte, 1), 1);
  reader.Skip(500);
  ASSERT_EQ(reader.Read(&byte, 1), 1);
  EXPECT_EQ(byte, file[511]);
  reader.Close();
  EXPECT_FALSE(reader.IsOpen());
  EXPECT_EQ(reader.Read(&byte, 1), 0);
}

TEST(FileReader, OnlyWhatReadsAsBytesOpens) {
  TempDir dir;
  d88::FileReader reader;
  EXPECT_FALSE(reader.Open((dir / "missing").string().c_str()));
  EXPECT_FALSE(reader.Open(dir.path().string().c_str()));
  EXPECT_FALSE(reader.IsOpen());
}

#if defined(__linux__)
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
  if (memory.Read(got.data(), 16) != 16 ||
      !std::equal(got.begin(), got.begin() + 16, pattern.begin())) {
    munmap(mapped, page);
    // Under an emulator the memory behind /proc/self/mem is the emulator's own.
    GTEST_SKIP() << "/proc/self/mem does not show this process's memory";
  }
  EXPECT_FALSE(memory.ReadFailed());
  memory.Seek(address + static_cast<std::int64_t>(page) - 8);
  EXPECT_EQ(memory.Read(got.data(), 16), 8);  // the mapped bytes, then the failure
  EXPECT_TRUE(memory.ReadFailed());
  munmap(mapped, page);

  TempDir dir;
  WriteFile(dir / "file", pattern);
  d88::FileReader file;
  ASSERT_TRUE(file.Open((dir / "file").string().c_str()));
  file.Seek(static_cast<std::int64_t>(page) - 8);
  EXPECT_EQ(file.Read(got.data(), 16), 8);
  EXPECT_FALSE(file.ReadFailed());
}
#endif

}  // namespace
}  // namespace d88test
