// The extraction run called in the test's own process: CutFile and ExtractionRun.
#include "extract/extract.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "d88/d88_image.h"
#include "d88_writer.h"
#include "expected_messages.h"
#include "extract/catalogue.h"
#include "plain_walk.h"
#include "system_faults.h"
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
    const char* what;
    int argc;
    const char* const* argv;
    const char* usage;
  };
  for (const Case& c : {Case{"no words", 0, empty, "Usage: d88cut [d88file]\n"},
                        Case{"argc 0", 0, uncounted, "Usage: d88cut [d88file]\n"},
                        Case{"an empty name", 1, blank, "Usage: d88cut [d88file]\n"},
                        Case{"a null path", 2, no_path, "Usage: cut [d88file]\n"}}) {
    SCOPED_TRACE(c.what);
    testing::internal::CaptureStderr();
    extract::Console console;
    EXPECT_EQ(extract::ExtractionRun(console, c.argc, c.argv), extract::kExitFailure);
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
    extract::Console console;
    EXPECT_EQ(extract::ExtractionRun(console, 2, argv), extract::kExitIncomplete);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), kCannotRead);
  }
}

// CutFile on its own, on a run that has only opened a D88 file that holds no known disk: 85
// tracks of 16 sectors, more than the work buffer holds.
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
    ASSERT_TRUE(run_.Open("disk.d88"));
    run_.SelectImage(0);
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
  // Whether the cut wrote the whole file.
  bool Cut(int slot, int r, int skip, int length, std::string* err = nullptr) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const extract::FileAccount& file = run_.CutFile("OUT", {slot, r, length}, skip);
    const bool whole = file.write == extract::WriteOutcome::kWritten && file.kept == length;
    testing::internal::GetCapturedStdout();
    const std::string said = testing::internal::GetCapturedStderr();
    if (err != nullptr) {
      *err = said;
    }
    return whole;
  }

  TempDir dir_;
  fs::path saved_;
  extract::Console console_;
  extract::Run run_{console_};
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

// The work buffer's size is the longest cut; skip and length together must fit in it. A cut that
// does not is refused: nothing read, nothing written, and its account says so.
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
    // After a whole cut, whose account the run's file account held last.
    EXPECT_TRUE(Cut(0, 1, 0, 512));
    fs::remove(dir_ / "OUT");
    testing::internal::CaptureStderr();
    const extract::FileAccount& file = run_.CutFile("OUT", {0, 1, c.length}, c.skip);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(file.write, extract::WriteOutcome::kCannotWrite);
    EXPECT_EQ(file.kept, 0);
    EXPECT_TRUE(file.sectors.empty());
    EXPECT_EQ(file.stop, extract::StopReason::kNone);
    EXPECT_FALSE(fs::exists(dir_ / "OUT"));
  }
}

// A read of the D88 file, as against opening it or looking at what it is.
bool IsRead(const SystemCall& call) {
  return call.side == Side::kReader &&
         (call.name == "read" || call.name == "pread" || call.name == "read_file");
}

