// The run's account: what a run on a few small disks records of each image, file and sector, and
// the exit status as a function of the account alone.
#include "extract/run_account.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "d88_writer.h"
#include "extract/catalogue.h"
#include "extract/extract.h"
#include "extract/sha1.h"
#include "plain_walk.h"
#include "test_util.h"

namespace d88test {
namespace {

namespace fs = std::filesystem;

using extract::FileAccount;
using extract::ImageAccount;
using extract::RunAccount;
using extract::StopReason;
using extract::WriteOutcome;

// Disk B's MB101: slot 59 (C 29, H 1), R 2 to R 4.
constexpr int kSlot = 59;
constexpr int kR = 3;  // its second sector

class RunAccountTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = fs::current_path();
    fs::current_path(dir_.path());
  }
  // GoogleTest calls this before it destroys the fixture's members, so the process has left the
  // folder by the time dir_ goes. Windows does not remove a folder that is a process's current
  // one.
  void TearDown() override { fs::current_path(saved_); }

  // The account of a run on `d88`, stored as `name`; its messages are not what is checked here.
  static RunAccount Account(const Bytes& d88, const std::string& name = "disk.d88",
                            bool describe_tracks = false) {
    WriteFile(name, d88);
    const char* const argv[] = {"d88cut", name.c_str(), nullptr};
    extract::Console console;
    // A run describes tracks only when asked to.
    extract::Run run = describe_tracks ? extract::Run(console, true) : extract::Run(console);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    RunAccount account = run.Extract(2, argv);
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    return account;
  }

  // Gives a reference into `image`, so the account must outlive it. A name that is not there fails
  // the test without ending it, and the caller goes on with an empty account.
  static const FileAccount& File(const ImageAccount& image, const std::string& name) {
    for (const FileAccount& file : image.files) {
      if (file.name == name) {
        return file;
      }
    }
    ADD_FAILURE() << name << " is not in the account";
    // Static because it is returned by reference; a local one would be gone before the caller
    // looked at it.
    static const FileAccount none;
    return none;
  }

  TempDir dir_;
  fs::path saved_;
};

// A whole Disk B: every file in cut order, whole and written, each with the sectors the plain
// walk steps through, all found and read whole.
TEST_F(RunAccountTest, AWholeDiskAccountsForEveryFileAndSector) {
  const Bytes d88 = LabelledDisk(kDiskBLabel).Build();
  const RunAccount account = Account(d88);
  EXPECT_TRUE(account.opened);
  EXPECT_FALSE(account.usage_error);
  EXPECT_FALSE(account.read_failed);
  EXPECT_FALSE(account.out_of_memory);
  EXPECT_TRUE(account.known);
  EXPECT_EQ(account.images_looked_at, 1);
  ASSERT_EQ(account.images.size(), 1U);
  const ImageAccount& image = account.images[0];
  EXPECT_EQ(image.index, 0);
  ASSERT_NE(image.kind, nullptr);
  EXPECT_STREQ(image.kind->name, "Disk B");
  EXPECT_EQ(image.disk_size, d88.size());
  EXPECT_EQ(image.held, static_cast<std::int64_t>(d88.size()));
  EXPECT_FALSE(image.CutShort());
  EXPECT_TRUE(image.label.found);
  EXPECT_EQ(image.label.r, 17);
  EXPECT_TRUE(image.tracks.empty()) << "tracks are described only when asked";

  PlainWalk walk(d88);
  walk.SetSectorRange(1, 16);
  ASSERT_TRUE(walk.SelectImage(0));
  std::size_t i = 0;
  extract::ForEachFile(*image.kind, [&](const char* name, const extract::Extent& extent) {
    SCOPED_TRACE(name);
    ASSERT_LT(i, image.files.size());
    const FileAccount& file = image.files[i++];
    EXPECT_EQ(file.name, name);
    EXPECT_EQ(file.extent.slot, extent.slot);
    EXPECT_EQ(file.extent.first_sector, extent.first_sector);
    EXPECT_EQ(file.length, extent.length);
    EXPECT_EQ(file.kept, extent.length);
    EXPECT_EQ(file.stop, StopReason::kNone);
    EXPECT_EQ(file.write, WriteOutcome::kWritten);
    EXPECT_TRUE(extract::Sound(file));
    EXPECT_EQ(extract::HowItCameOut(file), extract::CameOut::kWhole);
    // The digest of the bytes the file holds.
    const Bytes written = ReadFile(name);
    EXPECT_EQ(file.sha1, extract::Sha1(written.data(), written.size()));
    std::vector<d88::SectorReport> expected;
    walk.ReadSectors(extent.slot, extent.slot >> 1, extent.slot & 1, extent.first_sector, 1,
                     extent.length, &expected);
    ASSERT_EQ(file.sectors.size(), expected.size());
    ASSERT_EQ(file.sectors.size(), static_cast<std::size_t>(extent.length / 256));
    for (std::size_t k = 0; k < expected.size(); ++k) {
      const extract::SectorUse& sector = file.sectors[k];
      EXPECT_EQ(sector.slot, expected[k].slot);
      EXPECT_EQ(sector.c, expected[k].c);
      EXPECT_EQ(sector.h, expected[k].h);
      EXPECT_EQ(sector.r, expected[k].r);
      EXPECT_EQ(sector.n, 1);
      EXPECT_TRUE(sector.found && sector.whole);
      EXPECT_EQ(sector.data_size, 256);
      EXPECT_TRUE(extract::InFile(file, k));
    }
  });
  EXPECT_EQ(i, image.files.size());
  EXPECT_EQ(image.files.size(), 18U);
  EXPECT_EQ(extract::ExitStatus(account), extract::kExitOk);
}

