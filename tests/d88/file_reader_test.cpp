// FileReader on files, streams and failing reads: the bytes, the ends, and the file's identity.
#include "d88/file_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "d88_writer.h"
#include "file_reader_fixture.h"
#include "test_util.h"

namespace d88test {
namespace {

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
      {-5, 16},       {-1, 0},          {-1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "at " << c.position << " for " << c.count);
    Bytes got(static_cast<std::size_t>(c.count) + 1, 0xEE);
    reader.Seek(c.position);
    const d88::ReadResult read = reader.Read(got.data(), c.count);
    got.resize(static_cast<std::size_t>(read.bytes));
    Bytes expected;
    if (c.position >= 0 && c.position < size) {
      const auto end = std::min(size, c.position + c.count);
      expected.assign(file.begin() + c.position, file.begin() + end);
    }
    EXPECT_TRUE(SameBytes(expected, got));
    // All that was asked for, or the end: before the start and past the end are short, not failed.
    EXPECT_EQ(read.outcome, read.bytes == c.count ? d88::Outcome::kWhole : d88::Outcome::kEnd);
  }
  // Reads before the start and past the end are short, not failed.
  EXPECT_FALSE(reader.ReadFailed());
}

// Take gives the bytes the buffer holds, as Read would, and nothing it would have to read: no
// byte outside the buffer, none across its end, none before the file's start or past its end.
TEST(FileReader, TakeGivesOnlyWhatTheBufferHolds) {
  TempDir dir;
  Bytes file;
  for (int i = 0; i < 2; ++i) {
    Append(file, SectorPattern(i, 2, static_cast<std::size_t>(kBuffer)));
  }
  file.resize(file.size() - 100);
  const auto size = static_cast<std::int64_t>(file.size());
  WriteFile(dir / "file", file);
  d88::FileReader reader;
  EXPECT_EQ(reader.Take(16), nullptr);  // nothing open
  ASSERT_TRUE(reader.Open((dir / "file").string().c_str()));
  EXPECT_EQ(reader.Take(16), nullptr);  // nothing read yet
  std::uint8_t byte = 0;
  struct Case {
    std::int64_t position;
    std::int64_t count;
    bool held;
  };
  const Case cases[] = {
      {0, 16, true},           {100, 16, true}, {kBuffer - 16, 16, true}, {kBuffer - 8, 16, false},
      {kBuffer, 16, false},    {-8, 16, false}, {0, -1, false},           {0, kBuffer, true},
      {0, kBuffer + 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "at " << c.position << " for " << c.count);
    reader.Seek(0);
    ASSERT_EQ(reader.Read(&byte, 1).bytes, 1);  // the buffer holds the first kBuffer bytes
    reader.Seek(c.position);
    const std::uint8_t* taken = reader.Take(c.count);
    ASSERT_EQ(taken != nullptr, c.held);
    if (c.held) {
      EXPECT_TRUE(SameBytes(Bytes(file.begin() + c.position, file.begin() + c.position + c.count),
                            Bytes(taken, taken + c.count)));
    }
    // Taken bytes are passed over; bytes not taken are left for Read.
    ASSERT_EQ(reader.Read(&byte, 1).bytes, c.position + (c.held ? c.count : 0) >= 0 ? 1 : 0);
    if (c.position >= 0) {
      EXPECT_EQ(byte, file[static_cast<std::size_t>(c.position + (c.held ? c.count : 0))]);
    }
  }
  // One byte before a buffer that starts further on: nothing, whatever lies before it in memory.
  reader.Seek(kBuffer + 100);
  ASSERT_EQ(reader.Read(&byte, 1).bytes, 1);  // the buffer now starts there
  reader.Seek(kBuffer + 99);
  EXPECT_EQ(reader.Take(16), nullptr);
  // The last bytes of the file, once the buffer holds them, and none past them.
  reader.Seek(size - 16);
  ASSERT_EQ(reader.Read(&byte, 1).bytes, 1);
  reader.Seek(size - 16);
  EXPECT_NE(reader.Take(16), nullptr);
  EXPECT_EQ(reader.Take(1), nullptr);
  EXPECT_FALSE(reader.ReadFailed());
}

