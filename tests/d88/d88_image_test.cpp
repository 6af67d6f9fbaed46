#include "d88/d88_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "d88_writer.h"
#include "test_util.h"

namespace d88test {
namespace {

Record Sector(int c, int h, int r, int n, Bytes data) {
  Record record;
  record.c = static_cast<std::uint8_t>(c);
  record.h = static_cast<std::uint8_t>(h);
  record.r = static_cast<std::uint8_t>(r);
  record.n = static_cast<std::uint8_t>(n);
  record.data = std::move(data);
  return record;
}

Bytes Filled(std::size_t size, std::uint8_t value) {
  return Bytes(size, value);
}

// Each test writes its D88 bytes to a file of its own and opens it. The reader is declared after
// the folder so that its stream is closed before the folder goes.
class D88ImageTest : public ::testing::Test {
 protected:
  void OpenBytes(const Bytes& bytes) {
    WriteFile(path_, bytes);
    ASSERT_TRUE(image_.Open(path_.string().c_str()));
  }
  void OpenImage(const Image& disk) {
    OpenBytes(disk.Build());
    ASSERT_TRUE(image_.SelectImage(0));
  }
  Bytes Read(int slot, int c, int h, int r, int n, int maximum) {
    Bytes out(static_cast<std::size_t>(maximum > 0 ? maximum : 0) + 16, 0xEE);
    const int got = image_.ReadSector(slot, c, h, r, n, out.data(), maximum);
    out.resize(static_cast<std::size_t>(got));
    return out;
  }

  TempDir dir_;
  std::filesystem::path path_ = dir_ / "disk.d88";
  d88::D88Image image_;
};

TEST(LittleEndian, AssemblesLowByteFirst) {
  const std::uint8_t bytes[] = {0x34, 0x12, 0xFE, 0xCA};
  EXPECT_EQ(d88::Le16(bytes), 0x1234);
  EXPECT_EQ(d88::Le32(bytes), 0xCAFE1234U);
}

TEST_F(D88ImageTest, OpenFailsOnlyForAFileThatCannotBeOpened) {
  EXPECT_FALSE(image_.Open((dir_ / "missing.d88").string().c_str()));
  EXPECT_EQ(image_.ImageCount(), 0);
  EXPECT_FALSE(image_.SelectImage(0));
  OpenBytes({});
  EXPECT_EQ(image_.ImageCount(), 0);
  EXPECT_TRUE(image_.Open(nullptr));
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
  EXPECT_FALSE(reader.ReadFailed());
  std::uint8_t byte = 0;
  EXPECT_EQ(reader.ReadSector(0, 0, 0, 1, 1, &byte, 1), 0);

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

TEST_F(D88ImageTest, NameStopsAtTheFirstNul) {
  Bytes file = Image{}.Build();
  std::memcpy(file.data(), "AB\0CDEFGHIJKLMNO", 16);
  OpenBytes(file);
  ASSERT_TRUE(image_.SelectImage(0));
  EXPECT_EQ(std::string(image_.Name(), 17), std::string("AB") + std::string(15, '\0'));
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
    EXPECT_EQ(image_.ReadSector(0, 0, 0, 1, 1, out.data(), maximum), 0);
  }
  EXPECT_EQ(out[0], data[0]);
  for (int slot : {-1, 164, 1000}) {
    EXPECT_EQ(image_.ReadSector(slot, 0, 0, 1, 1, out.data(), 256), 0);
  }
}

// The sector count of each record bounds the walk: a count of 0 ends it at once, and a record
// whose count says the track ended before it ends it too.
TEST_F(D88ImageTest, SectorCountBoundsTheWalk) {
  struct Case {
    const char* what;
    std::vector<int> counts;  // per record; the wanted sector is the last record
    bool found;
  };
  const Case cases[] = {
      {"consistent count", {3, 3, 3}, true},
      {"count shorter than the track", {2, 2, 2}, false},
      {"count 0 on the matching record", {3, 3, 0}, false},
      {"count 0 before it", {3, 0, 3}, false},
      {"a record's count says the track already ended", {3, 1, 3}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Image disk;
    for (std::size_t i = 0; i < c.counts.size(); ++i) {
      Record record = Sector(0, 0, static_cast<int>(i) + 1, 1, Filled(256, 0x40));
      record.sector_count = static_cast<std::uint16_t>(c.counts[i]);
      disk.tracks[0].push_back(record);
    }
    OpenImage(disk);
    EXPECT_EQ(Read(0, 0, 0, static_cast<int>(c.counts.size()), 1, 256).size(), c.found ? 256U : 0U);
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
  Bytes Run(int slot, int c, int h, int r, int n, int total) {
    const std::size_t wanted = static_cast<std::size_t>(total > 0 ? total : 0);
    Bytes out(wanted + 64, 0xEE);
    const int got = image_.ReadSectors(slot, c, h, r, n, out.data(), total);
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
  struct Case {
    const char* what;
    int n;
    int total;
  };
  const Case cases[] = {{"total 0", 1, 0},
                        {"negative total", 1, -1},
                        {"N -1", -1, 256},
                        {"N 24", 24, 256},
                        {"N 31", 31, 256},
                        {"N 200", 200, 256},
                        {"INT_MIN total", 1, -2147483647 - 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(Run(0, 0, 0, 1, c.n, c.total).empty());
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
  disk.tracks[7] = {Sector(3, 1, 9, 1, Filled(10, 0)), Sector(3, 1, 2, 0, Filled(0, 0)),
                    Sector(200, 7, 2, 3, Filled(300, 0))};
  // The next track follows in the file: the listing must not run on into it.
  disk.tracks[8] = {Sector(4, 0, 1, 1, Filled(16, 0))};
  OpenImage(disk);
  Bytes ids(16, 0xEE);
  ASSERT_EQ(image_.ListSectorIds(7, ids.data(), 16), 12);
  EXPECT_TRUE(
      SameBytes(Bytes({3, 1, 9, 1, 3, 1, 2, 0, 200, 7, 2, 3, 0xEE, 0xEE, 0xEE, 0xEE}), ids));
  EXPECT_EQ(image_.ListSectorIds(7, ids.data(), 12), 12);
  EXPECT_EQ(image_.ListSectorIds(7, ids.data(), 7), 4);
  EXPECT_EQ(image_.ListSectorIds(7, ids.data(), 4), 4);
  EXPECT_EQ(image_.ListSectorIds(7, ids.data(), 3), 0);
  EXPECT_EQ(image_.ListSectorIds(7, ids.data(), -4), 0);
  EXPECT_EQ(image_.ListSectorIds(6, ids.data(), 16), 0);
  EXPECT_EQ(image_.ListSectorIds(164, ids.data(), 16), 0);
}

TEST_F(D88ImageTest, ListSectorIdsStopsAfterARecordWithCountZero) {
  Image disk;
  disk.tracks[0] = {Sector(0, 0, 1, 1, Filled(256, 0)), Sector(0, 0, 2, 1, Filled(256, 0)),
                    Sector(0, 0, 3, 1, Filled(256, 0))};
  disk.tracks[0][1].sector_count = 0;
  OpenImage(disk);
  std::uint8_t ids[64];
  EXPECT_EQ(image_.ListSectorIds(0, ids, sizeof ids), 8);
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

}  // namespace
}  // namespace d88test
