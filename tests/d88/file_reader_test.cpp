#include "d88/file_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "d88_writer.h"
#include "test_util.h"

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

}  // namespace
}  // namespace d88test
