// The track index: the differential test of every look-up against the plain walk, and what the
// index shares between walks, reads once and keeps, tested on the index itself.
#include "d88/track_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "d88/d88_image.h"
#include "d88/file_reader.h"
#include "d88_image_fixture.h"
#include "d88_writer.h"
#include "plain_walk.h"
#include "system_faults.h"
#include "test_util.h"

namespace d88test {
namespace {

// Random D88 files whose tracks are full of what makes walks differ: repeated IDs, identical
// and differing copies, counts of 0, counts that end a track early and counts that do not end
// it where they stand, so that walks run on into the tracks after it, data sizes other than
// the data, tracks that start inside other tracks or are shared by slots and images, files cut
// anywhere. Every look-up must answer exactly as the plain walk does, whatever came before it.
class Differential : public D88ImageTest {
 protected:
  std::uint32_t Next() { return static_cast<std::uint32_t>(random_()); }
  int Below(int bound) { return static_cast<int>(Next() % static_cast<std::uint32_t>(bound)); }

  Record RandomRecord() {
    Record record = Sector(Below(2), Below(2), 1 + Below(4), Below(2), {});
    const int size = Below(8) == 0 ? 0 : Below(40);
    for (int i = 0; i < size; ++i) {
      record.data.push_back(static_cast<std::uint8_t>(Below(2)));
    }
    switch (Below(12)) {
      case 0:
        record.sector_count = 0;
        break;
      case 1:
        record.sector_count = static_cast<std::uint16_t>(1 + Below(4));
        break;
      case 2:  // a count no walk of these tracks reaches
        record.sector_count = 0xFFFF;
        break;
      case 3:
        record.data_size = static_cast<std::uint16_t>(Below(60));
        break;
      default:
        break;
    }
    const std::uint8_t statuses[] = {0x00, 0x00, 0x00, 0x10, 0xA0, 0xB0, 0xE0, 0xF0, 0x42};
    record.status = statuses[Below(9)];
    record.deleted_mark = Below(4) == 0 ? 0x10 : 0;
    return record;
  }

  Image RandomImage() {
    Image image;
    for (int slot = 0; slot < 6; ++slot) {
      if (Below(5) == 0) {
        continue;
      }
      std::vector<Record>& track = image.tracks[slot];
      const int records = Below(12);
      for (int i = 0; i < records; ++i) {
        track.push_back(RandomRecord());
      }
    }
    Bytes built = image.Build();
    for (int slot = 0; slot < 8; ++slot) {
      switch (Below(6)) {
        case 0:  // the track of another slot
          image.track_offsets[slot] = image.TrackOffset(Below(6));
          break;
        case 1:  // anywhere in the image, a record boundary or not
          image.track_offsets[slot] =
              static_cast<std::uint32_t>(Below(static_cast<int>(built.size()) + 40));
          break;
        default:
          break;
      }
    }
    if (Below(10) == 0) {
      image.disk_size = static_cast<std::uint32_t>(Below(static_cast<int>(built.size()) + 100));
    }
    return image;
  }

  Bytes RandomFile() {
    std::vector<Image> images;
    const int count = 1 + Below(3);
    images.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
      images.push_back(RandomImage());
    }
    if (Below(8) == 0) {
      images[0].disk_size = 0;  // every image is the first, at the same bytes
    }
    Bytes file = Concat(images);
    if (Below(4) == 0) {
      file.resize(static_cast<std::size_t>(Below(static_cast<int>(file.size()) + 1)));
    }
    return file;
  }