// A sector of MB101 changed in each way a dump can spoil it: where the file stops, why, the
// sectors it looked for, and what it says of the run.
TEST_F(RunAccountTest, AFileSaysWhereAndWhyItStopped) {
  struct Case {
    const char* what;
    std::size_t sectors;
    std::function<void(Record&, std::vector<Record>&)> change;
    StopReason stop;
    int kept;
    int last_data_size;
    bool last_found;
    bool sound;
    extract::CameOut came_out;
  };
  const Case cases[] = {
      {"missing", 2,
       [](Record&, std::vector<Record>& track) { track.erase(track.begin() + kR - 1); },
       StopReason::kMissing, 256, 0, false, false, extract::CameOut::kShort},
      {"short", 2, [](Record& record, std::vector<Record>&) { record.data.resize(100); },
       StopReason::kShort, 256, 100, true, false, extract::CameOut::kShort},
      {"a data CRC error", 3, [](Record& record, std::vector<Record>&) { record.status = 0xB0; },
       StopReason::kNone, 768, 256, true, false, extract::CameOut::kFlagged},
      {"deleted data", 3, [](Record& record, std::vector<Record>&) { record.deleted_mark = 0x10; },
       StopReason::kNone, 768, 256, true, true, extract::CameOut::kWhole},
      {"a later record with other data", 3,
       [](Record& record, std::vector<Record>& track) {
         Record copy = record;
         copy.data[0] ^= 1;
         track.push_back(copy);
       },
       StopReason::kNone, 768, 256, true, false, extract::CameOut::kFlagged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Image disk = LabelledDisk(kDiskBLabel);
    std::vector<Record>& track = disk.tracks[kSlot];
    c.change(track[kR - 1], track);
    const RunAccount account = Account(disk.Build());
    ASSERT_EQ(account.images.size(), 1U);
    const FileAccount& file = File(account.images[0], "MB101");
    EXPECT_EQ(file.stop, c.stop);
    EXPECT_EQ(file.kept, c.kept);
    EXPECT_EQ(file.length, 768);
    EXPECT_EQ(file.write, WriteOutcome::kWritten) << "a file cut short is written all the same";
    ASSERT_EQ(file.sectors.size(), c.sectors);
    const extract::SectorUse& at = file.sectors[1];
    EXPECT_EQ(at.slot, kSlot);
    EXPECT_EQ(at.c, 29);
    EXPECT_EQ(at.h, 1);
    EXPECT_EQ(at.r, kR);
    EXPECT_EQ(at.found, c.last_found);
    EXPECT_EQ(at.data_size, c.last_data_size);
    EXPECT_EQ(at.whole, c.stop == StopReason::kNone);
    EXPECT_EQ(extract::InFile(file, 1), c.stop == StopReason::kNone);
    EXPECT_EQ(extract::Sound(file), c.sound);
    EXPECT_EQ(extract::HowItCameOut(file), c.came_out);
    EXPECT_EQ(fs::file_size("MB101"), static_cast<std::uintmax_t>(c.kept));
    EXPECT_EQ(extract::ExitStatus(account), c.sound ? extract::kExitOk : extract::kExitIncomplete);
  }
}

// An image the file ends inside: how much of it there is, and the files past the end stop short.
TEST_F(RunAccountTest, AnImageCutShortSaysHowMuchThereIs) {
  const Image disk = LabelledDisk(kDiskBLabel);
  Bytes d88 = disk.Build();
  const std::size_t end = disk.TrackOffset(61);  // before MB106, MB107 and MB108
  d88.resize(end);
  const RunAccount account = Account(d88);
  ASSERT_EQ(account.images.size(), 1U);
  const ImageAccount& image = account.images[0];
  EXPECT_TRUE(image.CutShort());
  EXPECT_EQ(image.held, static_cast<std::int64_t>(end));
  EXPECT_EQ(image.disk_size, disk.Build().size());
  EXPECT_EQ(File(image, "MB105").stop, StopReason::kNone);
  for (const char* name : {"MB106", "MB107", "MB108"}) {
    SCOPED_TRACE(name);
    const FileAccount& file = File(image, name);
    EXPECT_EQ(file.kept, 0);
    EXPECT_EQ(file.stop, StopReason::kMissing);
    EXPECT_EQ(extract::HowItCameOut(file), extract::CameOut::kEmpty);
    ASSERT_EQ(file.sectors.size(), 1U);
    EXPECT_FALSE(file.sectors[0].found);
  }
  EXPECT_EQ(extract::ExitStatus(account), extract::kExitIncomplete);
}

// Names that cannot take a file: a folder, and the D88 file itself.
TEST_F(RunAccountTest, AFileThatCannotBeWrittenSaysWhy) {
  fs::create_directory("MA100");
  const RunAccount account = Account(LabelledDisk(kDiskBLabel).Build(), "MB108");
  ASSERT_EQ(account.images.size(), 1U);
  const ImageAccount& image = account.images[0];
  EXPECT_EQ(File(image, "MA100").write, WriteOutcome::kNotAFile);
  EXPECT_EQ(File(image, "MB108").write, WriteOutcome::kTheD88File);
  for (const char* name : {"MA100", "MB108"}) {
    EXPECT_EQ(extract::HowItCameOut(File(image, name)), extract::CameOut::kNotWritten) << name;
    EXPECT_FALSE(File(image, name).sha1.has_value()) << name;
  }
  EXPECT_EQ(File(image, "MB108").kept, 1280) << "read whole, only not written";
  EXPECT_EQ(File(image, "MA101").write, WriteOutcome::kWritten);
  EXPECT_EQ(extract::ExitStatus(account), extract::kExitIncomplete);
}

// An image that is no known disk has no kind and no files; one of each kind in one file.
TEST_F(RunAccountTest, EachImageHasItsKindOrNone) {
  // One image without a label, one of a kind that has no files, and one with files. The run counts
  // as known although its first image is not.
  const RunAccount account =
      Account(Concat({StandardDisk(), LabelOnly(kUserDiskLabel), LabelledDisk(kDiskALabel)}));
  ASSERT_EQ(account.images.size(), 3U);
  EXPECT_EQ(account.images[0].kind, nullptr);
  EXPECT_FALSE(account.images[0].label.found);
  ASSERT_NE(account.images[1].kind, nullptr);
  EXPECT_STREQ(account.images[1].kind->name, "User Disk");
  EXPECT_TRUE(account.images[1].files.empty());
  ASSERT_NE(account.images[2].kind, nullptr);
  EXPECT_STREQ(account.images[2].kind->name, "Disk A");
  EXPECT_EQ(account.images[2].files.size(), 19U);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(account.images[static_cast<std::size_t>(i)].index, i);
  }
  EXPECT_TRUE(account.known);

  // A run that knows none of its images still ends with success: there was nothing to cut, so
  // nothing is incomplete.
  const RunAccount unknown = Account(StandardDisk().Build(), "unknown.d88");
  EXPECT_FALSE(unknown.known);
  EXPECT_EQ(extract::ExitStatus(unknown), extract::kExitOk);
  // The file exists but holds no bytes, so it opens and has no images.
  const RunAccount missing = Account({}, "empty.d88");
  EXPECT_TRUE(missing.opened);
  EXPECT_TRUE(missing.images.empty());
}