// Whole runs in this process, each on a D88 file of its own, in a folder of their own.
class RunTest : public ::testing::Test {
 protected:
  struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
  };
  void SetUp() override {
    saved_ = fs::current_path();
    fs::current_path(dir_.path());
  }
  void TearDown() override { fs::current_path(saved_); }

  // The files of the last run are removed first, so that each run's are its own; each run has a
  // D88 file of its own name.
  // With `merged`, standard error goes where standard output does, as 2>&1 puts it, and `out`
  // holds both in the order a person reads them.
  Outcome Run(const Bytes& d88, bool merged = false) {
    for (const std::string& name : Outputs()) {
      fs::remove(dir_ / name);
    }
    const std::string disk = "disk" + std::to_string(runs_++) + ".d88";
    WriteFile(dir_ / disk, d88);
    const char* const argv[] = {"d88cut", disk.c_str(), nullptr};
    Outcome outcome;
    extract::Console console;
    testing::internal::CaptureStdout();
    if (merged) {
      const int saved = MergeStandardError();
      outcome.status = extract::ExtractionRun(console, 2, argv);
      RestoreStandardError(saved);
    } else {
      testing::internal::CaptureStderr();
      outcome.status = extract::ExtractionRun(console, 2, argv);
      outcome.err = testing::internal::GetCapturedStderr();
    }
    outcome.out = testing::internal::GetCapturedStdout();
    return outcome;
  }

  // Runs on `d88` once for each read of the D88 file among `calls` (a clean run's), with that
  // read failing, and hands `check` the outcome and the read's number of each run in which it
  // did. Returns how many runs those were.
  template <typename Check>
  int ForEachFailedRead(const std::vector<SystemCall>& calls, const Bytes& d88, bool merged,
                        Check check) {
    int failed_reads = 0;
    for (std::size_t n = 1; n <= calls.size(); ++n) {
      if (!IsRead(calls[n - 1])) {
        continue;
      }
      SCOPED_TRACE(n);
      Outcome run;
      {
        const SystemFaults fault(static_cast<int>(n), IoError());
        run = Run(d88, merged);
        if (!fault.Failed()) {
          continue;  // a call the run makes only on a clean file
        }
      }
      ++failed_reads;
      check(run, n);
    }
    return failed_reads;
  }

  // What the runs wrote: the folder's names but the D88 files'.
  std::vector<std::string> Outputs() const {
    std::vector<std::string> names = ListDir(dir_.path());
    names.erase(std::remove_if(names.begin(), names.end(),
                               [](const std::string& name) {
                                 return name.size() > 4 && name.substr(name.size() - 4) == ".d88";
                               }),
                names.end());
    return names;
  }

  // Where a run of `row` that got `kept` bytes stopped, by the plain walk: the line that names
  // the sector after the last whole one, missing or short.
  static std::string Stop(const PlainWalk& walk, const char* name, const extract::Extent& row,
                          std::size_t kept) {
    int slot = row.slot;
    int r = row.first_sector;
    for (std::size_t k = 0; k < kept / 256; ++k) {
      if (++r > 16) {
        r = 1;
        ++slot;
      }
    }
    const int c = slot >> 1;
    const int h = slot & 1;
    int size = 0;
    d88::SectorHealth health;
    return walk.FindSector(slot, c, h, r, 1, &size, &health) ? StoppedAtShort(name, c, h, r, size)
                                                             : StoppedAtMissing(name, c, h, r);
  }

  // What a run on `d88` must say on standard output and write for the images of `kinds` (its
  // first image of each), by the plain walk: the recognition line, the cutting lines, and each
  // file with the bytes the dump holds for it. Short files are named in `short_reads`.
  static std::string Expected(const Bytes& d88, const std::vector<int>& images,
                              std::vector<std::pair<std::string, Bytes>>& files,
                              std::string* short_reads = nullptr) {
    PlainWalk walk(d88);
    walk.SetSectorRange(1, 16);
    std::string out;
    for (int index : images) {
      EXPECT_TRUE(walk.SelectImage(index));
      const Bytes label = walk.ReadSector(0, 0, 0, 17, 1, 256);
      for (const extract::DiskKind& disk : extract::kDiskKinds) {
        if (label.size() >= 16 && std::equal(disk.label.begin(), disk.label.end(), label.begin())) {
          out += disk.recognised;
          extract::ForEachFile(disk, [&](const char* name, const extract::Extent& row) {
            out += std::string("cutting ... ") + name + "\n";
            Bytes bytes = walk.ReadSectors(row.slot, row.slot >> 1, row.slot & 1, row.first_sector,
                                           1, row.length);
            if (short_reads != nullptr && static_cast<int>(bytes.size()) < row.length) {
              *short_reads += ShortRead(name, row.length, static_cast<int>(bytes.size())) +
                              Stop(walk, name, row, bytes.size());
            }
            files.emplace_back(name, std::move(bytes));
          });
          break;
        }
      }
    }
    return out;
  }

  void ExpectFiles(const std::vector<std::pair<std::string, Bytes>>& files) {
    std::vector<std::string> names;
    for (const auto& [name, bytes] : files) {
      names.push_back(name);
      EXPECT_TRUE(SameBytes(bytes, ReadFile(dir_ / name))) << name;
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    EXPECT_EQ(Outputs(), names);
  }

  TempDir dir_;
  fs::path saved_;
  int runs_ = 0;
};