  // The same look-ups on the reader and on the plain walk, in a random order across images.
  void Compare(const Bytes& file) {
    OpenBytes(file);
    PlainWalk reference(file);
    ASSERT_EQ(image_.ImageCount(), reference.ImageCount());
    const int first = Below(3);
    const int last = first + Below(5);
    image_.SetSectorRange(first, last);
    reference.SetSectorRange(first, last);
    for (int step = 0; step < 300; ++step) {
      if (Below(20) == 0 || step == 0) {
        const int index = Below(reference.ImageCount() + 1);
        ASSERT_EQ(image_.SelectImage(index), reference.SelectImage(index));
        if (index < reference.ImageCount()) {
          ASSERT_EQ(image_.HeldSize(), reference.HeldSize());
        }
      }
      const int slot = Below(9) - 1;
      const int c = Below(3);
      const int h = Below(2);
      const int r = Below(6);
      const int n = Below(3);
      switch (Below(4)) {
        case 0: {
          const int maximum = Below(50);
          Bytes got(static_cast<std::size_t>(maximum) + 1, 0xEE);
          d88::SectorHealth health;
          d88::SectorHealth expected_health;
          const Bytes expected = reference.ReadSector(slot, c, h, r, n, maximum, &expected_health);
          const int length = image_.ReadSector(slot, c, h, r, n, got.data(), maximum, &health);
          got.resize(static_cast<std::size_t>(std::max(length, 0)));
          ASSERT_TRUE(SameBytes(expected, got));
          ASSERT_EQ(health.status, expected_health.status);
          ASSERT_EQ(health.deleted_mark, expected_health.deleted_mark);
          ASSERT_EQ(health.differing_copy, expected_health.differing_copy);
          break;
        }
        case 1: {
          const int total = Below(200);
          Bytes got(static_cast<std::size_t>(total) + 1, 0xEE);
          std::vector<d88::SectorReport> reports;
          std::vector<d88::SectorReport> expected_reports;
          const Bytes expected = reference.ReadSectors(slot, c, h, r, n, total, &expected_reports);
          const int length = image_.ReadSectors(slot, c, h, r, n, got.data(), total, &reports);
          got.resize(static_cast<std::size_t>(std::max(length, 0)));
          ASSERT_TRUE(SameBytes(expected, got));
          ASSERT_EQ(reports.size(), expected_reports.size());
          for (std::size_t i = 0; i < reports.size(); ++i) {
            ASSERT_EQ(reports[i].slot, expected_reports[i].slot);
            ASSERT_EQ(reports[i].c, expected_reports[i].c);
            ASSERT_EQ(reports[i].h, expected_reports[i].h);
            ASSERT_EQ(reports[i].r, expected_reports[i].r);
            ASSERT_EQ(reports[i].n, expected_reports[i].n);
            ASSERT_EQ(reports[i].found, expected_reports[i].found);
            ASSERT_EQ(reports[i].data_size, expected_reports[i].data_size);
            ASSERT_EQ(reports[i].whole, expected_reports[i].whole);
            ASSERT_EQ(reports[i].health.status, expected_reports[i].health.status);
            ASSERT_EQ(reports[i].health.deleted_mark, expected_reports[i].health.deleted_mark);
            ASSERT_EQ(reports[i].health.differing_copy, expected_reports[i].health.differing_copy);
          }
          break;
        }
        case 2: {
          const int capacity = Below(60) - 4;
          Bytes ids(static_cast<std::size_t>(std::max(capacity, 0)) + 4, 0xEE);
          const int listed = image_.ListSectorIds(slot, ids.data(), capacity);
          ASSERT_TRUE(std::all_of(ids.begin() + std::max(listed, 0), ids.end(),
                                  [](std::uint8_t byte) { return byte == 0xEE; }));
          ids.resize(static_cast<std::size_t>(std::max(listed, 0)));
          ASSERT_TRUE(SameBytes(reference.ListSectorIds(slot, capacity), ids));
          break;
        }
        default: {
          int size = -1;
          int expected_size = -1;
          d88::SectorHealth health;
          d88::SectorHealth expected_health;
          const bool found = image_.FindSector(slot, c, h, r, n, &size, &health);
          ASSERT_EQ(found,
                    reference.FindSector(slot, c, h, r, n, &expected_size, &expected_health));
          if (found) {
            ASSERT_EQ(size, expected_size);
            ASSERT_EQ(health.status, expected_health.status);
            ASSERT_EQ(health.deleted_mark, expected_health.deleted_mark);
            ASSERT_EQ(health.differing_copy, expected_health.differing_copy);
          }
          break;
        }
      }
    }
  }

  // Makes slots `tracks` to 7 start at records of slots 0 to `tracks` - 1, laid out one after
  // the other from slot 0's, picked at random.
  void StartAtRecords(Image& disk, int tracks) {
    std::vector<std::uint32_t> starts;
    std::uint32_t at = disk.TrackOffset(0);
    for (int slot = 0; slot < tracks; ++slot) {
      for (const Record& record : disk.tracks[slot]) {
        starts.push_back(at);
        at += static_cast<std::uint32_t>(kRecordHeaderBytes + record.data.size());
      }
    }
    for (int slot = tracks; slot < 8; ++slot) {
      disk.track_offsets[slot] =
          starts[static_cast<std::size_t>(Below(static_cast<int>(starts.size())))];
    }
  }

