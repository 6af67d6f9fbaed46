// The reader when a read of the D88 file fails where a look-up needs it: the look-up comes back
// short, never with bytes from elsewhere, and an interrupted read is made again.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "d88/d88_image.h"
#include "d88_writer.h"
#include "system_faults.h"
#include "test_util.h"

namespace d88test {
namespace {

constexpr std::int64_t kBuffer = d88::FileReader::kBufferSize;

// A track whose second record header lies beyond the reader's first fill: the first record's
// data takes nearly all of it. The third record, the one looked up, lies where a walk that went
// on after a failed header read, with the first record's header still in hand, would also find
// a header, and take its data from the wrong place.
Image LongFirstRecord() {
  Image image;
  constexpr std::uint16_t kLong = 65000;
  static_assert(kHeaderBytes + kRecordHeaderBytes + kLong > kBuffer, "beyond the first fill");
  image.tracks[0] = {
      {0, 0, 1, 1, SectorPattern(0, 1, kLong), {}, {}},
      {0, 0, 2, 1, SectorPattern(0, 2, kLong - kRecordHeaderBytes), {}, {}},
      {0, 0, 3, 1, SectorPattern(0, 3), {}, {}},
  };
  return image;
}

TEST(ReaderFaults, AHeaderReadThatFailsMidWalkEndsTheLookUp) {
  struct Case {
    const char* what;
    int error;
    int expected;  // bytes of the third record
  };
  for (const Case& c : {Case{"failed", IoError(), 0}, Case{"interrupted", Interrupted(), 256}}) {
    if (c.error == 0) {
      continue;  // Windows has no interrupted reads
    }
    SCOPED_TRACE(c.what);
    TempDir dir;
    WriteFile(dir / "disk.d88", LongFirstRecord().Build());
    d88::D88Image image;
    ASSERT_TRUE(image.Open((dir / "disk.d88").u8string().c_str()));
    ASSERT_TRUE(image.SelectImage(0));
    std::uint8_t data[256] = {};
    int got = 0;
    d88::Outcome outcome = d88::Outcome::kWhole;
    {
      // The first read the walk makes past the header is the second record's header.
      const SystemFaults fault(1, c.error);
      got = image.ReadSector(0, 0, 0, 3, 1, data, 256, nullptr, nullptr, &outcome);
      EXPECT_TRUE(fault.Failed());
    }
    EXPECT_EQ(got, c.expected);
    EXPECT_EQ(outcome, c.expected == 0 ? d88::Outcome::kReadFailed : d88::Outcome::kWhole);
    if (got > 0) {
      EXPECT_TRUE(SameBytes(SectorPattern(0, 3), Bytes(data, data + got)));
    }
    // Once the file reads again, so does the sector.
    ASSERT_EQ(image.ReadSector(0, 0, 0, 3, 1, data, 256), 256);
    EXPECT_TRUE(SameBytes(SectorPattern(0, 3), Bytes(data, data + 256)));
  }
}

// An image whose slot 0 names offset 1, where its own header holds bytes that read as a record:
// after it, an image whose header cannot be read has no track at all, not the stale slot 0.
TEST(ReaderFaults, AnImageWhoseHeaderFailsHasNoTracks) {
  Image first;
  // Header bytes 1 to 16 as a record: ID C 0 H 0 R 17 N 1, one sector, 16 bytes of data.
  first.name = std::string("X\x00\x00\x11\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x10", 16);
  first.track_offsets[0] = 1;
  constexpr std::uint32_t kFirstSize = 70000;  // the second header lies beyond the first fill
  first.disk_size = kFirstSize;
  Bytes file = first.Build();
  file.resize(kFirstSize);
  Append(file, LabelOnly(kUserDiskLabel).Build());
  TempDir dir;
  WriteFile(dir / "disk.d88", file);

  d88::D88Image image;
  ASSERT_TRUE(image.Open((dir / "disk.d88").u8string().c_str()));
  ASSERT_EQ(image.ImageCount(), 2);
  ASSERT_TRUE(image.SelectImage(0));
  std::uint8_t data[256] = {};
  ASSERT_EQ(image.ReadSector(0, 0, 0, 17, 1, data, 256), 16);
  d88::Outcome outcome = d88::Outcome::kWhole;
  {
    const SystemFaults fault(1, IoError());
    EXPECT_FALSE(image.SelectImage(1, &outcome));
    EXPECT_TRUE(fault.Failed());
  }
  EXPECT_EQ(outcome, d88::Outcome::kReadFailed);
  EXPECT_EQ(image.ReadSector(0, 0, 0, 17, 1, data, 256), 0);
  EXPECT_EQ(image.ReadSectors(0, 0, 0, 17, 1, data, 256), 0);
  EXPECT_EQ(image.MediaType(), -1);
}

// A file read whole as a stream (here because the test of whether it can seek fails). Past the
// end of one whose second read failed, every read fails, each saying so: what lay there is
// unknown, not absent. Past the end of one that ended as files end, reads are short and nothing
// fails.
TEST(ReaderFaults, PastAStreamThatFailedEveryReadFails) {
  TempDir dir;
  Bytes file;
  for (int i = 0; i < 3; ++i) {
    Append(file, SectorPattern(i, 1, static_cast<std::size_t>(kBuffer)));
  }
  WriteFile(dir / "file", file);
  const std::string path = (dir / "file").u8string();
  // The calls of an open, first as they are, then with the test of whether it can seek failing.
  const auto calls_of_open = [&path](int fail_at) {
    const SystemFaults faults(fail_at, IoError());
    d88::FileReader reader;
    EXPECT_TRUE(reader.Open(path.c_str()));
    return faults.Calls();
  };
  const auto number_of = [](const std::vector<SystemCall>& calls, const char* name, int nth) {
    for (std::size_t i = 0; i < calls.size(); ++i) {
      if (calls[i].name == name && --nth == 0) {
        return static_cast<int>(i) + 1;
      }
    }
    return 0;
  };
  const int seek_test = number_of(calls_of_open(0), SeekTestCall(), 1);
  ASSERT_GT(seek_test, 0);
  // The first read fills the first 64 KiB; the second fails.
  const int second_read = number_of(calls_of_open(seek_test), ReadCall(), 2);
  ASSERT_GT(second_read, 0);
  for (const bool fails : {true, false}) {
    SCOPED_TRACE(fails ? "a stream that failed" : "a stream that ended");
    d88::FileReader reader;
    d88::Outcome opened = d88::Outcome::kEnd;
    {
      SystemFaults faults(seek_test, IoError());
      if (fails) {
        faults.FailAlso(second_read);
      }
      ASSERT_TRUE(reader.Open(path.c_str(), &opened));
    }
    const std::int64_t held = fails ? kBuffer : static_cast<std::int64_t>(file.size());
    EXPECT_EQ(opened, fails ? d88::Outcome::kReadFailed : d88::Outcome::kWhole);
    const d88::Outcome past_held = fails ? d88::Outcome::kReadFailed : d88::Outcome::kEnd;
    Bytes got(16);
    reader.Seek(100);
    d88::ReadResult read = reader.Read(got.data(), 16);
    ASSERT_EQ(read.bytes, 16);
    EXPECT_EQ(read.outcome, d88::Outcome::kWhole);
    EXPECT_TRUE(SameBytes(Bytes(file.begin() + 100, file.begin() + 116), got));
    for (const std::int64_t past : {held, held + 5000}) {
      reader.Seek(past);
      read = reader.Read(got.data(), 16);
      EXPECT_EQ(read.bytes, 0);
      EXPECT_EQ(read.outcome, past_held);
    }
    // A read that runs from what came into what did not is short.
    reader.Seek(held - 8);
    read = reader.Read(got.data(), 16);
    EXPECT_EQ(read.bytes, 8);
    EXPECT_EQ(read.outcome, past_held);
    EXPECT_EQ(reader.ReadFailed(), fails);
  }
}

// A run of sectors and a look for an image's end say how they ended, each of its own: a later
// call that fails nothing is whole again, however many reads failed before it.
TEST(ReaderFaults, EachCallSaysHowItEnded) {
  TempDir dir;
  const Bytes whole = LongFirstRecord().Build();
  WriteFile(dir / "disk.d88", whole);
  d88::D88Image image;
  ASSERT_TRUE(image.Open((dir / "disk.d88").u8string().c_str()));
  ASSERT_TRUE(image.SelectImage(0));
  d88::Outcome outcome = d88::Outcome::kWhole;
  {
    const SystemFaults fault(1, IoError());
    image.HeldSize(&outcome);
    EXPECT_TRUE(fault.Failed());
  }
  EXPECT_EQ(outcome, d88::Outcome::kReadFailed);
  EXPECT_EQ(image.HeldSize(&outcome), static_cast<std::int64_t>(whole.size()));
  EXPECT_EQ(outcome, d88::Outcome::kWhole);

  std::vector<std::uint8_t> data(512);
  {
    const SystemFaults fault(1, IoError());
    EXPECT_EQ(image.ReadSectors(0, 0, 0, 3, 1, data.data(), 256, nullptr, &outcome), 0);
    EXPECT_TRUE(fault.Failed());
  }
  EXPECT_EQ(outcome, d88::Outcome::kReadFailed);
  EXPECT_EQ(image.ReadSectors(0, 0, 0, 3, 1, data.data(), 256, nullptr, &outcome), 256);
  EXPECT_EQ(outcome, d88::Outcome::kWhole);
  // R 3 is the last record: a run of two ends at R 4, which no record has.
  EXPECT_EQ(image.ReadSectors(0, 0, 0, 3, 1, data.data(), 512, nullptr, &outcome), 256);
  EXPECT_EQ(outcome, d88::Outcome::kEnd);

  // The file ends inside the image: the end, not a failure.
  WriteFile(dir / "short.d88", Bytes(whole.begin(), whole.end() - 10));
  ASSERT_TRUE(image.Open((dir / "short.d88").u8string().c_str()));
  ASSERT_TRUE(image.SelectImage(0));
  EXPECT_EQ(image.HeldSize(&outcome), static_cast<std::int64_t>(whole.size()) - 10);
  EXPECT_EQ(outcome, d88::Outcome::kEnd);
}

// Each look-up answers with the outcome of the reads it made: as on a sound file when a call of
// its that fails is no read (an open, an fstat, a seek test), and with a failed read whenever one
// of its reads fails, never as the end of the data. Each call of each look-up fails in turn.
TEST(ReaderFaults, EachLookUpAnswersWithTheOutcomeOfItsReads) {
  TempDir dir;
  const Bytes first = LongFirstRecord().Build();
  // A second image beyond the first fill, so that the look-ups in the first one read again.
  WriteFile(dir / "two.d88", Concat({LongFirstRecord(), LabelOnly(kUserDiskLabel)}));
  // The file ends inside the third record's header.
  WriteFile(dir / "short.d88",
            Bytes(first.begin(), first.end() - static_cast<long>(256 + kRecordHeaderBytes / 2)));
  const std::string two = (dir / "two.d88").u8string();
  const std::string cut = (dir / "short.d88").u8string();
  using d88::Outcome;
  using Call = std::function<void(d88::D88Image&, Outcome*)>;
  // What is done before the look-up, with no failure.
  enum class Before { kNothing, kOpen, kSelect };
  struct LookUp {
    const char* what;
    const std::string* path;
    Call call;
    Before before;
    Outcome clean;  // with no failure
  };
  std::uint8_t data[512] = {};
  // Sector R `r` of slot 0 looked up: read for `bytes`, found, or read as a run of `bytes`.
  const auto read_sector = [&data](int r, int bytes) -> Call {
    return [&data, r, bytes](d88::D88Image& image, Outcome* o) {
      image.ReadSector(0, 0, 0, r, 1, data, bytes, nullptr, nullptr, o);
    };
  };
  const auto find_sector = [](int r) -> Call {
    return [r](d88::D88Image& image, Outcome* o) {
      image.FindSector(0, 0, 0, r, 1, nullptr, nullptr, o);
    };
  };
  const auto read_sectors = [&data](int bytes) -> Call {
    return [&data, bytes](d88::D88Image& image, Outcome* o) {
      image.ReadSectors(0, 0, 0, 3, 1, data, bytes, nullptr, o);
    };
  };
  const Call list = [&data](d88::D88Image& image, Outcome* o) {
    image.ListSectorIds(0, data, 64, o);
  };
  const Call held_size = [](d88::D88Image& image, Outcome* o) { image.HeldSize(o); };
  const LookUp look_ups[] = {
      {"Open", &two, [&two](d88::D88Image& image, Outcome* o) { image.Open(two.c_str(), o); },
       Before::kNothing, Outcome::kWhole},
      {"SelectImage", &two, [](d88::D88Image& image, Outcome* o) { image.SelectImage(0, o); },
       Before::kOpen, Outcome::kWhole},
      {"SelectImage past the last", &two,
       [](d88::D88Image& image, Outcome* o) { EXPECT_FALSE(image.SelectImage(2, o)); },
       Before::kSelect, Outcome::kEnd},
      {"ReadSector", &two, read_sector(3, 256), Before::kSelect, Outcome::kWhole},
      {"ReadSector of a missing sector", &two, read_sector(9, 256), Before::kSelect, Outcome::kEnd},
      {"ReadSector asking more than the sector holds", &two, read_sector(3, 512), Before::kSelect,
       Outcome::kEnd},
      {"FindSector", &two, find_sector(3), Before::kSelect, Outcome::kWhole},
      {"FindSector of the lowest ID", &two, find_sector(1), Before::kSelect, Outcome::kWhole},
      {"FindSector of a missing sector", &two, find_sector(9), Before::kSelect, Outcome::kEnd},
      {"ReadSectors", &two, read_sectors(256), Before::kSelect, Outcome::kWhole},
      {"ReadSectors past the last sector", &two, read_sectors(512), Before::kSelect, Outcome::kEnd},
      {"ListSectorIds", &two, list, Before::kSelect, Outcome::kWhole},
      {"ListSectorIds of a track the file cuts short", &cut, list, Before::kSelect, Outcome::kEnd},
      {"HeldSize", &two, held_size, Before::kSelect, Outcome::kWhole},
      {"HeldSize of an image the file cuts short", &cut, held_size, Before::kSelect, Outcome::kEnd},
  };
  const auto is_read = [](const std::string& name) {
    return name == "pread" || name == "read" || name == "read_file";
  };
  for (const LookUp& look_up : look_ups) {
    SCOPED_TRACE(look_up.what);
    const auto answer = [&look_up](int fail_at, std::vector<SystemCall>* calls) {
      d88::D88Image image;
      if (look_up.before != Before::kNothing) {
        EXPECT_TRUE(image.Open(look_up.path->c_str()));
      }
      if (look_up.before == Before::kSelect) {
        EXPECT_TRUE(image.SelectImage(0));
      }
      // A value that no look-up here answers with: each must say how it ended.
      Outcome outcome = Outcome::kOutOfMemory;
      const SystemFaults faults(fail_at, IoError());
      look_up.call(image, &outcome);
      *calls = faults.Calls();
      return outcome;
    };
    std::vector<SystemCall> calls;
    EXPECT_EQ(answer(0, &calls), look_up.clean);
    const std::vector<SystemCall> clean_calls = calls;
    for (std::size_t n = 1; n <= clean_calls.size(); ++n) {
      SCOPED_TRACE(clean_calls[n - 1].name + " " + std::to_string(n));
      const Outcome outcome = answer(static_cast<int>(n), &calls);
      EXPECT_EQ(outcome, is_read(clean_calls[n - 1].name) ? Outcome::kReadFailed : look_up.clean);
    }
  }
}

}  // namespace
}  // namespace d88test