// What the dump says of a sector that a cut reads is said once, naming the file and the
// sector; the file holds the dump's bytes all the same. A read error or a differing copy makes
// the status 2; a deleted-data mark is a note.
TEST_F(RunTest, SaysWhatTheDumpSaysOfEachSectorACutReads) {
  struct Case {
    const char* what;
    std::function<void(Image&)> change;
    std::string err;
    int status;
  };
  const auto set = [](int slot, int r, std::uint8_t status, std::uint8_t mark) {
    return [=](Image& disk) {
      Record& record = disk.tracks[slot][static_cast<std::size_t>(r - 1)];
      record.status = status;
      record.deleted_mark = mark;
    };
  };
  const auto copy = [](int slot, int r, bool differs) {
    return [=](Image& disk) {
      Record copied = disk.tracks[slot][static_cast<std::size_t>(r - 1)];
      if (differs) {
        copied.data[100] ^= 0x40;
      }
      disk.tracks[slot].push_back(copied);
    };
  };
  const std::vector<Case> cases = {
      {"data CRC error", set(50, 3, 0xB0, 0), SectorReadError("MA001", 25, 0, 3, 0xB0), 2},
      {"ID CRC error in a file's first sector", set(9, 1, 0xA0, 0),
       SectorReadError("OPMPRG", 4, 1, 1, 0xA0), 2},
      {"no address mark in a file's last sector", set(10, 12, 0xE0, 0),
       SectorReadError("OPMPRG", 5, 0, 12, 0xE0), 2},
      {"no data mark", set(72, 16, 0xF0, 0), SectorReadError("MA013", 36, 0, 16, 0xF0), 2},
      {"a code of the dumping tool's own", set(58, 6, 0x42, 0),
       SectorReadError("MB002", 29, 0, 6, 0x42), 2},
      {"another", set(58, 7, 0x01, 0), SectorReadError("MB002", 29, 0, 7, 0x01), 2},
      {"deleted data by status", set(12, 11, 0x10, 0), SectorDeleted("MA000", 6, 0, 11), 0},
      {"deleted data by mark", set(13, 13, 0, 0x10), SectorDeleted("MA000", 6, 1, 13), 0},
      {"both, once", set(13, 1, 0x10, 0x10), SectorDeleted("MA000", 6, 1, 1), 0},
      {"a read error in deleted data", set(69, 5, 0xB0, 0x01),
       SectorReadError("MA004", 34, 1, 5, 0xB0) + SectorDeleted("MA004", 34, 1, 5), 2},
      {"a later record with other data", copy(70, 9, true), SectorDifferingCopy("MA007", 35, 0, 9),
       2},
      {"an identical later record", copy(70, 9, false), "", 0},
      {"two sectors of one file, in run order",
       [&](Image& disk) {
         set(51, 1, 0xA0, 0)(disk);
         set(50, 16, 0xB0, 0)(disk);
       },
       SectorReadError("MA001", 25, 0, 16, 0xB0) + SectorReadError("MA001", 25, 1, 1, 0xA0), 2},
      {"a flagged sector, then a missing one",
       [&](Image& disk) {
         set(50, 3, 0xB0, 0)(disk);
         disk.tracks[51].erase(disk.tracks[51].begin() + 4);
       },
       SectorReadError("MA001", 25, 0, 3, 0xB0) + ShortRead("MA001", 7680, 5120) +
           StoppedAtMissing("MA001", 25, 1, 5),
       2},
      // Copy protection and the like live where no cut reads: nothing is said of them.
      {"flagged sectors that no cut reads",
       [&](Image& disk) {
         set(0, 1, 0xB0, 0x10)(disk);
         set(58, 15, 0xE0, 0)(disk);
         set(12, 10, 0, 0)(disk);
         set(75, 1, 0xF0, 0x10)(disk);
         disk.tracks[0].back().status = 0xB0;  // the label sector
         copy(58, 16, true)(disk);
         copy(0, 17, true)(disk);
       },
       "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Image disk = LabelledDisk(kDiskALabel);
    c.change(disk);
    const Bytes d88 = disk.Build();
    std::vector<std::pair<std::string, Bytes>> files;
    const std::string out = Expected(d88, {0}, files);
    const Outcome run = Run(d88);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, out);
    EXPECT_EQ(run.err, c.err);
    ExpectFiles(files);
  }
}