TEST(FileReader, SkipMovesFromTheCurrentPosition) {
  TempDir dir;
  const Bytes file = SectorPattern(5, 5, 1000);
  WriteFile(dir / "file", file);
  d88::FileReader reader;
  ASSERT_TRUE(reader.Open((dir / "file").string().c_str()));
  std::uint8_t byte = 0;
  reader.Seek(10);
  ASSERT_EQ(reader.Read(&byte, 1).bytes, 1);
  reader.Skip(500);
  ASSERT_EQ(reader.Read(&byte, 1).bytes, 1);
  EXPECT_EQ(byte, file[511]);
  reader.Close();
  EXPECT_FALSE(reader.IsOpen());
  EXPECT_EQ(reader.Read(&byte, 1).bytes, 0);
  EXPECT_FALSE(reader.ReadFailed());
}

// A reader that was never opened holds no file and reads nothing, without a failure.
TEST(FileReader, ANewReaderHoldsNoFile) {
  TempDir dir;
  WriteFile(dir / "file", Bytes(16, 1));
  const d88::FileReader reader;
  EXPECT_FALSE(reader.IsOpen());
  EXPECT_EQ(reader.Identity(), nullptr);
  EXPECT_FALSE(HoldsFile(reader, dir / "file"));
  d88::FileReader other;
  std::uint8_t byte = 0;
  const d88::ReadResult one = other.Read(&byte, 1);
  EXPECT_EQ(one.bytes, 0);
  EXPECT_EQ(one.outcome, d88::Outcome::kEnd);  // nothing there, not a failure
  EXPECT_EQ(other.Read(&byte, 0).outcome, d88::Outcome::kWhole);
  EXPECT_FALSE(other.ReadFailed());
}

TEST(FileReader, OnlyWhatReadsAsBytesOpens) {
  TempDir dir;
  d88::FileReader reader;
  EXPECT_FALSE(reader.Open((dir / "missing").string().c_str()));
  EXPECT_FALSE(reader.Open(dir.path().string().c_str()));
  EXPECT_FALSE(reader.IsOpen());
}

// Every descriptor (or handle) the reader opens is closed again: on Close, on a second Open,
// when the reader goes, when a path is refused (a directory, a stream beyond the bound), and
// after a look at what a name leads to.
TEST(FileReader, ClosesWhatItOpens) {
  TempDir dir;
  const auto one = dir / "one";
  const auto two = dir / "two";
  WriteFile(one, Bytes(100, 1));
  WriteFile(two, Bytes(100, 2));
  const HeldFiles held({one, two});
  {
    d88::FileReader reader;
    EXPECT_FALSE(reader.Open(dir.path().string().c_str()));
    EXPECT_TRUE(held.HoldsNone());
    ASSERT_TRUE(reader.Open(one.string().c_str()));
    EXPECT_TRUE(held.HoldsOnly(one));
    reader.Close();
    EXPECT_TRUE(held.HoldsNone());
    ASSERT_TRUE(reader.Open(one.string().c_str()));
    ASSERT_TRUE(reader.Open(two.string().c_str()));
    EXPECT_TRUE(HoldsFile(reader, two));
    EXPECT_FALSE(HoldsFile(reader, one));
    EXPECT_TRUE(held.HoldsOnly(two));
    reader.Close();
    EXPECT_TRUE(held.HoldsNone());
    if (HasFifos()) {
      const StartedProgram writer = FillFifo(dir / "fifo", d88::FileReader::kMaxStreamSize + 1);
      EXPECT_FALSE(reader.Open((dir / "fifo").string().c_str()));
      EXPECT_EQ(FinishProgram(writer), 0);
      EXPECT_FALSE(reader.IsOpen());
      EXPECT_TRUE(held.HoldsNone());
    }
    ASSERT_TRUE(reader.Open(one.string().c_str()));
  }
  EXPECT_TRUE(held.HoldsNone());
}
}  // namespace
}  // namespace d88test
