// D88Image against images made by the test writer: images, tracks, look-ups and their limits.
#include "d88/d88_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "d88_image_fixture.h"
#include "d88_writer.h"
#include "extract/catalogue.h"
#include "plain_walk.h"
#include "system_faults.h"
#include "test_util.h"

namespace d88test {
namespace {

TEST(LittleEndian, AssemblesLowByteFirst) {
  const std::uint8_t bytes[] = {0x34, 0x12, 0xFE, 0xCA};
  EXPECT_EQ(d88::Le16(bytes), 0x1234);
  EXPECT_EQ(d88::Le32(bytes), 0xCAFE1234U);
}

TEST_F(D88ImageTest, OpenFailsOnlyForAFileThatCannotBeOpened) {
  // Each outcome starts as one that no call here may answer with, so that each must say its own:
  // a file that is not there is no failed read, nor memory run out.
  d88::Outcome outcome = d88::Outcome::kOutOfMemory;
  EXPECT_FALSE(image_.Open((dir_ / "missing.d88").string().c_str(), &outcome));
  EXPECT_EQ(outcome, d88::Outcome::kWhole);
  EXPECT_EQ(image_.ImageCount(), 0);
  outcome = d88::Outcome::kOutOfMemory;
  EXPECT_FALSE(image_.SelectImage(0, &outcome));
  EXPECT_EQ(outcome, d88::Outcome::kEnd);
  OpenBytes({});
  EXPECT_EQ(image_.ImageCount(), 0);
  outcome = d88::Outcome::kOutOfMemory;
  EXPECT_TRUE(image_.Open(nullptr, &outcome));
  EXPECT_EQ(outcome, d88::Outcome::kWhole);
  EXPECT_FALSE(image_.SelectImage(0));
}

// The walk counts whole headers along the chain of disk sizes.
TEST_F(D88ImageTest, CountsImagesAlongTheChain) {
  Image one;
  one.tracks[0] = {Sector(0, 0, 1, 1, Filled(256, 1))};
  const Bytes image = one.Build();
  Image zero_size = one;
  zero_size.disk_size = 0;

  struct Case {
    const char* what;
    Bytes file;
    int count;
  };
  std::vector<Case> cases;
  cases.push_back({"one byte short of a header", Bytes(kHeaderBytes - 1), 0});
  cases.push_back({"a bare header", Image{}.Build(), 1});
  cases.push_back({"one image", image, 1});
  Bytes two = image;
  Append(two, image);
  cases.push_back({"two images", two, 2});
  Bytes cut = image;
  Append(cut, Bytes(kHeaderBytes - 1));
  cases.push_back({"second header cut short", cut, 1});
  cases.push_back({"disk size 0 repeats itself", zero_size.Build(), 64});
  Bytes many;
  for (int i = 0; i < 70; ++i) {
    Append(many, image);
  }
  cases.push_back({"70 images", many, 64});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OpenBytes(c.file);
    EXPECT_EQ(image_.ImageCount(), c.count);
  }
}

TEST_F(D88ImageTest, SelectImageReadsTheHeaderOfThatImage) {
  Image first;
  first.name = "FIRST";
  first.media_type = 0x10;
  first.tracks[0] = {Sector(0, 0, 1, 1, Filled(256, 0x11))};
  Image second;
  second.name = "SIXTEEN CHARS!!!";  // fills the field: no NUL in the file
  second.media_type = 0x20;
  second.tracks[3] = {Sector(1, 1, 1, 1, Filled(256, 0x22))};
  Bytes file = first.Build();
  const std::size_t second_start = file.size();
  Append(file, second.Build());
  file[second_start + 0x10] = 'X';  // the byte after the name field is not part of the name
  OpenBytes(file);
  ASSERT_EQ(image_.ImageCount(), 2);

  ASSERT_TRUE(image_.SelectImage(1));
  EXPECT_EQ(std::string(image_.Name()), "SIXTEEN CHARS!!!");
  EXPECT_EQ(image_.Name()[16], '\0');
  EXPECT_EQ(image_.MediaType(), 0x20);
  EXPECT_TRUE(SameBytes(Filled(256, 0x22), Read(3, 1, 1, 1, 1, 256)));
  EXPECT_TRUE(Read(0, 0, 0, 1, 1, 256).empty());

  ASSERT_TRUE(image_.SelectImage(0));
  EXPECT_EQ(std::string(image_.Name()), "FIRST");
  EXPECT_EQ(image_.MediaType(), 0x10);
  EXPECT_TRUE(SameBytes(Filled(256, 0x11), Read(0, 0, 0, 1, 1, 256)));
}

TEST_F(D88ImageTest, FailedSelectImageLeavesNoImageCurrent) {
  Image disk;
  disk.name = "DISK";
  disk.media_type = 0x20;
  disk.tracks[0] = {Sector(0, 0, 1, 1, Filled(256, 1))};
  OpenImage(disk);
  for (int index : {1, -1}) {
    SCOPED_TRACE(index);
    ASSERT_TRUE(image_.SelectImage(0));
    EXPECT_FALSE(image_.SelectImage(index));
    EXPECT_EQ(image_.MediaType(), -1);
    EXPECT_STREQ(image_.Name(), "");
    EXPECT_TRUE(Read(0, 0, 0, 1, 1, 256).empty());
    std::uint8_t ids[16];
    EXPECT_EQ(image_.ListSectorIds(0, ids, sizeof ids), 0);
  }
}

// Only the images the walk counted can be selected, the 64th the last of them.
TEST_F(D88ImageTest, OnlyCountedImagesCanBeSelected) {
  Image header_only;
  std::vector<Image> images(65, header_only);
  OpenBytes(Concat(images));
  ASSERT_EQ(image_.ImageCount(), d88::kMaxImages);
  EXPECT_TRUE(image_.SelectImage(d88::kMaxImages - 1));
  EXPECT_FALSE(image_.SelectImage(d88::kMaxImages));
}

// A file that shrinks after it was opened: the image whose header is gone is not selected.
TEST_F(D88ImageTest, AnImageWhoseHeaderIsGoneIsNotSelected) {
  Image big;
  big.tracks[0] = {Sector(0, 0, 1, 1, Filled(60000, 1)), Sector(0, 0, 2, 1, Filled(60000, 2))};
  const Bytes first = big.Build();
  Image second;
  second.name = "SECOND";
  OpenBytes(Concat({big, second}));
  ASSERT_EQ(image_.ImageCount(), 2);
  ASSERT_TRUE(image_.SelectImage(0));  // the buffer now holds the file's start, not its end
  std::filesystem::resize_file(path_, first.size() + 100);
  EXPECT_FALSE(image_.SelectImage(1));
  EXPECT_STREQ(image_.Name(), "");
}

// What a reader shows before any file was opened, and the sector range it starts with.
TEST(D88ImageDefaults, ANewReader) {
  d88::D88Image reader;
  EXPECT_EQ(reader.ImageCount(), 0);
  EXPECT_EQ(reader.MediaType(), -1);
  EXPECT_STREQ(reader.Name(), "");
  EXPECT_EQ(reader.DiskSize(), 0U);
  EXPECT_EQ(reader.HeldSize(), 0);
  std::uint8_t byte = 0;
  d88::Outcome outcome = d88::Outcome::kWhole;
  EXPECT_EQ(reader.ReadSector(0, 0, 0, 1, 1, &byte, 1, nullptr, nullptr, &outcome), 0);
  EXPECT_EQ(outcome, d88::Outcome::kEnd);  // nothing there, and nothing failed

  TempDir dir;
  WriteFile(dir / "disk.d88", StandardDisk().Build());
  ASSERT_TRUE(reader.Open((dir / "disk.d88").string().c_str()));
  ASSERT_TRUE(reader.SelectImage(0));
  // Sectors 1 to 16 until SetSectorRange says otherwise: after R 16 the run goes on at R 1 of
  // the next slot.
  Bytes got(512);
  ASSERT_EQ(reader.ReadSectors(4, 2, 0, 16, 1, got.data(), 512), 512);
  Bytes expected = SectorPattern(4, 16);
  Append(expected, SectorPattern(5, 1));
  EXPECT_TRUE(SameBytes(expected, got));
}

// A name of 16 characters is followed by a NUL of the reader's own, whatever the memory it was
// made in held before.
TEST(D88ImageName, AFullNameEndsWithANul) {
  TempDir dir;
  Image disk;
  disk.name = "SIXTEEN CHARS!!!";
  WriteFile(dir / "disk.d88", disk.Build());
  alignas(d88::D88Image) unsigned char memory[sizeof(d88::D88Image)];
  std::memset(memory, 0xFF, sizeof memory);
  auto* reader = new (memory) d88::D88Image;
  ASSERT_TRUE(reader->Open((dir / "disk.d88").string().c_str()));
  ASSERT_TRUE(reader->SelectImage(0));
  EXPECT_EQ(std::strlen(reader->Name()), 16U);
  reader->~D88Image();
}

TEST_F(D88ImageTest, NameStopsAtTheFirstNul) {
  Bytes file = Image{}.Build();
  std::memcpy(file.data(), "AB\0CDEFGHIJKLMNO", 16);
  OpenBytes(file);
  ASSERT_TRUE(image_.SelectImage(0));
  EXPECT_EQ(std::string(image_.Name(), 17), std::string("AB") + std::string(15, '\0'));
}

// Each entry of the track table as the header holds it, one beyond the disk size included, and 0
// for a slot out of the table.
TEST_F(D88ImageTest, TrackOffsetIsTheEntryAsTheHeaderHoldsIt) {
  Image disk;
  disk.tracks[0] = {Sector(0, 0, 1, 1, Filled(16, 1))};
  disk.track_offsets[1] = 0xFFFFFFFF;
  disk.track_offsets[163] = 0x12345678;
  OpenImage(disk);
  EXPECT_EQ(image_.TrackOffset(0), disk.TrackOffset(0));
  EXPECT_EQ(image_.TrackOffset(1), 0xFFFFFFFFU);
  EXPECT_EQ(image_.TrackOffset(2), 0U);
  EXPECT_EQ(image_.TrackOffset(163), 0x12345678U);
  for (const int slot : {-1, 164, 1000}) {
    SCOPED_TRACE(slot);
    EXPECT_EQ(image_.TrackOffset(slot), 0U);
  }
}

// A track offset equal to the disk size still names a track; one past it is empty.
TEST_F(D88ImageTest, TrackOffsetBeyondTheDiskSizeIsEmpty) {
  Image disk;
  disk.tracks[5] = {Sector(2, 1, 1, 1, Filled(256, 0x55))};
  const std::uint32_t offset = disk.TrackOffset(5);
  struct Case {
    std::uint32_t disk_size;
    bool found;
  };
  for (const Case& c : {Case{offset, true}, Case{offset - 1, false}}) {
    SCOPED_TRACE(c.disk_size);
    disk.disk_size = c.disk_size;
    OpenImage(disk);
    EXPECT_EQ(Read(5, 2, 1, 1, 1, 256).size(), c.found ? 256U : 0U);
  }
}

TEST_F(D88ImageTest, ReadSectorMatchesAllFourIdBytes) {
  Image disk;
  disk.tracks[9] = {
      Sector(4, 1, 3, 2, Filled(256, 0xA0)),  // N says 512, data is 256
      Sector(7, 0, 3, 1, Filled(100, 0xB0)),  // C and H off the slot's geometry
      Sector(4, 1, 3, 1, Filled(256, 0xC0)),
      Sector(4, 1, 3, 1, Filled(256, 0xD0)),  // a duplicate: never seen
  };
  OpenImage(disk);
  EXPECT_TRUE(SameBytes(Filled(256, 0xA0), Read(9, 4, 1, 3, 2, 512)));
  EXPECT_TRUE(SameBytes(Filled(100, 0xB0), Read(9, 7, 0, 3, 1, 256)));
  EXPECT_TRUE(SameBytes(Filled(256, 0xC0), Read(9, 4, 1, 3, 1, 256)));
  EXPECT_TRUE(Read(9, 4, 1, 3, 3, 256).empty());  // N differs
  EXPECT_TRUE(Read(9, 4, 0, 3, 1, 256).empty());  // H differs
  EXPECT_TRUE(Read(9, 4, 1, 4, 1, 256).empty());  // no such R
  EXPECT_TRUE(Read(9, 4 + 256, 1, 3, 1, 256).empty());
  EXPECT_TRUE(Read(8, 4, 1, 3, 1, 256).empty());  // empty slot
  // The record's data-size field, not the bytes copied; -1 where no record has the ID.
  int size = 0;
  std::uint8_t byte = 0;
  EXPECT_EQ(image_.ReadSector(9, 4, 1, 3, 2, &byte, 1, nullptr, &size), 1);
  EXPECT_EQ(size, 256);
  EXPECT_EQ(image_.ReadSector(9, 4, 1, 3, 3, &byte, 1, nullptr, &size), 0);
  EXPECT_EQ(size, -1);
}

TEST_F(D88ImageTest, ReadSectorCopiesAtMostTheMaximum) {
  Image disk;
  disk.tracks[0] = {Sector(0, 0, 1, 1, SectorPattern(0, 1))};
  OpenImage(disk);
  const Bytes data = SectorPattern(0, 1);
  EXPECT_TRUE(SameBytes(Bytes(data.begin(), data.begin() + 16), Read(0, 0, 0, 1, 1, 16)));
  EXPECT_TRUE(SameBytes(Bytes(data.begin(), data.begin() + 1), Read(0, 0, 0, 1, 1, 1)));
  EXPECT_TRUE(SameBytes(data, Read(0, 0, 0, 1, 1, 1000)));
  // Nothing may be written past what was copied.
  Bytes out(300, 0xEE);
  ASSERT_EQ(image_.ReadSector(0, 0, 0, 1, 1, out.data(), 16), 16);
  EXPECT_EQ(out[16], 0xEE);
  for (int maximum : {0, -1, -256}) {
    SCOPED_TRACE(maximum);
    d88::SectorHealth health;
    health.status = 0xB0;
    d88::Outcome outcome = d88::Outcome::kOutOfMemory;
    EXPECT_EQ(image_.ReadSector(0, 0, 0, 1, 1, out.data(), maximum, &health, nullptr, &outcome), 0);
    EXPECT_TRUE(health.Sound());
    EXPECT_EQ(outcome, d88::Outcome::kWhole);  // all of nothing
  }
  // Nothing to copy is nothing to look up.
  OpenImage(disk);
  EXPECT_EQ(image_.ReadSector(0, 0, 0, 1, 1, out.data(), 0), 0);
  EXPECT_EQ(image_.Stats().track_walks, 0);
  EXPECT_EQ(out[0], data[0]);
  for (int slot : {-1, 164, 1000}) {
    EXPECT_EQ(image_.ReadSector(slot, 0, 0, 1, 1, out.data(), 256), 0);
  }
}

// A track's walk takes its records in file order, each judged by its own sector count: a count
// of 0 ends it before its record, the record at position i ends it when its count is i + 1, and
// a header the file does not hold in full ends it. Any other count ends nothing, so a walk may
// run on into the records of the next track. Slot 0's records have the IDs R 1, 2, ... and
// slot 1's follow them in the file with the next R; `reached` says how many records, from slot
// 0's first, the walk of slot 0 reaches: every look-up there finds those and none after them,
// and the listing of slot 0 holds exactly their IDs.
TEST_F(D88ImageTest, TheWalkEndsWhereTheCountsSay) {
  struct Case {
    const char* what;
    std::vector<int> counts;       // slot 0's records
    std::vector<int> next_counts;  // slot 1's, after them in the file
    int reached;
  };
  const Case cases[] = {
      {"consistent counts", {3, 3, 3}, {3, 3, 3}, 3},
      {"one low count mid-track", {3, 1, 3}, {3, 3, 3}, 3},
      // Slot 1's first record, at position 3, has a count of 4.
      {"a low count on every record after the first", {3, 1, 1}, {4, 4, 4}, 4},
      {"a count that ends the track early", {2, 2, 2}, {3, 3, 3}, 2},
      {"the first record's count of 1", {1, 3, 3}, {3, 3, 3}, 1},
      {"a count of 0 mid-track", {3, 0, 3}, {3, 3, 3}, 1},
      {"a count of 0 on the first record", {0, 3, 3}, {3, 3, 3}, 0},
      {"a count of 0 on the last record", {3, 3, 0}, {3, 3, 3}, 2},
      {"rising counts, each the position + 1", {1, 2, 3}, {3, 3, 3}, 1},
      // Positions 3 to 5 hold counts of 3, 4 and 4: none ends the walk, the file's end does.
      {"rising counts, each above the position + 1", {2, 3, 4}, {3, 4, 4}, 6},
      // The walk goes on into slot 1, where position 4 has a count of 5.
      {"a low count in the last record", {3, 3, 1}, {5, 5, 5}, 5},
      {"counts above the track's records", {5, 5, 5}, {5, 5, 5}, 5},
      {"counts that never end it, to the file's end", {9, 9, 9}, {9, 9, 9}, 6},
      {"counts that never end it, up to a count of 0", {9, 9, 9}, {9, 0, 9}, 4},
      {"counts that never end it, up to a count in the next track", {9, 9, 9}, {2, 5, 9}, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int r = 0;
    const Bytes file = CountedTracks({c.counts, c.next_counts}, 64, r).Build();
    OpenBytes(file);
    ASSERT_TRUE(image_.SelectImage(0));
    PlainWalk reference(file);
    ASSERT_TRUE(reference.SelectImage(0));
    Bytes expected_ids;
    for (int wanted = 1; wanted < r; ++wanted) {
      SCOPED_TRACE(wanted);
      const bool reached = wanted <= c.reached;
      EXPECT_TRUE(SameBytes(reached ? SectorPattern(0, wanted, 64) : Bytes(),
                            Read(0, 0, 0, wanted, 1, 64)));
      EXPECT_EQ(image_.FindSector(0, 0, 0, wanted, 1), reached);
      EXPECT_TRUE(SameBytes(reached ? SectorPattern(0, wanted, 64) : Bytes(),
                            reference.ReadSector(0, 0, 0, wanted, 1, 64)));
      if (reached) {
        expected_ids.insert(expected_ids.end(), {0, 0, static_cast<std::uint8_t>(wanted), 1});
      }
    }
    Bytes ids(64, 0xEE);
    const int listed = image_.ListSectorIds(0, ids.data(), static_cast<int>(ids.size()));
    ids.resize(static_cast<std::size_t>(listed));
    EXPECT_TRUE(SameBytes(expected_ids, ids));
    EXPECT_TRUE(SameBytes(expected_ids, reference.ListSectorIds(0, 64)));
  }
}

// Past position 65,534 no count can end a walk: the walk ends at its 65,535th record, whatever
// the counts and however many records follow.
TEST_F(D88ImageTest, AWalkReachesAtMost65535Records) {
  constexpr int kBound = 65535;
  Image disk;
  std::vector<Record>& track = disk.tracks[0];
  for (int i = 0; i < kBound + 2; ++i) {
    // A count of 2 on the first record and 1 on every other: none is its position + 1.
    Record record = Sector(i & 0xFF, (i >> 8) & 0xFF, 0, 1, {});
    record.sector_count = static_cast<std::uint16_t>(i == 0 ? 2 : 1);
    if (i >= kBound - 2) {
      record.data = SectorPattern(0, i, 8);
    }
    track.push_back(record);
  }
  const Bytes file = disk.Build();
  OpenBytes(file);
  ASSERT_TRUE(image_.SelectImage(0));
  PlainWalk reference(file);
  ASSERT_TRUE(reference.SelectImage(0));
  for (const int i : {kBound - 2, kBound - 1, kBound, kBound + 1}) {
    SCOPED_TRACE(i);
    const bool reached = i < kBound;
    const Bytes expected = reached ? SectorPattern(0, i, 8) : Bytes();
    EXPECT_TRUE(SameBytes(expected, Read(0, i & 0xFF, (i >> 8) & 0xFF, 0, 1, 8)));
    EXPECT_TRUE(SameBytes(expected, reference.ReadSector(0, i & 0xFF, (i >> 8) & 0xFF, 0, 1, 8)));
  }
  EXPECT_EQ(image_.Stats().track_walks, 1);
  EXPECT_EQ(image_.Stats().records_walked, kBound);
  std::vector<std::uint8_t> ids(std::size_t{4} * (kBound + 2));
  ASSERT_EQ(image_.ListSectorIds(0, ids.data(), static_cast<int>(ids.size())), 4 * kBound);
  const std::size_t last = std::size_t{4} * (kBound - 1);  // the 65,535th record's ID
  EXPECT_EQ(ids[last], (kBound - 1) & 0xFF);
  EXPECT_EQ(ids[last + 1], ((kBound - 1) >> 8) & 0xFF);
  EXPECT_EQ(reference.ListSectorIds(0, static_cast<int>(ids.size())).size(), 4U * kBound);
}

// A count below its record's position, in a track the format walks to its end all the same,
// costs the run nothing: each disk is recognised and every file is cut whole, with status 0.
TEST(LowCountsInARun, EveryFileIsCutWhole) {
  struct Case {
    const char* what;
    const std::string& label;
    int slot;
    std::size_t position;  // the record given a count of 1
    int files;
  };
  const Case cases[] = {
      {"Disk A, R5 of the label track", kDiskALabel, 0, 4, 19},
      {"Disk B, R2 of slot 59", kDiskBLabel, 59, 1, 18},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every other record keeps its track's count: 17 in the label track, 16 elsewhere.
    Image disk = LabelledDisk(c.label);
    disk.tracks[c.slot][c.position].sector_count = 1;
    const extract::DiskKind* kind = nullptr;
    for (const extract::DiskKind& known : extract::kDiskKinds) {
      if (c.label.size() == known.label.size() &&
          std::memcmp(c.label.data(), known.label.data(), known.label.size()) == 0) {
        kind = &known;
      }
    }
    ASSERT_NE(kind, nullptr);
    TempDir dir;
    WriteFile(dir / "disk.d88", disk.Build());
    const RunResult run = RunTool({"disk.d88"}, dir.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    int files = 0;
    extract::ForEachFile(*kind, [&](const char* name, const extract::Extent& extent) {
      SCOPED_TRACE(name);
      ++files;
      Bytes expected;
      int slot = extent.slot;
      int r = extent.first_sector;
      while (static_cast<int>(expected.size()) < extent.length) {
        Append(expected, SectorPattern(slot, r));
        if (r == 16) {
          ++slot;
          r = 1;
        } else {
          ++r;
        }
      }
      expected.resize(static_cast<std::size_t>(extent.length));
      EXPECT_TRUE(SameBytes(expected, ReadFile(dir / name)));
    });
    EXPECT_EQ(files, c.files);
  }
}

// The step to the next record is 16 plus the data-size field, whatever N says.
TEST_F(D88ImageTest, StepsByTheDataSizeField) {
  Image disk;
  disk.tracks[0] = {Sector(0, 0, 1, 3, Filled(100, 1)), Sector(0, 0, 2, 0, Filled(700, 2)),
                    Sector(0, 0, 3, 1, Filled(256, 3))};
  OpenImage(disk);
  EXPECT_TRUE(SameBytes(Filled(256, 3), Read(0, 0, 0, 3, 1, 256)));
}

TEST_F(D88ImageTest, TruncatedFileEndsReadsShort) {
  Image disk;
  disk.tracks[0] = {Sector(0, 0, 1, 1, Filled(256, 1)), Sector(0, 0, 2, 1, Filled(256, 2))};
  const Bytes whole = disk.Build();
  const std::size_t second = kHeaderBytes + kRecordHeaderBytes + 256;

  Bytes data_cut(whole.begin(), whole.begin() + static_cast<long>(second + 16 + 100));
  OpenBytes(data_cut);
  ASSERT_TRUE(image_.SelectImage(0));
  EXPECT_TRUE(SameBytes(Filled(100, 2), Read(0, 0, 0, 2, 1, 256)));

  Bytes header_cut(whole.begin(), whole.begin() + static_cast<long>(second + 15));
  OpenBytes(header_cut);
  ASSERT_TRUE(image_.SelectImage(0));
  EXPECT_TRUE(Read(0, 0, 0, 2, 1, 256).empty());
  EXPECT_EQ(Read(0, 0, 0, 1, 1, 256).size(), 256U);
  std::uint8_t ids[16];
  EXPECT_EQ(image_.ListSectorIds(0, ids, sizeof ids), 4);
}

// A two-sided disk with 16 sectors of 256 bytes per track, every sector's data distinct.
class ReadSectorsTest : public D88ImageTest {
 protected:
  void SetUp() override {
    OpenImage(StandardDisk());
    image_.SetSectorRange(1, 16);
  }
  static Bytes Expected(const std::vector<std::pair<int, int>>& sectors, std::size_t total) {
    Bytes out;
    for (auto [slot, r] : sectors) {
      Append(out, SectorPattern(slot, r));
    }
    out.resize(total);
    return out;
  }
  // With `outcome`, how the run ended.
  Bytes Run(int slot, int c, int h, int r, int n, int total, d88::Outcome* outcome = nullptr) {
    const std::size_t wanted = static_cast<std::size_t>(total > 0 ? total : 0);
    Bytes out(wanted + 64, 0xEE);
    const int got = image_.ReadSectors(slot, c, h, r, n, out.data(), total, nullptr, outcome);
    EXPECT_LE(got, std::max(total, 0));
    EXPECT_TRUE(std::all_of(out.begin() + static_cast<long>(wanted), out.end(), [](std::uint8_t b) {
      return b == 0xEE;
    })) << "wrote past the total";
    out.resize(static_cast<std::size_t>(got));
    return out;
  }
};

TEST_F(ReadSectorsTest, CrossesIntoTheNextSlotFlippingTheHead) {
  std::vector<std::pair<int, int>> run;
  for (int r = 11; r <= 16; ++r) {
    run.emplace_back(12, r);
  }
  for (int r = 1; r <= 13; ++r) {
    run.emplace_back(13, r);
  }
  EXPECT_TRUE(SameBytes(Expected(run, 4864), Run(12, 6, 0, 11, 1, 4864)));
}

TEST_F(ReadSectorsTest, HeadOneMovesToTheNextCylinder) {
  std::vector<std::pair<int, int>> run;
  for (int r = 1; r <= 16; ++r) {
    run.emplace_back(9, r);
  }
  for (int r = 1; r <= 12; ++r) {
    run.emplace_back(10, r);
  }
  EXPECT_TRUE(SameBytes(Expected(run, 7168), Run(9, 4, 1, 1, 1, 7168)));
}

TEST_F(ReadSectorsTest, LastPieceReadsOnlyWhatIsStillWanted) {
  EXPECT_TRUE(SameBytes(Expected({{20, 1}, {20, 2}}, 300), Run(20, 10, 0, 1, 1, 300)));
}

TEST_F(ReadSectorsTest, NothingToReadForBadArguments) {
  // Asking nothing gets all of it; a size code no sector can have gets the end at once.
  struct Case {
    const char* what;
    int n;
    int total;
    d88::Outcome outcome;
  };
  const Case cases[] = {{"total 0", 1, 0, d88::Outcome::kWhole},
                        {"negative total", 1, -1, d88::Outcome::kWhole},
                        {"N -1", -1, 256, d88::Outcome::kEnd},
                        {"N 24", 24, 256, d88::Outcome::kEnd},
                        {"N 31", 31, 256, d88::Outcome::kEnd},
                        {"N 200", 200, 256, d88::Outcome::kEnd},
                        {"INT_MIN total", 1, -2147483647 - 1, d88::Outcome::kWhole}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    d88::Outcome outcome = d88::Outcome::kOutOfMemory;
    EXPECT_TRUE(Run(0, 0, 0, 1, c.n, c.total, &outcome).empty());
    EXPECT_EQ(outcome, c.outcome);
    // No sector is looked for, so none is reported.
    std::vector<d88::SectorReport> reports(1);
    Bytes out(512, 0xEE);
    EXPECT_EQ(image_.ReadSectors(0, 0, 0, 1, c.n, out.data(), c.total, &reports), 0);
    EXPECT_TRUE(reports.empty());
  }
}

// Every size code from 0 (128 bytes) to 23 reads; the last piece may be a single byte.
TEST_F(D88ImageTest, RunsOfEverySizeCode) {
  Image disk;
  disk.tracks[0] = {Sector(0, 0, 1, 0, SectorPattern(0, 1, 128)),
                    Sector(0, 0, 2, 0, SectorPattern(0, 2, 128))};
  disk.tracks[1] = {Sector(0, 1, 1, 23, SectorPattern(1, 1, 300))};
  OpenImage(disk);
  image_.SetSectorRange(1, 16);
  Bytes got(400, 0xEE);
  ASSERT_EQ(image_.ReadSectors(0, 0, 0, 1, 0, got.data(), 256), 256);
  Bytes expected = SectorPattern(0, 1, 128);
  Append(expected, SectorPattern(0, 2, 128));
  EXPECT_TRUE(SameBytes(expected, Bytes(got.begin(), got.begin() + 256)));
  ASSERT_EQ(image_.ReadSectors(1, 0, 1, 1, 23, got.data(), 300), 300);
  EXPECT_TRUE(SameBytes(SectorPattern(1, 1, 300), Bytes(got.begin(), got.begin() + 300)));
  ASSERT_EQ(image_.ReadSectors(0, 0, 0, 2, 0, got.data(), 1), 1);
  EXPECT_EQ(got[0], SectorPattern(0, 2, 128)[0]);
}

// A run stops at the first sector it cannot read whole and counts only the pieces before it.
TEST_F(ReadSectorsTest, StopsAtAMissingOrShortSector) {
  Image disk = StandardDisk();
  disk.tracks[31].erase(disk.tracks[31].begin() + 2);  // slot 31 R3 missing
  disk.tracks[40][4].data.resize(200);                 // slot 40 R5 short
  disk.tracks[41][0].n = 2;                            // slot 41 R1 of another size
  OpenImage(disk);
  EXPECT_EQ(Run(30, 15, 0, 15, 1, 4096).size(), 4U * 256);
  EXPECT_EQ(Run(40, 20, 0, 1, 1, 4096).size(), 4U * 256);
  EXPECT_EQ(Run(40, 20, 0, 16, 1, 512).size(), 256U);
  // A short sector is good enough for a last piece that wants no more than it holds.
  EXPECT_EQ(Run(40, 20, 0, 4, 1, 256 + 200).size(), 456U);
}

// Starting above the last sector number, R only counts up and never leaves the track.
TEST_F(ReadSectorsTest, RunAboveTheLastSectorStaysOnItsTrack) {
  Image disk;
  for (int r = 17; r <= 19; ++r) {
    disk.tracks[0].push_back(Sector(0, 0, r, 1, SectorPattern(0, r)));
  }
  disk.tracks[1] = {Sector(0, 1, 1, 1, SectorPattern(1, 1))};
  OpenImage(disk);
  EXPECT_TRUE(SameBytes(Expected({{0, 17}, {0, 18}, {0, 19}}, 768), Run(0, 0, 0, 17, 1, 1024)));
}

TEST_F(ReadSectorsTest, SectorRangeDecidesWhereATrackEnds) {
  image_.SetSectorRange(3, 8);
  EXPECT_TRUE(SameBytes(Expected({{2, 8}, {3, 3}}, 512), Run(2, 1, 0, 8, 1, 512)));
}

TEST_F(D88ImageTest, ListSectorIdsInFileOrder) {
  Image disk;
  // A name, so that the file's first bytes read as a record header with a count, which a slot
  // out of range must not take for a track.
  disk.name = "TRACK 7";
  disk.tracks[7] = {Sector(3, 1, 9, 1, Filled(10, 0)), Sector(3, 1, 2, 0, Filled(0, 0)),
                    Sector(200, 7, 2, 3, Filled(300, 0))};
  // The next track follows in the file: the listing must not run on into it.
  disk.tracks[8] = {Sector(4, 0, 1, 1, Filled(16, 0))};
  OpenImage(disk);
  Bytes ids(16, 0xEE);
  ASSERT_EQ(image_.ListSectorIds(7, ids.data(), 16), 12);
  EXPECT_TRUE(
      SameBytes(Bytes({3, 1, 9, 1, 3, 1, 2, 0, 200, 7, 2, 3, 0xEE, 0xEE, 0xEE, 0xEE}), ids));
  // Room for fewer records, or none, and slots with no track: each listing is whole, by the
  // walk's rule or the room's, with no end of the file met.
  struct Case {
    int slot;
    int capacity;
    int listed;
  };
  for (const Case& c : {Case{7, 12, 12}, Case{7, 7, 4}, Case{7, 4, 4}, Case{7, 3, 0},
                        Case{7, -4, 0}, Case{6, 16, 0}, Case{164, 16, 0}, Case{-1, 16, 0}}) {
    SCOPED_TRACE(testing::Message() << "slot " << c.slot << " room " << c.capacity);
    d88::Outcome outcome = d88::Outcome::kOutOfMemory;
    EXPECT_EQ(image_.ListSectorIds(c.slot, ids.data(), c.capacity, &outcome), c.listed);
    EXPECT_EQ(outcome, d88::Outcome::kWhole);
  }
}

// A record with a count of 0 is reached by no look-up, and is not listed either.
TEST_F(D88ImageTest, ListSectorIdsStopsBeforeARecordWithCountZero) {
  Image disk;
  disk.tracks[0] = {Sector(0, 0, 1, 1, Filled(256, 0)), Sector(0, 0, 2, 1, Filled(256, 0)),
                    Sector(0, 0, 3, 1, Filled(256, 0))};
  disk.tracks[0][1].sector_count = 0;
  OpenImage(disk);
  std::uint8_t ids[64];
  EXPECT_EQ(image_.ListSectorIds(0, ids, sizeof ids), 4);
  EXPECT_FALSE(image_.FindSector(0, 0, 0, 2, 1));
}

TEST_F(D88ImageTest, CloseForgetsTheFileButNotTheLastImage) {
  D88ImageTest::OpenImage(StandardDisk());
  image_.Close();
  EXPECT_EQ(image_.ImageCount(), 0);
  EXPECT_EQ(image_.MediaType(), -1);
  EXPECT_STREQ(image_.Name(), "d88cut test");
  EXPECT_TRUE(Read(0, 0, 0, 1, 1, 256).empty());
  image_.Close();
  EXPECT_EQ(image_.ImageCount(), 0);
}

// A second Open replaces the first file entirely: nothing of its images is read any more.
TEST_F(D88ImageTest, SecondOpenForgetsTheFirstFile) {
  OpenImage(StandardDisk());
  const auto other = dir_ / "other.d88";
  WriteFile(other, Bytes(kHeaderBytes - 1));
  ASSERT_TRUE(image_.Open(other.string().c_str()));
  EXPECT_EQ(image_.ImageCount(), 0);
  EXPECT_STREQ(image_.Name(), "");
  EXPECT_TRUE(Read(0, 0, 0, 1, 1, 256).empty());
}

// What the dump says of each sector: the status byte and the deleted-data mark as they stand in
// its record, and whether a later record of the track has the same ID and other data.
TEST_F(D88ImageTest, TellsWhatTheDumpSaysOfEachSector) {
  struct Case {  // NOLINT(clang-analyzer-optin.performance.Padding): fields in the table's order
    const char* what;
    std::uint8_t status;
    std::uint8_t mark;
    std::vector<Bytes> copies;  // data of later records with the same ID
    bool read_error;
    bool deleted;
    bool differing_copy;
  };
  const Bytes data = SectorPattern(3, 5);
  Bytes one_byte_off = data;
  one_byte_off[255] ^= 1;
  const Case cases[] = {
      {"normal", 0x00, 0x00, {}, false, false, false},
      {"deleted data by status", 0x10, 0x00, {}, false, true, false},
      {"deleted data by mark", 0x00, 0x10, {}, false, true, false},
      {"any mark but 0 is deleted", 0x00, 0x01, {}, false, true, false},
      {"ID CRC error", 0xA0, 0x00, {}, true, false, false},
      {"data CRC error", 0xB0, 0x00, {}, true, false, false},
      {"data CRC error in deleted data", 0xB0, 0x10, {}, true, true, false},
      {"no address mark", 0xE0, 0x00, {}, true, false, false},
      {"no data mark", 0xF0, 0x00, {}, true, false, false},
      {"a code of the dumping tool's own", 0x01, 0x00, {}, true, false, false},
      {"another", 0xFF, 0x00, {}, true, false, false},
      {"an identical copy", 0x00, 0x00, {data}, false, false, false},
      {"two identical copies", 0x00, 0x00, {data, data}, false, false, false},
      {"a copy that differs in its last byte", 0x00, 0x00, {one_byte_off}, false, false, true},
      {"a shorter copy", 0x00, 0x00, {Bytes(data.begin(), data.end() - 1)}, false, false, true},
      {"a longer copy",
       0x00,
       0x00,
       {[&data] {
         Bytes longer = data;
         longer.push_back(0);
         return longer;
       }()},
       false,
       false,
       true},
      {"an identical copy, then one that differs",
       0x00,
       0x00,
       {data, one_byte_off},
       false,
       false,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Image disk;
    Record other = Sector(3, 1, 6, 1, Filled(256, 0x66));
    Record wanted = Sector(3, 1, 5, 1, data);
    wanted.status = c.status;
    wanted.deleted_mark = c.mark;
    disk.tracks[7] = {other, wanted};
    for (const Bytes& copy : c.copies) {
      disk.tracks[7].push_back(other);
      disk.tracks[7].push_back(Sector(3, 1, 5, 1, copy));
    }
    OpenImage(disk);
    d88::SectorHealth health;
    health.status = 0x77;  // overwritten
    Bytes got(300, 0xEE);
    ASSERT_EQ(image_.ReadSector(7, 3, 1, 5, 1, got.data(), 300, &health), 256);
    EXPECT_TRUE(SameBytes(data, Bytes(got.begin(), got.begin() + 256)));
    EXPECT_EQ(health.status, c.status);
    EXPECT_EQ(health.deleted_mark, c.mark);
    EXPECT_EQ(health.ReadError(), c.read_error);
    EXPECT_EQ(health.Deleted(), c.deleted);
    EXPECT_EQ(health.differing_copy, c.differing_copy);
    EXPECT_EQ(health.Sound(), !c.read_error && !c.deleted && !c.differing_copy);
    // The neighbour says nothing, and the answer is the same when asked again.
    ASSERT_EQ(image_.ReadSector(7, 3, 1, 6, 1, got.data(), 300, &health), 256);
    EXPECT_TRUE(health.Sound());
    int size = 0;
    ASSERT_TRUE(image_.FindSector(7, 3, 1, 5, 1, &size, &health));
    EXPECT_EQ(size, 256);
    EXPECT_EQ(health.status, c.status);
    EXPECT_EQ(health.differing_copy, c.differing_copy);
  }
}

// A copy counts only where a look-up's walk would have gone on to it: not past the record
// whose count ends the track, nor past a record with a count of 0.
TEST_F(D88ImageTest, OnlyCopiesInsideTheTrackCount) {
  struct Case {
    const char* what;
    std::vector<int> counts;  // wanted, other, copy
    bool differing_copy;
  };
  const Case cases[] = {
      {"all in the track", {3, 3, 3}, true},
      {"the count ends the track before the copy", {2, 2, 2}, false},
      {"the wanted record's own count ends it", {1, 3, 3}, false},
      {"a low count between them ends nothing", {3, 1, 3}, true},
      {"a low count on the copy ends nothing", {2, 3, 1}, true},
      {"a count of 0 before the copy", {3, 0, 3}, false},
      {"a count of 0 on the copy", {3, 3, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Image disk;
    disk.tracks[0] = {Sector(0, 0, 1, 1, Filled(16, 1)), Sector(0, 0, 2, 1, Filled(16, 2)),
                      Sector(0, 0, 1, 1, Filled(16, 3))};
    for (std::size_t i = 0; i < 3; ++i) {
      disk.tracks[0][i].sector_count = static_cast<std::uint16_t>(c.counts[i]);
    }
    OpenImage(disk);
    d88::SectorHealth health;
    Bytes got(16);
    ASSERT_EQ(image_.ReadSector(0, 0, 0, 1, 1, got.data(), 16, &health), 16);
    EXPECT_EQ(health.differing_copy, c.differing_copy);
  }
}

// A run reports each sector it looks for, with where it was found; the sector that ends the run
// short is the last of them, not whole, and says whether a record had its ID.
TEST_F(D88ImageTest, RunsReportEachSectorTheyCount) {
  Image disk = StandardDisk();
  disk.tracks[12][15].status = 0xB0;  // slot 12 R16
  disk.tracks[13][0].deleted_mark = 0x10;
  disk.tracks[13][2].data.resize(100);  // slot 13 R3: short
  OpenImage(disk);
  image_.SetSectorRange(1, 16);
  std::vector<d88::SectorReport> reports = {{}, {}, {}, {}, {}, {}, {}, {}};
  Bytes out(4096);
  ASSERT_EQ(image_.ReadSectors(12, 6, 0, 15, 1, out.data(), 1024, &reports), 4 * 256);
  ASSERT_EQ(reports.size(), 4U);
  const int expected[4][4] = {{12, 6, 0, 15}, {12, 6, 0, 16}, {13, 6, 1, 1}, {13, 6, 1, 2}};
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(reports[i].slot, expected[i][0]);
    EXPECT_EQ(reports[i].c, expected[i][1]);
    EXPECT_EQ(reports[i].h, expected[i][2]);
    EXPECT_EQ(reports[i].r, expected[i][3]);
    EXPECT_EQ(reports[i].n, 1);
    EXPECT_TRUE(reports[i].found);
    EXPECT_EQ(reports[i].data_size, 256);
    EXPECT_TRUE(reports[i].whole);
  }
  EXPECT_TRUE(reports[0].health.Sound());
  EXPECT_EQ(reports[1].health.status, 0xB0);
  EXPECT_EQ(reports[2].health.deleted_mark, 0x10);
  EXPECT_TRUE(reports[3].health.Sound());
  // The short sector ends the run, reported last; a last piece it can fill is counted and
  // reported whole.
  d88::Outcome outcome = d88::Outcome::kWhole;
  EXPECT_EQ(image_.ReadSectors(12, 6, 0, 16, 1, out.data(), 1024, &reports, &outcome), 3 * 256);
  EXPECT_EQ(outcome, d88::Outcome::kEnd);
  ASSERT_EQ(reports.size(), 4U);
  EXPECT_EQ(reports[3].r, 3);
  EXPECT_TRUE(reports[3].found);
  EXPECT_EQ(reports[3].data_size, 100);
  EXPECT_FALSE(reports[3].whole);
  EXPECT_EQ(image_.ReadSectors(13, 6, 1, 3, 1, out.data(), 100, &reports, &outcome), 100);
  EXPECT_EQ(outcome, d88::Outcome::kWhole);
  ASSERT_EQ(reports.size(), 1U);
  EXPECT_EQ(reports[0].r, 3);
  EXPECT_TRUE(reports[0].whole);
  // A missing sector: no record has its ID.
  EXPECT_EQ(image_.ReadSectors(13, 6, 1, 17, 1, out.data(), 256, &reports, &outcome), 0);
  EXPECT_EQ(outcome, d88::Outcome::kEnd);
  ASSERT_EQ(reports.size(), 1U);
  EXPECT_FALSE(reports[0].found);
  EXPECT_EQ(reports[0].data_size, 0);
  EXPECT_FALSE(reports[0].whole);
  EXPECT_TRUE(reports[0].health.Sound());
  EXPECT_EQ(image_.ReadSectors(13, 6, 1, 3, 1, out.data(), 0, &reports, &outcome), 0);
  EXPECT_EQ(outcome, d88::Outcome::kWhole);
  EXPECT_TRUE(reports.empty());
}

// How many bytes of its disk size the file holds of each image.
TEST_F(D88ImageTest, HeldSizeSaysWhereTheFileEnds) {
  Image disk;
  disk.tracks[0] = {Sector(0, 0, 1, 1, Filled(5000, 1))};
  const Bytes image = disk.Build();
  const std::uint32_t size = static_cast<std::uint32_t>(image.size());
  struct Case {
    const char* what;
    Bytes file;
    int index;
    std::int64_t held;
  };
  std::vector<Case> cases;
  cases.push_back({"whole", image, 0, size});
  Bytes two = Concat({disk, disk});
  cases.push_back({"the first of two", two, 0, size});
  cases.push_back({"the second of two", two, 1, size});
  for (std::size_t cut :
       {std::size_t{1}, std::size_t{2}, std::size_t{100}, std::size_t{4321}, std::size_t{5000}}) {
    Bytes short_file(image.begin(), image.end() - static_cast<long>(cut));
    const std::int64_t held = static_cast<std::int64_t>(size - cut);
    cases.push_back({"cut short", short_file, 0, held});
    Bytes second_short(two.begin(), two.end() - static_cast<long>(cut));
    cases.push_back({"the second cut short", second_short, 1, held});
  }
  cases.push_back({"a bare header", Bytes(image.begin(), image.begin() + kHeaderBytes), 0,
                   static_cast<std::int64_t>(kHeaderBytes)});
  Image huge;
  huge.disk_size = 0xFFFFFFFF;
  cases.push_back(
      {"a disk size of 4 GiB", huge.Build(), 0, static_cast<std::int64_t>(kHeaderBytes)});
  Image small;
  small.disk_size = 100;  // inside its own header
  cases.push_back({"a disk size inside the header", small.Build(), 0, 100});
  Image zero;
  zero.disk_size = 0;
  cases.push_back({"a disk size of 0", zero.Build(), 5, 0});
  std::vector<Image> many(65, disk);
  many.back().disk_size = 1;
  Bytes sixty_five = Concat(many);
  sixty_five.resize(sixty_five.size() - 3000);  // inside the 65th, which is not counted
  cases.push_back({"the 64th", sixty_five, 63, size});
  many.resize(64);
  Bytes sixty_four = Concat(many);
  sixty_four.resize(sixty_four.size() - 3000);
  cases.push_back({"the 64th cut short", sixty_four, 63, size - 3000});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OpenBytes(c.file);
    ASSERT_TRUE(image_.SelectImage(c.index));
    EXPECT_EQ(image_.HeldSize(), c.held);
    PlainWalk reference(c.file);
    ASSERT_TRUE(reference.SelectImage(c.index));
    EXPECT_EQ(reference.HeldSize(), c.held);
    EXPECT_EQ(image_.DiskSize(), reference.DiskSize());
  }
  EXPECT_FALSE(image_.SelectImage(-1));
  EXPECT_EQ(image_.DiskSize(), 0U);
  EXPECT_EQ(image_.HeldSize(), 0);
}

// With no image current the file holds none of it, whatever file is open or was open before: an
// empty one, or one that ends before where the last image selected in the file before began.
TEST_F(D88ImageTest, HeldSizeOfNoImageIsZero) {
  Image disk;
  disk.tracks[0] = {Sector(0, 0, 1, 1, Filled(5000, 1))};
  const Bytes two = Concat({disk, disk});
  for (const Bytes& file : {Bytes(), Bytes(kHeaderBytes - 1), disk.Build()}) {
    SCOPED_TRACE(file.size());
    OpenBytes(two);
    ASSERT_TRUE(image_.SelectImage(1));
    OpenBytes(file);
    d88::Outcome outcome = d88::Outcome::kOutOfMemory;
    EXPECT_EQ(image_.HeldSize(&outcome), 0);
    EXPECT_EQ(outcome, d88::Outcome::kWhole);
  }
}

// Every bit of every ID byte tells sectors apart, in a short track and in a long one, and an ID
// outside the byte range names no sector.
TEST_F(D88ImageTest, EveryBitOfTheIdCounts) {
  for (const int decoys : {0, 300}) {
    SCOPED_TRACE(decoys);
    Image disk;
    std::vector<Record>& track = disk.tracks[4];
    track.assign(static_cast<std::size_t>(decoys), Sector(0xEE, 0xEE, 0xEE, 0xEE, Filled(4, 0)));
    std::vector<std::array<int, 4>> ids = {{0, 0, 0, 0}, {0xFF, 0xFF, 0xFF, 0xFF}};
    for (std::size_t byte = 0; byte < 4; ++byte) {
      for (int bit = 0; bit < 8; ++bit) {
        std::array<int, 4> id = {0, 0, 0, 0};
        id[byte] = 1 << bit;
        ids.push_back(id);
      }
    }
    for (std::size_t i = 0; i < ids.size(); ++i) {
      track.push_back(Sector(ids[i][0], ids[i][1], ids[i][2], ids[i][3],
                             SectorPattern(4, static_cast<int>(i), 16)));
    }
    OpenImage(disk);
    for (std::size_t i = 0; i < ids.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_TRUE(SameBytes(SectorPattern(4, static_cast<int>(i), 16),
                            Read(4, ids[i][0], ids[i][1], ids[i][2], ids[i][3], 16)));
    }
    for (const int outside : {-1, 256, 257, 0x10000}) {
      SCOPED_TRACE(outside);
      EXPECT_TRUE(Read(4, outside, 0, 0, 0, 16).empty());
      EXPECT_TRUE(Read(4, 0, outside, 0, 0, 16).empty());
      EXPECT_TRUE(Read(4, 0, 0, outside, 0, 16).empty());
      EXPECT_TRUE(Read(4, 0, 0, 0, outside, 16).empty());
      EXPECT_FALSE(image_.FindSector(4, outside, 0, 0, 0));
    }
  }
}

// Whether a sector's copies differ is worked out once for each walk of its track.
TEST_F(D88ImageTest, CopiesAreComparedOnce) {
  Image disk;
  disk.tracks[0] = {Sector(0, 0, 1, 1, Filled(256, 1)), Sector(0, 0, 2, 1, Filled(256, 2)),
                    Sector(0, 0, 1, 1, Filled(256, 1)), Sector(0, 0, 2, 1, Filled(256, 3))};
  OpenImage(disk);
  d88::SectorHealth health;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(image_.FindSector(0, 0, 0, 1, 1, nullptr, &health));
    EXPECT_FALSE(health.differing_copy);
    ASSERT_TRUE(image_.FindSector(0, 0, 0, 2, 1, nullptr, &health));
    EXPECT_TRUE(health.differing_copy);
    EXPECT_EQ(image_.Stats().copy_checks, 2);
  }
  // A look-up that asks nothing of the sector's health compares nothing.
  ASSERT_TRUE(image_.FindSector(0, 0, 0, 2, 1));
  Bytes out(256);
  ASSERT_EQ(image_.ReadSector(0, 0, 0, 2, 1, out.data(), 256), 256);
  EXPECT_EQ(image_.Stats().copy_checks, 2);
}

// Where the file ends is looked for only in an image that Open's walk did not see whole: the
// last one it counted, whose end it could not read past.
TEST_F(D88ImageTest, HeldSizeReadsOnlyWhereTheFileMayEnd) {
  Image disk;
  disk.tracks[0] = {Sector(0, 0, 1, 1, Filled(5000, 1))};
  const Bytes whole = Concat({disk, disk, disk});
  OpenBytes(whole);
  for (int index = 0; index < 3; ++index) {
    ASSERT_TRUE(image_.SelectImage(index));
    EXPECT_EQ(image_.HeldSize(), static_cast<std::int64_t>(whole.size() / 3));
  }
  // The last image ends where the file does, which the walk's last read could not tell.
  EXPECT_EQ(image_.Stats().size_probes, 1);

  Bytes cut = whole;
  cut.resize(cut.size() - 1000);
  OpenBytes(cut);
  ASSERT_TRUE(image_.SelectImage(1));
  EXPECT_EQ(image_.HeldSize(), static_cast<std::int64_t>(whole.size() / 3));
  EXPECT_EQ(image_.Stats().size_probes, 0);
  ASSERT_TRUE(image_.SelectImage(2));
  EXPECT_EQ(image_.HeldSize(), static_cast<std::int64_t>(whole.size() / 3) - 1000);
  // One look at the image's last byte, then a search by halves over the 5,015 bytes between
  // the header and it.
  EXPECT_GE(image_.Stats().size_probes, 1 + 12);
  EXPECT_LE(image_.Stats().size_probes, 1 + 13);

  // An image that ends where the walk's last whole header does needs no look.
  Image bare;
  const Bytes ends_with_header = Concat({disk, bare});
  OpenBytes(ends_with_header);
  ASSERT_TRUE(image_.SelectImage(1));
  EXPECT_EQ(image_.HeldSize(), static_cast<std::int64_t>(kHeaderBytes));
  EXPECT_EQ(image_.Stats().size_probes, 0);

  // An image whose last byte alone is missing: the look at that byte is the only one needed.
  Image one_short;
  one_short.disk_size = static_cast<std::uint32_t>(kHeaderBytes + 1);
  OpenBytes(one_short.Build());
  ASSERT_TRUE(image_.SelectImage(0));
  EXPECT_EQ(image_.HeldSize(), static_cast<std::int64_t>(kHeaderBytes));
  EXPECT_EQ(image_.Stats().size_probes, 1);

  // A header read in part at the end of the file tells where it ends, if only by one byte.
  for (const std::size_t part : {std::size_t{1}, std::size_t{100}}) {
    SCOPED_TRACE(part);
    Bytes partial = whole;
    partial.resize(whole.size() / 3 * 2 + part);
    OpenBytes(partial);
    ASSERT_EQ(image_.ImageCount(), 2);
    ASSERT_TRUE(image_.SelectImage(1));
    EXPECT_EQ(image_.HeldSize(), static_cast<std::int64_t>(whole.size() / 3));
    EXPECT_EQ(image_.Stats().size_probes, 0);
  }
}

// A read that fails during a look-up spoils that look-up at most: whatever call failed, the same
// look-ups made again once the file reads give the answers of a run in which nothing failed.
// The track is longer than the reader's buffer, and a sector's copy lies far beyond it, so that
// the walk, the data and the comparison each need reads of their own.
TEST_F(D88ImageTest, AFailedReadSpoilsNoLaterLookUp) {
  Image disk;
  disk.tracks[0] = {
      Sector(0, 0, 1, 1, SectorPattern(0, 1)), Sector(0, 0, 2, 1, SectorPattern(0, 2, 65000)),
      Sector(0, 0, 3, 1, SectorPattern(0, 3)), Sector(0, 0, 4, 1, SectorPattern(0, 4, 65000)),
      Sector(0, 0, 1, 1, SectorPattern(0, 5)),   // a copy of R 1 with other data
      Sector(0, 0, 3, 1, SectorPattern(0, 3))};  // and one of R 3 with the same
  disk.tracks[1] = {Sector(0, 1, 1, 1, SectorPattern(1, 1))};
  struct Answer {
    Bytes data;
    d88::SectorHealth health;
    d88::Outcome outcome = d88::Outcome::kWhole;
  };
  const auto look_up = [this]() {
    std::vector<Answer> answers;
    Answer found;
    int size = 0;
    found.data.assign(
        image_.FindSector(0, 0, 0, 3, 1, &size, &found.health, &found.outcome) ? 1 : 0, 0);
    found.data.push_back(static_cast<std::uint8_t>(size));
    answers.push_back(found);
    for (const int r : {3, 1, 1, 3}) {
      Answer answer;
      answer.data = Bytes(256);
      const int got = image_.ReadSector(0, 0, 0, r, 1, answer.data.data(), 256, &answer.health,
                                        nullptr, &answer.outcome);
      answer.data.resize(static_cast<std::size_t>(got));
      answers.push_back(answer);
    }
    Answer other;
    other.data = Bytes(256);
    other.data.resize(static_cast<std::size_t>(image_.ReadSector(
        1, 0, 1, 1, 1, other.data.data(), 256, &other.health, nullptr, &other.outcome)));
    answers.push_back(other);
    return answers;
  };
  const auto expect_same = [](const std::vector<Answer>& expected, const std::vector<Answer>& got) {
    ASSERT_EQ(expected.size(), got.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_TRUE(SameBytes(expected[i].data, got[i].data));
      EXPECT_EQ(expected[i].health.status, got[i].health.status);
      EXPECT_EQ(expected[i].health.differing_copy, got[i].health.differing_copy);
    }
  };
  OpenImage(disk);
  std::vector<Answer> clean;
  std::size_t calls = 0;
  {
    const SystemFaults none(0, 0);
    clean = look_up();
    calls = none.Calls().size();
  }
  ASSERT_TRUE(clean[2].health.differing_copy);
  ASSERT_FALSE(clean[1].health.differing_copy);
  ASSERT_GE(calls, 4U);
  for (std::size_t n = 1; n <= calls; ++n) {
    SCOPED_TRACE(n);
    OpenImage(disk);
    std::vector<Answer> spoilt;
    {
      const SystemFaults fault(static_cast<int>(n), IoError());
      spoilt = look_up();
      ASSERT_TRUE(fault.Failed());
    }
    // The look-up that met the failure says so, and one that comes back short met a failure.
    ASSERT_TRUE(std::any_of(spoilt.begin(), spoilt.end(), [](const Answer& answer) {
      return answer.outcome == d88::Outcome::kReadFailed;
    }));
    for (std::size_t i = 0; i < spoilt.size(); ++i) {
      EXPECT_EQ(clean[i].outcome, d88::Outcome::kWhole);
      if (spoilt[i].data.size() < clean[i].data.size()) {
        EXPECT_EQ(spoilt[i].outcome, d88::Outcome::kReadFailed);
      }
      // Short, or the bytes of the sector, never other bytes; and no false differing copy.
      const Bytes& whole = clean[i].data;
      EXPECT_TRUE(
          SameBytes(Bytes(whole.begin(), whole.begin() + static_cast<long>(spoilt[i].data.size())),
                    spoilt[i].data));
      EXPECT_TRUE(!spoilt[i].health.differing_copy || clean[i].health.differing_copy);
    }
    expect_same(clean, look_up());
  }
}

// A copy of a single byte is compared like any other.
TEST_F(D88ImageTest, OneByteCopiesAreCompared) {
  for (const bool differs : {false, true}) {
    SCOPED_TRACE(differs);
    Image disk;
    disk.tracks[0] = {Sector(0, 0, 1, 1, Filled(1, 0x41)),
                      Sector(0, 0, 1, 1, Filled(1, differs ? 0x42 : 0x41))};
    OpenImage(disk);
    d88::SectorHealth health;
    ASSERT_TRUE(image_.FindSector(0, 0, 0, 1, 1, nullptr, &health));
    EXPECT_EQ(health.differing_copy, differs);
  }
}

// A look-up for a sector's health alone keeps no index that a failed read cut short either.
TEST_F(D88ImageTest, AFindThatMetAFailedReadKeepsNothing) {
  Image disk;
  disk.tracks[0] = {Sector(0, 0, 1, 1, SectorPattern(0, 1, 65000)),
                    Sector(0, 0, 2, 1, SectorPattern(0, 2))};
  OpenImage(disk);
  {
    // The walk's first read past the buffer that SelectImage filled: the second header.
    const SystemFaults fault(1, IoError());
    EXPECT_FALSE(image_.FindSector(0, 0, 0, 2, 1));
    ASSERT_TRUE(fault.Failed());
  }
  // What that walk got is found from no slot, not even one with no track.
  Bytes out(256);
  EXPECT_FALSE(image_.FindSector(5, 0, 0, 1, 1));
  EXPECT_EQ(image_.ReadSector(5, 0, 0, 1, 1, out.data(), 256), 0);
  int size = 0;
  EXPECT_TRUE(image_.FindSector(0, 0, 0, 2, 1, &size));
  EXPECT_EQ(size, 256);
  EXPECT_EQ(image_.Stats().track_walks, 2);
}

}  // namespace
}  // namespace d88test