// Disk B's files are named too, and a second image's sectors by its own files.
TEST_F(RunTest, EachImageNamesItsOwnFiles) {
  Image disk_b = LabelledDisk(kDiskBLabel);
  disk_b.tracks[59][0].status = 0xB0;
  disk_b.tracks[61].push_back(disk_b.tracks[61][12]);
  disk_b.tracks[61].back().data[0] ^= 1;
  Image disk_a = LabelledDisk(kDiskALabel);
  disk_a.tracks[6][0].deleted_mark = 0x10;
  const Bytes d88 = Concat({disk_b, disk_a});
  std::vector<std::pair<std::string, Bytes>> files;
  const std::string out = Expected(d88, {0, 1}, files);
  const Outcome run = Run(d88);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, out);
  EXPECT_EQ(run.err, SectorReadError("MB100", 29, 1, 1, 0xB0) +
                         SectorDifferingCopy("MB108", 30, 1, 13) +
                         SectorDeleted("PSGPRG", 3, 0, 1));
  ExpectFiles(files);
}

// An image whose disk size reaches past the end of the file is said, with how much of it there
// is, and its cuts take what is there. A header cut short at the end is no image.
TEST_F(RunTest, AnImageCutShortIsSaid) {
  const Image disk = LabelledDisk(kDiskALabel);
  const Bytes whole = disk.Build();
  const std::int64_t size = static_cast<std::int64_t>(whole.size());
  struct Case {
    const char* what;
    std::size_t length;
    std::string err;  // before the short reads
    int status;
  };
  const std::size_t label_track = disk.TrackOffset(0);
  // 100 bytes into the data of a track's fourth record of 256 bytes.
  constexpr std::size_t kInsideR4 = 3 * (kRecordHeaderBytes + 256) + kRecordHeaderBytes + 100;
  const Case cases[] = {
      {"inside the header", kHeaderBytes - 1, NotD88File(), 0},
      {"right after the header", kHeaderBytes, ImageCutShort(1, size, 688), 2},
      {"before the label sector", label_track + 100,
       ImageCutShort(1, size, static_cast<std::int64_t>(label_track) + 100), 2},
      {"inside a cut", disk.TrackOffset(50) + kInsideR4,
       ImageCutShort(1, size, static_cast<std::int64_t>(disk.TrackOffset(50) + kInsideR4)), 2},
      {"after every cut", disk.TrackOffset(75) + 10,
       ImageCutShort(1, size, static_cast<std::int64_t>(disk.TrackOffset(75)) + 10), 2},
      {"one byte short", whole.size() - 1, ImageCutShort(1, size, size - 1), 2},
      {"whole", whole.size(), "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes d88(whole.begin(), whole.begin() + static_cast<long>(c.length));
    std::vector<std::pair<std::string, Bytes>> files;
    std::string short_reads;
    const bool has_image = c.length >= kHeaderBytes;
    const std::string out = has_image ? Expected(d88, {0}, files, &short_reads) : std::string();
    // An image cut before its label is no known disk either.
    const std::string unknown = has_image && out.empty() ? NoKnownDisk(1) : "";
    const Outcome run = Run(d88);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, out);
    std::string err = c.err;
    err += short_reads;
    err += unknown;
    EXPECT_EQ(run.err, err);
    ExpectFiles(files);
  }

  SCOPED_TRACE("the second of two images");
  Bytes two = Concat({LabelOnly(kUserDiskLabel), disk});
  two.resize(two.size() - 5000);
  const Outcome run = Run(two);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, ImageCutShort(2, size, size - 5000));
}

// A file with no disk the tool knows says so, with how many images it looked at; nothing is
// written and the status stays 0, so that a script can run the tool over a folder of files.
Bytes WithByte(Bytes bytes) {
  bytes.push_back(0);
  return bytes;
}