// What each image's account holds of its header and its label sector, as the web page shows it:
// a known disk, an unknown one, a label record missing, one with no data, one shorter than a
// label, one just long enough, and an image the file ends inside.
TEST_F(RunAccountTest, EachImageAccountsForItsHeaderAndLabel) {
  const auto label_of = [](const std::string& label, std::size_t size) {
    Image image = LabelOnly(label);
    image.tracks[0][0].data.resize(size);
    return image;
  };
  struct Case {
    const char* what;
    Image image;
    const char* kind;  // null: none
    bool found;
    int data_size;
    bool whole;
  };
  Image no_label;
  no_label.tracks[0] = {{0, 0, 1, 1, SectorPattern(0, 1), {}, {}}};
  std::vector<Case> cases = {
      {"Disk A", LabelledDisk(kDiskALabel), "Disk A", true, 256, true},
      {"an unknown label", label_of("NOT A KNOWN DISK", 256), nullptr, true, 256, true},
      {"no label record", no_label, nullptr, false, 0, false},
      {"a label record without data", label_of(kUserDiskLabel, 0), nullptr, true, 0, false},
      {"a label of 15 bytes", label_of(kUserDiskLabel, 15), nullptr, true, 15, false},
      {"a label of 16 bytes", label_of(kUserDiskLabel, 16), "User Disk", true, 16, true},
      {"cut short", LabelOnly(kDiskBLabel), "Disk B", true, 256, true},
  };
  std::vector<Image> images;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    Image& image = cases[i].image;
    // One name of the 16 bytes a header holds, with no NUL after it there.
    image.name = i == 1 ? "AN IMAGE NAME 16" : "IMAGE " + std::to_string(i);
    image.media_type = i % 2 == 0 ? 0x10 : 0x20;
    images.push_back(image);
  }
  Bytes d88 = Concat(images);
  constexpr std::size_t kCut = 100;
  d88.resize(d88.size() - kCut);
  const RunAccount account = Account(d88);
  ASSERT_EQ(account.images.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    const ImageAccount& image = account.images[i];
    const std::uint32_t size = static_cast<std::uint32_t>(c.image.Build().size());
    EXPECT_EQ(image.index, static_cast<int>(i));
    EXPECT_STREQ(image.name.data(), c.image.name.c_str());
    EXPECT_EQ(image.media_type, c.image.media_type);
    EXPECT_EQ(image.disk_size, size);
    EXPECT_EQ(image.held, static_cast<std::int64_t>(i + 1 < cases.size() ? size : size - kCut));
    if (c.kind == nullptr) {
      EXPECT_EQ(image.kind, nullptr);
    } else {
      ASSERT_NE(image.kind, nullptr);
      EXPECT_STREQ(image.kind->name, c.kind);
    }
    const extract::SectorUse& label = image.label;
    EXPECT_EQ(label.slot, 0);
    EXPECT_EQ(label.c, 0);
    EXPECT_EQ(label.h, 0);
    EXPECT_EQ(label.r, 17);
    EXPECT_EQ(label.n, 1);
    EXPECT_EQ(label.found, c.found);
    EXPECT_EQ(label.data_size, c.data_size);
    EXPECT_EQ(label.whole, c.whole);
  }
}