  std::mt19937 random_{20241225};
};

TEST_F(Differential, EveryLookUpAnswersAsThePlainWalk) {
  for (int file = 0; file < 400; ++file) {
    SCOPED_TRACE(file);
    Compare(RandomFile());
    if (HasFatalFailure()) {
      return;
    }
  }
}

// A track longer than the counting sort's threshold, with IDs repeated in every byte position.
TEST_F(Differential, LongTracksAnswerAsThePlainWalk) {
  Image disk;
  for (int slot = 0; slot < 2; ++slot) {
    for (int i = 0; i < 3000; ++i) {
      Record record =
          Sector(Below(3), Below(2), Below(6), Below(3),
                 Bytes(static_cast<std::size_t>(Below(3)), static_cast<std::uint8_t>(Below(2))));
      record.status = static_cast<std::uint8_t>(Below(3) == 0 ? 0xB0 : 0);
      disk.tracks[slot].push_back(record);
    }
  }
  Compare(disk.Build());
}

// Long tracks whose records straddle the reader's buffer, whose counts rarely end a walk, so that
// walks run on from one track into the next, and slots that start inside other tracks at a
// record of theirs, so that walks meet the records of kept walks at other positions.
TEST_F(Differential, WalksThatMeetAnswerAsThePlainWalk) {
  for (int file = 0; file < 4; ++file) {
    SCOPED_TRACE(file);
    Image disk;
    for (int slot = 0; slot < 3; ++slot) {
      for (int i = 0; i < 1500; ++i) {
        Record record = Sector(Below(3), Below(2), Below(6), Below(3),
                               Bytes(static_cast<std::size_t>(Below(4) == 0 ? Below(200) : 0),
                                     static_cast<std::uint8_t>(Below(2))));
        const std::uint16_t counts[] = {1, 2, 0xFFFF, 0xFFFF, 1500, 0};
        record.sector_count = counts[Below(Below(50) == 0 ? 6 : 5)];
        disk.tracks[slot].push_back(record);
      }
    }
    StartAtRecords(disk, 3);
    Compare(disk.Build());
    if (HasFatalFailure()) {
      return;
    }
  }
}

// One chain longer than the index keeps in one piece, through which every walk runs to its
// 65,535th record, with slots that start all along it, so that walks start inside chains, run
// from one into the next, and meet chains read after them; IDs that repeat, mostly with the
// same data.
TEST_F(Differential, WalksAlongALongChainAnswerAsThePlainWalk) {
  Image disk;
  constexpr int kRecords = 3 * static_cast<int>(d88::TrackIndex::kChainRecords) / 2;
  std::vector<Record>& track = disk.tracks[0];
  for (int i = 0; i < kRecords; ++i) {
    Record record = Sector(Below(3), Below(2), Below(6), Below(3),
                           Bytes(static_cast<std::size_t>(Below(8) == 0 ? 1 : 0),
                                 static_cast<std::uint8_t>(Below(16) == 0)));
    const std::uint16_t counts[] = {0xFFFF, 0xFFFF, 0xFFFF, 2, 40000};
    record.sector_count = counts[Below(Below(100) == 0 ? 5 : 3)];
    track.push_back(record);
  }
  StartAtRecords(disk, 1);
  Compare(disk.Build());
}

// Walks that start one after the other along a chain, backwards, so that each runs into the
// chain read before it, and forwards, so that each reads on from the end of the one before.
TEST_F(Differential, StartsInOrderAlongAChainAnswerAsThePlainWalk) {
  for (const bool backwards : {true, false}) {
    SCOPED_TRACE(backwards);
    Image disk;
    std::vector<Record>& track = disk.tracks[0];
    for (int i = 0; i < 2000; ++i) {
      Record record = Sector(0, 0, Below(4), 1, Bytes(1, static_cast<std::uint8_t>(Below(8) == 0)));
      record.sector_count = 0xFFFF;
      track.push_back(record);
    }
    for (int slot = 1; slot < 8; ++slot) {
      const int record = backwards ? 1800 - 250 * slot : 250 * slot;
      disk.track_offsets[slot] =
          disk.TrackOffset(0) + static_cast<std::uint32_t>(record * (kRecordHeaderBytes + 1));
    }
    Compare(disk.Build());
  }
}

std::uint32_t Id(int c, int h, int r, int n) {
  return static_cast<std::uint32_t>(c) | (static_cast<std::uint32_t>(h) << 8) |
         (static_cast<std::uint32_t>(r) << 16) | (static_cast<std::uint32_t>(n) << 24);
}

// The index on a file of its own, looked up as the reader looks it up: Find, then the copies,
// then Settle.
class TrackIndexTest : public ::testing::Test {
 protected:
  void OpenBytes(const Bytes& bytes) {
    index_.Clear();
    WriteFile(path_, bytes);
    ASSERT_TRUE(file_.Open(path_.string().c_str()));
  }
  // The record of (c, h, r, n) in the walk from `start`, or null; with `differs`, whether a later
  // record of the walk is a copy with other data.
  const d88::IndexedRecord* Find(std::int64_t start, int c, int h, int r, int n,
                                 bool* differs = nullptr) {
    met_ = d88::Outcome::kWhole;
    const d88::IndexedRecord* found = index_.Find(start, Id(c, h, r, n), met_);
    if (found != nullptr && differs != nullptr) {
      *differs = index_.DifferingCopy(met_);
    }
    index_.Settle();
    return found;
  }
  // Whether the plain walk finds (c, h, r, n) in `slot` of the file's first image.
  static bool FoundByPlainWalk(const Bytes& file, int slot, int c, int h, int r, int n) {
    PlainWalk reference(file);
    EXPECT_TRUE(reference.SelectImage(0));
    int size = 0;
    d88::SectorHealth health;
    return reference.FindSector(slot, c, h, r, n, &size, &health);
  }