TEST_F(RunTest, NoKnownDiskIsSaid) {
  struct Case {
    const char* what;
    Bytes file;
    int images;
    std::string past;  // what is said of the images past the 64th
    int status;
  };
  Image short_label = LabelOnly(kDiskALabel);
  short_label.tracks[0][0].data.resize(15);
  const Image unknown = LabelOnly("(d)SYSTEM\xA5X1 D'\xA5");
  const std::int64_t size = static_cast<std::int64_t>(unknown.Build().size());
  std::vector<Case> cases = {
      {"a disk without a label", StandardDisk().Build(), 1, "", 0},
      {"two of them", Concat({StandardDisk(), StandardDisk()}), 2, "", 0},
      {"a label sector of 15 bytes", short_label.Build(), 1, "", 0},
      {"64 images, the most that are looked at", Concat(std::vector<Image>(64, unknown)), 64, "",
       0},
      // What follows the 64th may be a disk the tool knows, left uncut: said, and not a success.
      {"seventy images, of which 64 are looked at", Concat(std::vector<Image>(70, unknown)), 64,
       ImagesPastLimit(64, 64 * size), 2},
      {"64 images and one byte", WithByte(Concat(std::vector<Image>(64, unknown))), 64,
       ImagesPastLimit(64, 64 * size), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome run = Run(c.file);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.past + NoKnownDisk(c.images));
    EXPECT_TRUE(Outputs().empty());
  }
  // An unknown image beside a known one is passed over in silence.
  const Outcome mixed = Run(Concat({StandardDisk(), LabelOnly(kUserDiskLabel)}));
  EXPECT_EQ(mixed.status, 0);
  EXPECT_EQ(mixed.out, kUserDisk);
  EXPECT_EQ(mixed.err, "");
}

// A file that cannot be a D88 file, by its length or its first image's header, says so in one
// message, instead of saying that it is cut short or holds no known disk; the status is that of
// no known disk. A file in which a label is known is cut, whatever its first header holds.
TEST_F(RunTest, AFileThatCannotBeD88IsSaidSo) {
  const Bytes zip = {'P', 'K', 0x03, 0x04, 0x14, 0x00, 0x00, 0x00, 0x08, 0x00};
  Bytes text;
  while (text.size() < 30000) {
    const std::string line = "These are the notes of a disk, kept beside its D88 file.\n";
    text.insert(text.end(), line.begin(), line.end());
  }
  std::mt19937 random(27);
  Bytes noise(30321);
  std::generate(noise.begin(), noise.end(),
                [&random] { return static_cast<std::uint8_t>(random()); });
  // A disk whose header is not a D88 header, cut short: only the header is said.
  Image odd_media = StandardDisk();
  odd_media.media_type = 0x55;
  Bytes odd_media_short = odd_media.Build();
  odd_media_short.resize(odd_media_short.size() / 2);
  Image control_name = StandardDisk();
  control_name.name = "line one\nline";
  struct Case {
    const char* what;
    Bytes file;
  };
  const Case cases[] = {
      {"an empty file", {}},
      {"a zip file", zip},
      {"a text file", text},
      {"random bytes", noise},
      {"an odd media type, cut short", odd_media_short},
      {"a control character in the name", control_name.Build()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome run = Run(c.file);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, NotD88File());
    EXPECT_TRUE(Outputs().empty());
  }

  // Recognition does not look at the header: Disk A with an odd media type is cut as ever, and
  // so is a Disk A after a first image whose header fails, whose being cut short is still said.
  for (const bool second : {false, true}) {
    SCOPED_TRACE(second ? "Disk A after an odd first image" : "Disk A with an odd media type");
    Image disk_a = LabelledDisk(kDiskALabel);
    disk_a.media_type = 0xFF;
    Bytes d88 = second ? Concat({odd_media, LabelledDisk(kDiskALabel)}) : disk_a.Build();
    d88.resize(d88.size() - 1000);
    std::vector<std::pair<std::string, Bytes>> files;
    std::string short_reads;
    const std::string out = Expected(d88, {second ? 1 : 0}, files, &short_reads);
    const Outcome run = Run(d88);
    const std::int64_t image_size =
        static_cast<std::int64_t>(LabelledDisk(kDiskALabel).Build().size());
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, out);
    EXPECT_EQ(run.err, ImageCutShort(second ? 2 : 1, image_size, image_size - 1000) + short_reads);
    ExpectFiles(files);
  }
}