// An image's account starts afresh when the image is selected: it holds nothing of the image
// selected before, even one whose account never joined the run's.
TEST_F(RunAccountTest, SelectingAnImageStartsItsAccountAfresh) {
  WriteFile("disk.d88", Concat({LabelledDisk(kDiskALabel), StandardDisk()}));
  extract::Console console;
  extract::Run run(console);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  ASSERT_TRUE(run.Open("disk.d88"));
  run.SelectImage(0);
  run.CutFile("OUT", {20, 1, 512});
  run.SelectImage(1);
  run.FinishImage();
  testing::internal::GetCapturedStdout();
  testing::internal::GetCapturedStderr();
  ASSERT_EQ(run.Account().images.size(), 1U);
  const ImageAccount& image = run.Account().images[0];
  EXPECT_EQ(image.index, 1);
  EXPECT_EQ(image.kind, nullptr);
  EXPECT_TRUE(image.files.empty());
}

// A run that opens no D88 file, for a usage error or a path that does not open, accounts for
// no image and no disk: the page shows nothing of one.
TEST_F(RunAccountTest, ARunThatOpensNothingAccountsForNothing) {
  fs::create_directory("folder.d88");
  struct Case {
    const char* what;
    int argc;
    const char* path;
    bool usage_error;
  };
  for (const Case& c : {Case{"no path", 1, nullptr, true}, Case{"two paths", 3, "a", true},
                        Case{"a missing file", 2, "missing.d88", false},
                        Case{"a folder", 2, "folder.d88", false}}) {
    SCOPED_TRACE(c.what);
    const char* const argv[] = {"d88cut", c.path, c.path, nullptr};
    extract::Console console;
    extract::Run run(console);
    testing::internal::CaptureStderr();
    const RunAccount& account = run.Extract(c.argc, argv);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(account.usage_error, c.usage_error);
    EXPECT_FALSE(account.opened);
    EXPECT_EQ(account.images_looked_at, 0);
    EXPECT_TRUE(account.images.empty());
    EXPECT_FALSE(account.known);
    EXPECT_FALSE(account.not_a_d88_file);
    EXPECT_FALSE(account.read_failed);
    EXPECT_EQ(extract::ExitStatus(account), extract::kExitFailure);
  }
}