  TempDir dir_;
  std::filesystem::path path_ = dir_ / "disk.d88";
  d88::FileReader file_;
  d88::TrackIndex index_{file_};
  d88::Outcome met_ = d88::Outcome::kWhole;
};

// A track is walked once, however many look-ups it answers, and a walk that starts one record
// later is answered from the same chain, reading only the one header past it that its count
// needs: slot 9's R 16 ends slot 9's walk by its count of 16, and slot 10's first record the
// walk from R 2.
TEST_F(TrackIndexTest, WalksFromOneChainReadEachHeaderOnce) {
  const Image disk = StandardDisk();
  OpenBytes(disk.Build());
  const std::int64_t start = disk.TrackOffset(9);
  for (int r = 1; r <= 16; ++r) {
    const d88::IndexedRecord* found = Find(start, 4, 1, r, 1);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->data_position, start + (std::int64_t{r - 1} * (16 + 256)) + 16);
  }
  EXPECT_EQ(index_.Stats().walks, 1);
  EXPECT_EQ(index_.Stats().records_read, 16);
  ASSERT_NE(Find(start + 16 + 256, 4, 1, 3, 1), nullptr);
  // Slot 10's R 1 is the walk's 16th record, which its count of 16 ends.
  ASSERT_NE(Find(start + 16 + 256, 5, 0, 1, 1), nullptr);
  EXPECT_EQ(Find(start + 16 + 256, 5, 0, 2, 1), nullptr);
  EXPECT_EQ(Find(start + 16 + 256, 4, 1, 1, 1), nullptr);
  EXPECT_EQ(index_.Stats().walks, 2);
  EXPECT_EQ(index_.Stats().records_read, 17);
  // A sector that is not there is answered without a read.
  EXPECT_EQ(Find(start, 4, 1, 17, 1), nullptr);
  EXPECT_EQ(index_.Stats().walks, 2);
  EXPECT_EQ(met_, d88::Outcome::kWhole);
  EXPECT_GT(index_.Stats().bytes, 0U);
  index_.Clear();
  EXPECT_EQ(index_.Stats().bytes, 0U);
  EXPECT_EQ(index_.Stats().walks, 0);
  EXPECT_EQ(index_.Stats().records_read, 0);
  // Nothing found is kept either: there are no copies of it to compare.
  EXPECT_FALSE(index_.DifferingCopy(met_));
}