// A file whose first header is not a D88 header, and whose label sector cannot be read: the
// failure leaves open whether it is a D88 file, which the account (the web page's) says, where the
// same file read cleanly cannot be one.
TEST_F(RunTest, AnUnreadableLabelLeavesOpenWhetherTheFileIsD88) {
  Image odd;
  odd.media_type = 0x55;
  // Far from the file's start and end, which opening it and the look for its end read.
  constexpr std::size_t kFiller = 70000;
  Bytes label(256, 0);
  const std::string unknown = "NOT A KNOWN DISK";
  std::copy(unknown.begin(), unknown.end(), label.begin());
  odd.tracks[0] = {{0, 0, 1, 1, Bytes(kFiller, 0x11), {}, {}}, {0, 0, 17, 1, label, {}, {}}};
  odd.tracks[1] = {{0, 1, 1, 1, Bytes(kFiller, 0x22), {}, {}}};
  WriteFile(dir_ / "odd.d88", odd.Build());
  const auto run = [](std::string& err) {
    const char* const argv[] = {"d88cut", "odd.d88", nullptr};
    extract::Console console;
    extract::Run extraction(console);
    testing::internal::CaptureStderr();
    extract::RunAccount account = extraction.Extract(2, argv);
    err = testing::internal::GetCapturedStderr();
    return account;
  };
  std::string err;
  const extract::RunAccount clean = run(err);
  EXPECT_TRUE(clean.not_a_d88_file);
  EXPECT_EQ(err, NotD88File());

  const std::int64_t label_data =
      static_cast<std::int64_t>(odd.TrackOffset(0) + 2 * kRecordHeaderBytes + kFiller);
  SystemFaults bad_spot(0, IoError());
  bad_spot.MakeUnreadable(label_data, label_data + 256);
  const extract::RunAccount spoilt = run(err);
  EXPECT_TRUE(bad_spot.Failed());
  EXPECT_TRUE(spoilt.read_failed);
  EXPECT_FALSE(spoilt.not_a_d88_file);
  EXPECT_EQ(err, kCannotRead);
  EXPECT_EQ(extract::ExitStatus(spoilt), extract::kExitIncomplete);
}

// A disk is recognised by its label sector alone: after Disk A is cut, the work buffer holds
// its last cut, whose first sector here starts with Disk B's label; that is no Disk B.
TEST_F(RunTest, ACutIsNeverTakenForALabel) {
  Image disk = LabelledDisk(kDiskALabel);
  std::copy(kDiskBLabel.begin(), kDiskBLabel.end(), disk.tracks[58][5].data.begin());
  const Bytes d88 = disk.Build();
  std::vector<std::pair<std::string, Bytes>> files;
  const std::string out = Expected(d88, {0}, files);
  const Outcome run = Run(d88);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, out);
  EXPECT_EQ(run.out.find(kDiskB), std::string::npos);
  EXPECT_EQ(run.err, "");
  ExpectFiles(files);
  EXPECT_EQ(files.size(), 19U);
  const Bytes mb002 = ReadFile(dir_ / "MB002");
  ASSERT_GE(mb002.size(), 16U);
  EXPECT_TRUE(SameBytes(ToBytes(kDiskBLabel), Bytes(mb002.begin(), mb002.begin() + 16)));
}