// A run whose D88 file opened, then another that does not, is a run that did not open.
TEST_F(RunAccountTest, ASecondOpenThatFailsLeavesTheRunUnopened) {
  WriteFile("disk.d88", LabelOnly(kUserDiskLabel).Build());
  extract::Console console;
  extract::Run run(console);
  testing::internal::CaptureStderr();
  EXPECT_TRUE(run.Open("disk.d88"));
  EXPECT_TRUE(run.Account().opened);
  EXPECT_FALSE(run.Open("missing.d88"));
  testing::internal::GetCapturedStderr();
  EXPECT_FALSE(run.Account().opened);
  EXPECT_EQ(extract::ExitStatus(run.Account()), extract::kExitFailure);
}

// Asked to, the run lists every record of every slot that a look-up reaches, with what the dump
// says of it; a later record of an ID is marked, and no read gets it.
TEST_F(RunAccountTest, DescribedTracksHoldEveryRecordALookUpReaches) {
  Image disk = LabelledDisk(kDiskBLabel);
  // Each of the first three records gets one thing to report and R 4 none, so a flag put on the
  // wrong record shows.
  disk.tracks[kSlot][0].status = 0xA0;
  disk.tracks[kSlot][1].deleted_mark = 0x01;
  Record copy = disk.tracks[kSlot][2];
  // Flipping bits guarantees that the copy differs from R 3's first record, whatever that byte
  // was.
  copy.data[5] ^= 0xFF;
  disk.tracks[kSlot].push_back(copy);
  const RunAccount account = Account(disk.Build(), "disk.d88", true);
  ASSERT_EQ(account.images.size(), 1U);
  const ImageAccount& image = account.images[0];
  ASSERT_EQ(image.tracks.size(), 80U);
  for (std::size_t slot = 0; slot < image.tracks.size(); ++slot) {
    EXPECT_EQ(image.tracks[slot].slot, static_cast<int>(slot));
  }
  // The 16 data sectors and the label at R 17.
  EXPECT_EQ(image.tracks[0].records.size(), 17U) << "the label sector too";
  const std::vector<extract::TrackRecord>& records = image.tracks[kSlot].records;
  // Also 17, but here they are the 16 sectors and the added copy at index 16, which repeats R 3.
  ASSERT_EQ(records.size(), 17U);
  for (std::size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(records[i].c, 29);
    EXPECT_EQ(records[i].h, 1);
    EXPECT_EQ(records[i].r, i < 16 ? static_cast<int>(i) + 1 : kR);
    EXPECT_EQ(records[i].n, 1);
    EXPECT_EQ(records[i].later_copy, i == 16);
  }
  EXPECT_EQ(records[0].health.status, 0xA0);
  EXPECT_TRUE(records[1].health.Deleted());
  // The difference is marked on the first record of the ID, the one a read gets, and not only on
  // the copy.
  EXPECT_TRUE(records[2].health.differing_copy);
  EXPECT_TRUE(records[3].health.Sound());
}