// A walk that comes to a record of a kept chain goes on in it, judging each record by its count
// at its own position: slot 0's two records, whose counts end nothing, lead into slot 1's, walked
// first, at position 2 instead of 0. Slot 2's records follow slot 1's in the file. `reached` is
// how many records slot 0's walk reaches, `read` how many headers it reads.
TEST_F(TrackIndexTest, AWalkThatComesToAKeptChainGoesOnByItsOwnPosition) {
  struct Case {
    const char* what;
    std::vector<int> counts;       // slot 1's
    std::vector<int> next_counts;  // slot 2's
    int reached;
    int read;
  };
  const Case cases[] = {
      // Slot 1's R2 is at position 3 of the later walk: its count of 4 ends it there.
      {"a count ends the later walk earlier", {4, 4, 4, 4}, {4}, 4, 2},
      // The count of 4 that ends the kept walk at slot 1's last record ends nothing at position
      // 5: the later walk reads on into slot 2, whose second record, at position 7, ends it.
      {"the later walk goes on past the kept one", {9, 9, 9, 4}, {8, 8, 8}, 8, 4},
      {"a count of 0 after the kept walk ends both", {9, 9, 9, 9}, {0, 8}, 6, 2},
      {"the file's end after the kept walk ends both", {9, 9, 9, 9}, {}, 6, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int end = 0;
    const Image disk = CountedTracks({{9, 9}, c.counts, c.next_counts}, 32, end);
    const Bytes file = disk.Build();
    OpenBytes(file);
    ASSERT_NE(Find(disk.TrackOffset(1), 0, 0, 3, 1), nullptr);
    const std::int64_t first_walk = index_.Stats().records_read;
    for (int wanted = 1; wanted < end; ++wanted) {
      SCOPED_TRACE(wanted);
      const bool found = Find(disk.TrackOffset(0), 0, 0, wanted, 1) != nullptr;
      EXPECT_EQ(found, wanted <= c.reached);
      EXPECT_EQ(found, FoundByPlainWalk(file, 0, 0, 0, wanted, 1));
    }
    EXPECT_EQ(index_.Stats().walks, 2);
    EXPECT_EQ(index_.Stats().records_read - first_walk, c.read);
  }
}

// A walk judges copies by what it reaches itself, in the chains of other walks too. Slot 0's two
// records, whose counts end nothing, lead into slot 1's, walked and judged first, at position 2
// instead of 0; R 1 stands twice, with other data, and slot 2's record follows slot 1's in the
// file.
TEST_F(TrackIndexTest, CopiesAreJudgedByTheWalkThatReachesThem) {
  struct Case {
    const char* what;
    std::vector<Record> track;       // slot 1's
    std::vector<Record> next_track;  // slot 2's
    bool slot_1_differs;
    bool slot_0_differs;
  };
  const auto counted = [](int r, int data, int count) {
    Record record = Sector(0, 0, r, 1, Filled(16, static_cast<std::uint8_t>(data)));
    record.sector_count = static_cast<std::uint16_t>(count);
    return record;
  };
  const Case cases[] = {
      // R 2, at position 3 of the later walk, ends it before the copy that slot 1's walk reaches.
      {"a copy past the later walk's end",
       {counted(1, 1, 9), counted(2, 0, 4), counted(1, 2, 3)},
       {},
       true,
       false},
      // R 2 ends slot 1's walk at position 1 and not the later one, which reaches slot 2's copy.
      {"a copy past the kept walk's end",
       {counted(1, 1, 9), counted(2, 0, 2)},
       {counted(1, 2, 9)},
       false,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Image disk;
    disk.tracks[0] = {counted(10, 0, 0xFFFF), counted(11, 0, 0xFFFF)};
    disk.tracks[1] = c.track;
    if (!c.next_track.empty()) {
      disk.tracks[2] = c.next_track;
    }
    const Bytes file = disk.Build();
    OpenBytes(file);
    for (const auto& [slot, differs] : {std::pair{1, c.slot_1_differs}, {0, c.slot_0_differs}}) {
      SCOPED_TRACE(slot);
      bool differing = !differs;
      ASSERT_NE(Find(disk.TrackOffset(slot), 0, 0, 1, 1, &differing), nullptr);
      EXPECT_EQ(differing, differs);
      PlainWalk reference(file);
      ASSERT_TRUE(reference.SelectImage(0));
      int size = 0;
      d88::SectorHealth expected;
      ASSERT_TRUE(reference.FindSector(slot, 0, 0, 1, 1, &size, &expected));
      EXPECT_EQ(expected.differing_copy, differs);
    }
    EXPECT_EQ(index_.Stats().walks, 2);
  }
}

// A walk that runs into a chain that runs into a third goes on past the end of the second where
// that one's walk ended by a count at its own position. Slot 1 (R 3 to 6) is walked first, slot 0
// (R 1, 2) next, which runs into R 3 and ends at R 4 by its count at position 3; slot 3 starts at
// R 2, goes on to R 4, where position 2 ends nothing, then R 5 and 6, and reads R 7 of slot 2,
// whose count ends it at position 5.
TEST_F(TrackIndexTest, AWalkGoesOnPastTheEndOfAChainThatEndedByItsPosition) {
  int end = 0;
  constexpr std::size_t kData = 16;
  Image disk = CountedTracks({{0xFFFF, 0xFFFF}, {9, 4, 9, 4}, {6}}, kData, end);
  const std::uint32_t second = disk.TrackOffset(0) + kRecordHeaderBytes + kData;
  disk.track_offsets[3] = second;
  const Bytes file = disk.Build();
  OpenBytes(file);
  ASSERT_NE(Find(disk.TrackOffset(1), 0, 0, 3, 1), nullptr);
  ASSERT_NE(Find(disk.TrackOffset(0), 0, 0, 1, 1), nullptr);
  ASSERT_EQ(Find(disk.TrackOffset(0), 0, 0, 5, 1), nullptr);
  for (int r = 1; r < end; ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(Find(second, 0, 0, r, 1) != nullptr, r >= 2);
    EXPECT_EQ(FoundByPlainWalk(file, 3, 0, 0, r, 1), r >= 2);
  }
  EXPECT_EQ(index_.Stats().walks, 3);
  EXPECT_EQ(index_.Stats().records_read, 7);
}

// One chain of three times what a chain holds, every walk along it running to its 65,535th
// record, from starts 1,000 records apart in order and in reverse: every header is read once,
// and the memory stays within what the index keeps, the chains the walk runs through, and their
// scratch. Each walk ends at its 65,535th record: the record after it is not found.
TEST_F(TrackIndexTest, WalksAlongALongChainReadEachHeaderOnce) {
  constexpr int kRecords = 3 * static_cast<int>(d88::TrackIndex::kChainRecords);
  constexpr int kApart = 1000;
  Image disk;
  std::vector<Record>& track = disk.tracks[0];
  for (int i = 0; i < kRecords; ++i) {
    Record record = Sector(i & 0xFF, (i >> 8) & 0xFF, (i >> 16) & 0xFF, 0, {});
    record.sector_count = 0xFFFF;
    track.push_back(record);
  }
  OpenBytes(disk.Build());
  // A record, its ID and its keys, and the chains' scratch, at most twice over for the growth of
  // the vectors.
  constexpr std::size_t kPerRecord = sizeof(d88::IndexedRecord) + 2 * sizeof(std::uint64_t);
  constexpr std::size_t kMost = 2 * (d88::TrackIndex::kKeptRecords + 65535) * kPerRecord;
  const auto start = [&disk](int record) {
    return static_cast<std::int64_t>(disk.TrackOffset(0)) + (std::int64_t{record} * 16);
  };
  for (const bool backwards : {false, true}) {
    SCOPED_TRACE(backwards);
    index_.Clear();
    for (int k = 0; k * kApart < kRecords; ++k) {
      const int first = backwards ? kRecords - 1 - k * kApart : k * kApart;
      SCOPED_TRACE(first);
      const int last = std::min(kRecords - 1, first + 65534);
      ASSERT_NE(Find(start(first), first & 0xFF, (first >> 8) & 0xFF, first >> 16, 0), nullptr);
      ASSERT_NE(Find(start(first), last & 0xFF, (last >> 8) & 0xFF, last >> 16, 0), nullptr);
      if (last + 1 < kRecords) {
        const int past = last + 1;
        EXPECT_EQ(Find(start(first), past & 0xFF, (past >> 8) & 0xFF, past >> 16, 0), nullptr);
      }
      EXPECT_LE(index_.Stats().bytes, kMost);
    }
    EXPECT_EQ(met_, d88::Outcome::kWhole);
    EXPECT_LE(index_.Stats().records_read, kRecords);
  }
}

// The index holds no more than it keeps, whatever the file holds: tracks of 65,535 records, the
// most a walk takes, looked up one after the other, hold at most what the index keeps and one
// walk more; a track looked up again after the others is walked again. Each track ends with a
// sector of the most data and a copy of it with other data, so that the comparison's memory is
// there too.
TEST_F(TrackIndexTest, TheMemoryHeldStaysWithinItsBound) {
  constexpr int kTracks = 5;
  constexpr int kRecords = 65535;
  constexpr std::size_t kData = 65535;
  Image disk;
  for (int slot = 0; slot < kTracks; ++slot) {
    std::vector<Record>& track = disk.tracks[slot];
    for (int i = 0; i < kRecords - 2; ++i) {
      track.push_back(Sector(slot, 0, i & 0xFF, (i >> 8) & 0xFF, {}));
    }
    track.push_back(Sector(slot, 1, 0, 0, Filled(kData, static_cast<std::uint8_t>(slot))));
    track.push_back(Sector(slot, 1, 0, 0, Filled(kData, 0xFF)));
  }
  OpenBytes(disk.Build());
  constexpr std::size_t kPerRecord = sizeof(d88::IndexedRecord) + 2 * sizeof(std::uint64_t);
  // What a walk of a whole track holds, and the comparison's two sectors.
  constexpr std::size_t kWalk = kRecords * kPerRecord + 2 * kData;
  constexpr std::size_t kMost = 2 * ((d88::TrackIndex::kKeptRecords * kPerRecord) + kWalk);
  for (int slot = 0; slot < kTracks; ++slot) {
    SCOPED_TRACE(slot);
    bool differs = false;
    const d88::IndexedRecord* found = Find(disk.TrackOffset(slot), slot, 1, 0, 0, &differs);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->data_size, kData);
    EXPECT_TRUE(differs);
    EXPECT_GE(index_.Stats().bytes, kWalk);
    EXPECT_LE(index_.Stats().bytes, kMost);
  }
  EXPECT_EQ(index_.Stats().walks, kTracks);
  EXPECT_EQ(index_.Stats().records_read, std::int64_t{kTracks} * kRecords);
  ASSERT_NE(Find(disk.TrackOffset(0), 0, 0, 1, 0), nullptr);
  EXPECT_EQ(index_.Stats().walks, kTracks + 1);
  EXPECT_EQ(index_.Stats().records_read, std::int64_t{kTracks + 1} * kRecords);
  index_.Clear();
  EXPECT_EQ(index_.Stats().bytes, 0U);
}

// The chains kept are the ones used last: a chain looked up again is kept over one that was not.
TEST_F(TrackIndexTest, TheChainsUsedLastAreKept) {
  const Image disk = StandardDisk();
  OpenBytes(disk.Build());
  constexpr int kKept = static_cast<int>(d88::TrackIndex::kChains);
  const auto look_up = [&](int slot) {
    ASSERT_NE(Find(disk.TrackOffset(slot), slot >> 1, slot & 1, 1, 1), nullptr);
  };
  for (int slot = 0; slot < kKept; ++slot) {
    look_up(slot);
  }
  look_up(0);      // now the most recent
  look_up(kKept);  // pushes out slot 1, the one used longest ago
  EXPECT_EQ(index_.Stats().walks, kKept + 1);
  look_up(0);
  for (int slot = 2; slot <= kKept; ++slot) {
    look_up(slot);
  }
  EXPECT_EQ(index_.Stats().walks, kKept + 1);
  look_up(1);
  EXPECT_EQ(index_.Stats().walks, kKept + 2);
}

// Copies of one sector all along a chain, each with the data of the one before but the last:
// looked up from each copy in turn, every walk reaching the last, each copy's data is compared
// with the next copy's once in all, not once for every walk that reaches them. The walk from
// the last copy but one has the differing copy; the walk from the last has none.
TEST_F(TrackIndexTest, EachCopyIsComparedOnceForAllWalks) {
  constexpr int kCopies = 200;
  Image disk;
  std::vector<Record>& track = disk.tracks[0];
  for (int i = 0; i < kCopies; ++i) {
    Record record = Sector(0, 0, 1, 1, Filled(32, i + 1 == kCopies ? 2 : 1));
    record.sector_count = 0xFFFF;
    track.push_back(record);
  }
  OpenBytes(disk.Build());
  const std::int64_t first = disk.TrackOffset(0);
  const auto copy = [first](int i) { return first + (std::int64_t{i} * (16 + 32)); };
  for (int i = 0; i < kCopies; ++i) {
    SCOPED_TRACE(i);
    bool differs = false;
    ASSERT_NE(Find(copy(i), 0, 0, 1, 1, &differs), nullptr);
    EXPECT_EQ(differs, i + 1 < kCopies);
  }
  EXPECT_LE(index_.Stats().copy_checks, kCopies);
  // Looked up again, from the last copy back, nothing new is compared.
  const std::int64_t compared = index_.Stats().copy_checks;
  for (int i = kCopies - 1; i >= 0; --i) {
    bool differs = false;
    ASSERT_NE(Find(copy(i), 0, 0, 1, 1, &differs), nullptr);
    EXPECT_EQ(differs, i + 1 < kCopies);
  }
  EXPECT_EQ(index_.Stats().copy_checks, compared);
  // A look-up that finds nothing has no copies, whatever the one before it found.
  bool differs = false;
  ASSERT_NE(Find(copy(0), 0, 0, 1, 1, &differs), nullptr);
  ASSERT_TRUE(differs);
  d88::Outcome met = d88::Outcome::kWhole;
  ASSERT_EQ(index_.Find(copy(0), Id(0, 0, 2, 1), met), nullptr);
  EXPECT_FALSE(index_.DifferingCopy(met));
  // What the comparisons learnt is let go with the rest.
  index_.Clear();
  EXPECT_EQ(index_.Stats().bytes, 0U);
}

// A comparison that a failed read of the copy cuts short claims nothing and teaches nothing: once
// the file reads again, the copies compare as they are. The copy lies beyond the reader's buffer,
// with data too large to be kept aside (8,000 bytes) or not (100).
TEST_F(TrackIndexTest, ACopyThatCannotBeReadTeachesNothing) {
  for (const std::size_t size : {std::size_t{8000}, std::size_t{100}}) {
    SCOPED_TRACE(size);
    Image disk;
    disk.tracks[0] = {Sector(0, 0, 1, 1, Filled(size, 1)), Sector(0, 0, 2, 1, Filled(65500, 2)),
                      Sector(0, 0, 1, 1, Filled(size, 1))};
    OpenBytes(disk.Build());
    const std::int64_t start = disk.TrackOffset(0);
    // Three headers, the first record's data and the second's before the copy's data.
    const std::int64_t before = (std::int64_t{3} * 16) + 65500 + static_cast<std::int64_t>(size);
    const std::int64_t copy_at = start + before;
    d88::Outcome met = d88::Outcome::kWhole;
    ASSERT_NE(index_.Find(start, Id(0, 0, 1, 1), met), nullptr);
    {
      SystemFaults faults(0, IoError());
      faults.MakeUnreadable(copy_at, copy_at + static_cast<std::int64_t>(size));
      EXPECT_FALSE(index_.DifferingCopy(met));
      EXPECT_EQ(met, d88::Outcome::kReadFailed);
    }
    met = d88::Outcome::kWhole;
    ASSERT_NE(index_.Find(start, Id(0, 0, 1, 1), met), nullptr);
    EXPECT_FALSE(index_.DifferingCopy(met));
    EXPECT_EQ(met, d88::Outcome::kWhole);
  }
}

// The chains kept hold as many records as the index keeps, and not one more: two tracks that
// each fill a chain are both kept, and a third one lets the one used longest ago go.
TEST_F(TrackIndexTest, TheRecordsKeptReachTheirBound) {
  constexpr int kRecords = static_cast<int>(d88::TrackIndex::kChainRecords);
  static_assert(2 * d88::TrackIndex::kChainRecords == d88::TrackIndex::kKeptRecords,
                "two full chains are all that is kept");
  Image disk;
  for (int slot = 0; slot < 3; ++slot) {
    for (int i = 0; i < kRecords; ++i) {
      disk.tracks[slot].push_back(Sector(slot, 0, i & 0xFF, i >> 8, {}));
    }
  }
  OpenBytes(disk.Build());
  const auto look_up = [&](int slot) {
    ASSERT_NE(Find(disk.TrackOffset(slot), slot, 0, 1, 0), nullptr);
  };
  look_up(0);
  look_up(1);
  look_up(0);
  EXPECT_EQ(index_.Stats().walks, 2);
  look_up(2);  // lets slot 1's go
  look_up(0);
  EXPECT_EQ(index_.Stats().walks, 3);
  look_up(1);
  EXPECT_EQ(index_.Stats().walks, 4);
}

// The memory counted is all that the index and its scratch hold, each part where it is most of
// the whole: at least the sizes of what must be kept, and at most twice them.
TEST_F(TrackIndexTest, TheMemoryCountedIsAllThatIsHeld) {
  constexpr std::size_t kRecord = sizeof(d88::IndexedRecord) + 2 * sizeof(std::uint64_t);
  constexpr std::size_t kData = 65535;
  constexpr int kShort = 256;
  Image single;  // sectors with no copy, one of the most data, which nothing is compared with
  single.tracks[0] = {Sector(0, 0, 1, 1, Filled(kData, 1))};
  for (int i = 1; i < kShort; ++i) {
    single.tracks[0].push_back(Sector(0, 1, i, 1, {}));
  }
  Image copies;  // two copies of the most data, compared in full
  copies.tracks[0] = {Sector(0, 0, 1, 1, Filled(kData, 1)), Sector(0, 0, 1, 1, Filled(kData, 2))};
  constexpr int kLong = 4096;
  Image long_track;  // sorted with a space of its own for the keys
  for (int i = 0; i < kLong; ++i) {
    long_track.tracks[0].push_back(Sector(i & 0xFF, i >> 8, 1, 1, {}));
  }
  struct Case {
    const char* what;
    const Image& disk;
    std::size_t least;
  };
  const Case cases[] = {
      {"sectors with no copy", single, kShort * kRecord},
      {"the comparison of two copies", copies, (2 * kRecord) + (2 * kData)},
      {"the sort of a long track", long_track, kLong * (kRecord + sizeof(std::uint64_t))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OpenBytes(c.disk.Build());
    bool differs = false;
    ASSERT_NE(Find(c.disk.TrackOffset(0), 0, 0, 1, 1, &differs), nullptr);
    EXPECT_GE(index_.Stats().bytes, c.least);
    EXPECT_LE(index_.Stats().bytes, 2 * c.least);
  }
}

// A walk that leaps over the whole of one chain still meets the next: slot 0's first record
// leaps over slot 1's track, walked first, to slot 2's record, which leads into slot 3's track,
// walked second, and the walk reads its own two headers only.
TEST_F(TrackIndexTest, AWalkThatPassesAChainMeetsTheNext) {
  Image disk;
  Record leap = Sector(0, 0, 1, 1, {});
  leap.sector_count = 0xFFFF;
  leap.data_size = 2 * (16 + 8);  // over slot 1's two records
  Record on = Sector(0, 0, 2, 1, {});
  on.sector_count = 0xFFFF;
  disk.tracks[0] = {leap};
  disk.tracks[1] = {Sector(1, 0, 1, 1, Filled(8, 1)), Sector(1, 0, 2, 1, Filled(8, 2))};
  disk.tracks[2] = {on};
  disk.tracks[3] = {Sector(3, 0, 1, 1, {}), Sector(3, 0, 2, 1, {})};
  OpenBytes(disk.Build());
  ASSERT_NE(Find(disk.TrackOffset(1), 1, 0, 2, 1), nullptr);
  ASSERT_NE(Find(disk.TrackOffset(3), 3, 0, 2, 1), nullptr);
  const std::int64_t read = index_.Stats().records_read;
  EXPECT_EQ(read, 4);
  ASSERT_NE(Find(disk.TrackOffset(0), 3, 0, 2, 1), nullptr);
  EXPECT_EQ(Find(disk.TrackOffset(0), 1, 0, 1, 1), nullptr);
  EXPECT_EQ(index_.Stats().records_read - read, 2);
}

// Chains that are let go are made again from nothing where they are needed again: slot 0's
// long track is walked from three starts, so that its second chain is read on in steps, then
// slot 1's pushes it out, and a walk from slot 0 again reads it afresh, finding what it reaches.
TEST_F(TrackIndexTest, AChainLetGoIsMadeAgainFromNothing) {
  constexpr int kRecords = 3 * static_cast<int>(d88::TrackIndex::kChainRecords);
  Image disk;
  for (int slot = 0; slot < 2; ++slot) {
    for (int i = 0; i < kRecords; ++i) {
      Record record = Sector(i & 0xFF, (i >> 8) & 0xFF, slot, 0, {});
      record.sector_count = 0xFFFF;
      disk.tracks[slot].push_back(record);
    }
  }
  OpenBytes(disk.Build());
  const auto find = [&](int slot, int from, int record) {
    const std::int64_t start = disk.TrackOffset(slot) + (std::int64_t{from} * 16);
    return Find(start, record & 0xFF, (record >> 8) & 0xFF, slot, 0) != nullptr;
  };
  for (const int from : {0, 100, 200}) {
    EXPECT_TRUE(find(0, from, from + 65534));
  }
  EXPECT_TRUE(find(1, 0, 65534));
  const std::int64_t read = index_.Stats().records_read;
  EXPECT_TRUE(find(0, 300, 300));
  EXPECT_TRUE(find(0, 300, 300 + 65534));
  EXPECT_FALSE(find(0, 300, 299));
  EXPECT_FALSE(find(0, 300, 300 + 65535));
  EXPECT_EQ(index_.Stats().records_read - read, 65535);
}

// Copies with no data are the same without a read, as the reader reads nothing for them: the
// copy lies beyond the reader's buffer, where a read would be a call of the system's.
TEST_F(TrackIndexTest, CopiesWithNoDataAreComparedWithoutARead) {
  Image disk;
  disk.tracks[0] = {Sector(0, 0, 1, 1, {}), Sector(0, 0, 2, 1, Filled(65000, 2)),
                    Sector(0, 0, 1, 1, {})};
  OpenBytes(disk.Build());
  d88::Outcome met = d88::Outcome::kWhole;
  ASSERT_NE(index_.Find(disk.TrackOffset(0), Id(0, 0, 1, 1), met), nullptr);
  const SystemFaults faults(0, 0);
  EXPECT_FALSE(index_.DifferingCopy(met));
  EXPECT_TRUE(faults.Calls().empty());
  EXPECT_EQ(index_.Stats().copy_checks, 1);
  EXPECT_EQ(met, d88::Outcome::kWhole);
}

}  // namespace
}  // namespace d88test