// A failed read of the D88 file is said once, wherever it falls, and nothing the failure could
// have made up is said: no image cut short, no file with no known disk. Among the failures is
// the one inside a User Disk's label sector after its label was read, which the buffer's end
// splits: the disk is recognised, and the failure said all the same.
TEST_F(RunTest, AFailedReadIsSaidOnceWhereverItFalls) {
  Image disk;
  // The label sector's data starts 100 bytes before the end of the fill that the label walk
  // makes from the track's start, 688 + 64 KiB.
  constexpr std::size_t kFiller = 65536 - 100 - 2 * kRecordHeaderBytes;
  Bytes label(256, 0);
  std::copy(kUserDiskLabel.begin(), kUserDiskLabel.end(), label.begin());
  disk.tracks[0] = {{0, 0, 1, 1, Bytes(kFiller, 0x11), {}, {}}, {0, 0, 17, 1, label, {}, {}}};
  const Bytes d88 = disk.Build();
  std::vector<SystemCall> calls;
  {
    const SystemFaults none(0, 0);
    const Outcome clean = Run(d88);
    ASSERT_EQ(clean.status, 0);
    ASSERT_EQ(clean.out, kUserDisk);
    ASSERT_EQ(clean.err, "");
    calls = none.Calls();
  }
  bool recognised_despite_failure = false;
  ForEachFailedRead(calls, d88, true, [&](const Outcome& run, std::size_t /*n*/) {
    EXPECT_EQ(run.status, 2);
    // Every read comes before the disk is recognised, and the failure is said at once.
    const std::string failed = kCannotRead;
    EXPECT_TRUE(run.out == failed || run.out == failed + kUserDisk) << run.out;
    recognised_despite_failure = recognised_despite_failure || run.out != failed;
  });
  EXPECT_TRUE(recognised_despite_failure);
}

// A file cut short: a failed read while its end is looked for could pass for the end, and is
// said instead; the same file read cleanly says where it ends.
TEST_F(RunTest, AFailedReadIsNotTakenForTheEndOfTheFile) {
  Bytes d88 = LabelledDisk(kUserDiskLabel).Build();
  const std::int64_t size = static_cast<std::int64_t>(d88.size());
  d88.resize(d88.size() - 1000);
  std::vector<SystemCall> calls;
  {
    const SystemFaults none(0, 0);
    const Outcome clean = Run(d88);
    EXPECT_EQ(clean.status, 2);
    EXPECT_EQ(clean.err, ImageCutShort(1, size, size - 1000));
    calls = none.Calls();
  }
  // The calls that opening the file makes, the run's first.
  std::size_t open_calls = 0;
  {
    const SystemFaults none(0, 0);
    d88::D88Image reader;
    ASSERT_TRUE(
        reader.Open((dir_ / ("disk" + std::to_string(runs_ - 1) + ".d88")).u8string().c_str()));
    open_calls = none.Calls().size();
  }
  const int failed_reads =
      ForEachFailedRead(calls, d88, false, [&](const Outcome& run, std::size_t n) {
        EXPECT_EQ(run.status, 2);
        // The failure said once; the true end too, where the failure did not fall while it was
        // looked for, before or after it.
        const std::string cut_short = ImageCutShort(1, size, size - 1000);
        const std::string failed = kCannotRead;
        EXPECT_TRUE(run.err == failed || run.err == cut_short + failed ||
                    run.err == failed + cut_short)
            << run.err;
        // A failure while the file is opened is said before anything of its images.
        if (n <= open_calls) {
          EXPECT_EQ(run.err.find(failed), 0U) << run.err;
        }
      });
  // The reads of the open and of the look for the file's end at the least.
  EXPECT_GE(failed_reads, 2);
}

// A cut that skips the first bytes of its run names only the sectors whose bytes reach its file.
TEST_F(RunTest, ASkippedSectorIsNotNamed) {
  Image disk = StandardDisk();
  disk.tracks[20][0].status = 0xB0;  // R 1
  disk.tracks[20][1].status = 0xA0;  // R 2
  WriteFile(dir_ / "flagged.d88", disk.Build());
  extract::Console console;
  extract::Run run(console);
  ASSERT_TRUE(run.Open("flagged.d88"));
  run.SelectImage(0);
  struct Case {
    int skip;
    int length;
    std::string err;
  };
  const std::string first = SectorReadError("OUT", 10, 0, 1, 0xB0);
  const std::string second = SectorReadError("OUT", 10, 0, 2, 0xA0);
  const Case cases[] = {
      {0, 512, first + second}, {255, 257, first + second}, {256, 256, second},
      {257, 255, second},       {511, 1, second},           {512, 256, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.skip);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const extract::FileAccount& file = run.CutFile("OUT", {20, 1, c.length}, c.skip);
    EXPECT_EQ(file.write, extract::WriteOutcome::kWritten);
    EXPECT_EQ(file.kept, c.length);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err);
  }
}

}  // namespace
}  // namespace d88test