// A track is listed up to 1,024 records, however many it holds; a track listed after a longer
// one holds only its own records, here one whose ID the track before also has.
TEST_F(RunAccountTest, DescribedTracksListTheirOwnRecordsUpToALimit) {
  // Records of N 0 without data, each ID its own.
  const auto records = [](int count) {
    std::vector<Record> track;
    track.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
      track.push_back({static_cast<std::uint8_t>(i >> 8),
                       0,
                       static_cast<std::uint8_t>(i & 0xFF),
                       0,
                       {},
                       {},
                       {}});
    }
    return track;
  };
  struct Case {
    int slot;
    int records;
    std::size_t listed;
  };
  const Case cases[] = {{2, 1025, 1024}, {3, 1024, 1024}, {4, 1, 1}};
  Image disk;
  for (const Case& c : cases) {
    disk.tracks[c.slot] = records(c.records);
  }
  disk.tracks[4][0].r = 1;  // the ID of slot 3's second record
  const RunAccount account = Account(disk.Build(), "disk.d88", true);
  ASSERT_EQ(account.images.size(), 1U);
  const std::vector<extract::TrackRecords>& tracks = account.images[0].tracks;
  ASSERT_EQ(tracks.size(), std::size(cases));
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.slot);
    EXPECT_EQ(tracks[i].slot, c.slot);
    ASSERT_EQ(tracks[i].records.size(), c.listed);
    for (std::size_t k = 0; k < c.listed; ++k) {
      const extract::TrackRecord& record = tracks[i].records[k];
      EXPECT_EQ(record.later_copy, false);
      EXPECT_EQ(record.c * 256 + record.r, c.slot == 4 ? 1 : static_cast<int>(k));
    }
  }
}

// A file of two whole sectors, written, changed by `change`.
FileAccount TwoSectorFile(const std::function<void(FileAccount&)>& change) {
  FileAccount file;
  file.length = 512;
  file.kept = 512;
  for (int r = 1; r <= 2; ++r) {
    extract::SectorUse sector;
    sector.r = r;
    sector.n = 1;
    sector.found = true;
    sector.whole = true;
    sector.data_size = 256;
    file.sectors.push_back(sector);
  }
  change(file);
  return file;
}

// How a file came out, from its account alone: a short file is short whatever its sectors say;
// a flagged sector counts only where its bytes went into the file; what a write left behind
// leaves the file whole, but not sound.
TEST(HowItCameOut, IsOneFunctionOfTheFilesAccount) {
  using extract::CameOut;
  struct Case {
    const char* what;
    FileAccount file;
    CameOut came_out;
    bool sound;
  };
  const Case cases[] = {
      {"whole", TwoSectorFile([](FileAccount&) {}), CameOut::kWhole, true},
      {"a data CRC error", TwoSectorFile([](FileAccount& f) { f.sectors[1].health.status = 0xB0; }),
       CameOut::kFlagged, false},
      {"a differing copy",
       TwoSectorFile([](FileAccount& f) { f.sectors[0].health.differing_copy = true; }),
       CameOut::kFlagged, false},
      {"deleted data", TwoSectorFile([](FileAccount& f) { f.sectors[0].health.status = 0x10; }),
       CameOut::kWhole, true},
      {"a read error in skipped bytes", TwoSectorFile([](FileAccount& f) {
         f.skip = 256;
         f.sectors[0].health.status = 0xE0;
       }),
       CameOut::kWhole, true},
      {"short at a flagged sector", TwoSectorFile([](FileAccount& f) {
         f.kept = 256;
         f.sectors[1].whole = false;
         f.sectors[1].health.status = 0xB0;
       }),
       CameOut::kShort, false},
      {"empty", TwoSectorFile([](FileAccount& f) { f.kept = 0; }), CameOut::kEmpty, false},
      {"asked for nothing", TwoSectorFile([](FileAccount& f) {
         f.length = 0;
         f.kept = 0;
         f.sectors.clear();
       }),
       CameOut::kWhole, true},
      {"not written", TwoSectorFile([](FileAccount& f) { f.write = WriteOutcome::kNotAFile; }),
       CameOut::kNotWritten, false},
      {"not written and empty", TwoSectorFile([](FileAccount& f) {
         f.kept = 0;
         f.write = WriteOutcome::kNotWrittenAfterReadFailure;
       }),
       CameOut::kNotWritten, false},
      {"an old file left behind", TwoSectorFile([](FileAccount& f) {
         f.left_behind = true;
         f.left_behind_name = ".MA000.d88cut-1";
       }),
       CameOut::kWhole, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(extract::HowItCameOut(c.file), c.came_out);
    EXPECT_EQ(extract::Sound(c.file), c.sound);
  }
}

// The exit status from the account alone.
TEST(ExitStatus, IsOneFunctionOfTheAccount) {
  const auto with_file = [](const std::function<void(FileAccount&)>& change) {
    RunAccount account;
    account.opened = true;
    ImageAccount image;
    image.disk_size = 1000;
    image.held = 1000;
    image.files.push_back(TwoSectorFile(change));
    account.images.push_back(image);
    return account;
  };
  const auto change_run = [&](const std::function<void(RunAccount&)>& change) {
    RunAccount account = with_file([](FileAccount&) {});
    change(account);
    return account;
  };
  struct Case {
    const char* what;
    RunAccount account;
    int status;
  };
  const Case cases[] = {
      {"a usage error", change_run([](RunAccount& a) { a.usage_error = true; }), 1},
      {"not opened", change_run([](RunAccount& a) { a.opened = false; }), 1},
      {"not opened for memory", change_run([](RunAccount& a) {
         a.opened = false;
         a.out_of_memory = true;
       }),
       1},
      {"a whole file", with_file([](FileAccount&) {}), 0},
      {"no image at all", change_run([](RunAccount& a) { a.images.clear(); }), 0},
      {"a failed read", change_run([](RunAccount& a) { a.read_failed = true; }), 2},
      {"memory ran out", change_run([](RunAccount& a) { a.out_of_memory = true; }), 2},
      {"an image cut short", change_run([](RunAccount& a) { a.images[0].held = 999; }), 2},
      {"a file short", with_file([](FileAccount& f) { f.kept = 256; }), 2},
      {"a file not written",
       with_file([](FileAccount& f) { f.write = WriteOutcome::kCannotWrite; }), 2},
      {"the D88 file's name",
       with_file([](FileAccount& f) { f.write = WriteOutcome::kTheD88File; }), 2},
      {"a read error in the file",
       with_file([](FileAccount& f) { f.sectors[1].health.status = 0xB0; }), 2},
      {"a differing copy in the file",
       with_file([](FileAccount& f) { f.sectors[0].health.differing_copy = true; }), 2},
      {"deleted data", with_file([](FileAccount& f) { f.sectors[0].health.deleted_mark = 1; }), 0},
      {"a read error in skipped bytes", with_file([](FileAccount& f) {
         f.skip = 256;
         f.sectors[0].health.status = 0xB0;
       }),
       0},
      {"a file short at a flagged sector", with_file([](FileAccount& f) {
         f.kept = 256;
         f.sectors[1].whole = false;
         f.sectors[1].health.status = 0xB0;
       }),
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(extract::ExitStatus(c.account), c.status);
  }
}

}  // namespace
}  // namespace d88test
