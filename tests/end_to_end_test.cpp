// Runs the built d88cut on D88 files made by the test writer, in a fresh folder each time, and
// compares exit status, console bytes and every file it writes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "d88/d88_image.h"
#include "d88_writer.h"
#include "end_to_end_fixture.h"
#include "expected_messages.h"
#include "test_util.h"
#include "tool_command.h"

namespace d88test {
namespace {

namespace fs = std::filesystem;

TEST_F(EndToEnd, UsageErrors) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, std::vector<std::string>{"a.d88", "b.d88"}}) {
    SCOPED_TRACE(args.size());
    const RunResult run = RunTool(args, dir_.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, Lines("Usage: " + ToolPath() + " [d88file]\n"));
    EXPECT_TRUE(ListDir(dir_.path()).empty());
  }
}

// A word that reads as an option and cannot be opened gets the usage line after the open failure;
// any other path that cannot be opened, only the failure. On Windows "/?" is an option too; on
// POSIX systems it is an absolute path.
TEST_F(EndToEnd, AnOptionThatCannotBeOpenedGetsTheUsageLine) {
  const bool slash_question_is_an_option = SlashQuestionIsAnOption();
  struct Case {
    const char* word;
    bool usage;
  };
  for (const Case& c : {Case{"-", true}, Case{"-?", true}, Case{"/?", slash_question_is_an_option},
                        Case{"--helpme", true}, Case{"help", false}, Case{"missing.d88", false},
                        Case{"x-h.d88", false}}) {
    SCOPED_TRACE(c.word);
    const RunResult run = RunTool({c.word}, dir_.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    const std::string usage = "Usage: " + ToolPath() + " [d88file]\n";
    // Windows takes no "?" in a name.
    const std::string cause = slash_question_is_an_option && c.word[1] == '?'
                                  ? OpenSystemError(c.word, "ERROR_INVALID_NAME")
                                  : NoSuchFile(c.word);
    EXPECT_EQ(run.err, Lines(kCannotOpen + cause + (c.usage ? usage : "")));
    EXPECT_TRUE(ListDir(dir_.path()).empty());
  }
}

// --help and -h that cannot be opened answer with a short help on standard output, and status 0,
// as --version does.
TEST_F(EndToEnd, HelpIsAnsweredOnStandardOutput) {
  for (const char* word : {"--help", "-h"}) {
    SCOPED_TRACE(word);
    const RunResult run = RunTool({word}, dir_.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, Lines(Help(ToolPath())));
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(ListDir(dir_.path()).empty());
  }
  // Beside another word it is a usage error.
  const RunResult two = RunTool({"--help", "disk.d88"}, dir_.path());
  EXPECT_EQ(two.status, 1);
  EXPECT_EQ(two.out, "");
  EXPECT_EQ(two.err, Lines("Usage: " + ToolPath() + " [d88file]\n"));
}

// --version and -V that cannot be opened answer with the version alone on standard output, and
// status 0; other spellings are options like any other.
TEST_F(EndToEnd, TheVersionIsAskedLikeHelp) {
  const std::string version = std::string("d88cut ") + D88CUT_PROJECT_VERSION + "\n";
  for (const char* word : {"--version", "-V"}) {
    SCOPED_TRACE(word);
    const RunResult run = RunTool({word}, dir_.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, Lines(version));
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(ListDir(dir_.path()).empty());
  }
  const std::string usage = "Usage: " + ToolPath() + " [d88file]\n";
  for (const char* word : {"-v", "--Version", "--version=1"}) {
    SCOPED_TRACE(word);
    const RunResult run = RunTool({word}, dir_.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    std::string err = kCannotOpen;
    err += NoSuchFile(word);
    err += usage;
    EXPECT_EQ(run.err, Lines(err));
  }
  // Beside another word it is a usage error, as --help is.
  const RunResult two = RunTool({"--version", "disk.d88"}, dir_.path());
  EXPECT_EQ(two.status, 1);
  EXPECT_EQ(two.out, "");
  EXPECT_EQ(two.err, Lines(usage));
}

// Every word is a path: a D88 file named like an option is cut, with no usage line.
TEST_F(EndToEnd, AD88FileNamedLikeAnOptionIsCut) {
  for (const char* name : {"--help", "-h", "--version", "-V"}) {
    SCOPED_TRACE(name);
    const TempDir dir;
    WriteFile(dir / name, LabelledDisk(kDiskBLabel).Build());
    ExpectDiskBCutCleanly(RunTool({name}, dir.path()), dir.path());
    EXPECT_EQ(ListDir(dir.path()).size(), kDiskBFiles.size() + 1);
  }
}

// Nothing that cannot be read as a file of bytes is taken for an empty D88 file.
TEST_F(EndToEnd, WhatCannotBeReadAsAFileCannotBeOpened) {
  fs::create_directory(dir_ / "folder.d88");
  struct Case {
    const char* path;
    std::string cause;  // the line after the open failure, which names the file
  };
  for (const Case& c : {Case{"missing.d88", NoSuchFile("missing.d88")},
                        Case{"folder.d88", IsAFolder("folder.d88")}, Case{".", IsAFolder(".")}}) {
    const char* path = c.path;
    SCOPED_TRACE(path);
    const RunResult run = RunTool({path}, dir_.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, Lines(kCannotOpen + c.cause));
    EXPECT_EQ(ListDir(dir_.path()), std::vector<std::string>{"folder.d88"});
  }
}

// A file with no known disk says so on standard error, with the images looked at, and a file
// that cannot be a D88 file says that instead; standard output stays empty and the status 0.
TEST_F(EndToEnd, FilesWithoutAKnownDiskSaySo) {
  struct Case {
    const char* what;
    Bytes file;
    std::string err;
  };
  const std::string text = "A text file renamed .d88 is no D88 file.\n";
  Bytes lines;
  for (int i = 0; i < 100; ++i) {
    lines.insert(lines.end(), text.begin(), text.end());
  }
  const Case cases[] = {
      {"empty", {}, NotD88File()},
      {"shorter than a header", Bytes(kHeaderBytes - 1), NotD88File()},
      {"a text", lines, NotD88File()},
      {"a disk without a label", StandardDisk().Build(), NoKnownDisk(1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RunResult run = RunOn(c.file);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, Lines(c.err));
    ExpectFiles({});
  }
}

// Unused track entries that point past the disk size hold no track, as 0 does: the dump is a D88
// file with no known disk, and cut short it says so, with status 2.
TEST_F(EndToEnd, TrackEntriesPastTheDiskSizeAreNoTracks) {
  const Image standard = StandardDisk();
  const auto size = static_cast<std::uint32_t>(standard.Build().size());
  for (const std::uint32_t unused : {0xFFFFFFFFU, size + 1}) {
    SCOPED_TRACE(unused);
    Image disk = standard;
    for (int slot = 0; slot < d88::kTrackSlots; ++slot) {
      if (disk.tracks.count(slot) == 0) {
        disk.track_offsets[slot] = unused;
      }
    }
    Bytes d88 = disk.Build();
    ASSERT_EQ(d88.size(), size);
    const RunResult whole = RunOn(d88);
    EXPECT_EQ(whole.status, 0);
    EXPECT_EQ(whole.out, "");
    EXPECT_EQ(whole.err, Lines(NoKnownDisk(1)));
    ExpectFiles({});

    const std::uint32_t held = size / 2;
    d88.resize(held);
    const RunResult cut_short = RunOn(d88);
    EXPECT_EQ(cut_short.status, 2);
    EXPECT_EQ(cut_short.out, "");
    EXPECT_EQ(cut_short.err, Lines(ImageCutShort(1, size, held) + NoKnownDisk(1)));
    ExpectFiles({});
  }
}

// What the dump says of a sector reaches a person at a terminal as text, and a pipe as bytes,
// after the line of the file it spoils.
TEST_F(EndToEnd, SectorWarningsFollowTheirFile) {
  Image disk = LabelledDisk(kDiskBLabel);
  disk.tracks[59][1].status = 0xB0;  // MB101's first sector
  RunOptions options;
  options.err = Output::kMerged;
  const RunResult run = RunOn(disk.Build(), options);
  EXPECT_EQ(run.status, 2);
  std::string expected = kDiskB;
  for (const ExpectedFile& file : kDiskBFiles) {
    expected += "cutting ... " + file.name + "\n";
    if (file.name == "MB101") {
      expected += SectorReadError("MB101", 29, 1, 2, 0xB0);
    }
  }
  EXPECT_EQ(run.out, Lines(expected));
  ExpectFiles(kDiskBFiles);
}

TEST_F(EndToEnd, DiskAYieldsItsNineteenFiles) {
  const RunResult run = RunOn(LabelledDisk(kDiskALabel).Build());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, Lines(kDiskA + Cutting(kDiskAFiles)));
  EXPECT_EQ(run.err, "");
  ExpectFiles(kDiskAFiles);
  EXPECT_EQ(fs::file_size(dir_ / "OPMPRG"), 7168U);
  EXPECT_EQ(fs::file_size(dir_ / "PSGPRG"), 6656U);
  EXPECT_EQ(fs::file_size(dir_ / "MA001"), 7680U);
}

TEST_F(EndToEnd, DiskBYieldsItsEighteenFiles) {
  ExpectDiskBCutCleanly(RunOn(LabelledDisk(kDiskBLabel).Build()), dir_.path());
  ExpectFiles(kDiskBFiles);
  EXPECT_EQ(fs::file_size(dir_ / "MB100"), 256U);
}

// Images are taken in file order, each one whole before the next; an image that is no known
// disk is passed over and the next one still looked at.
TEST_F(EndToEnd, SeveralDisksInFileOrder) {
  const RunResult run = RunOn(Concat({StandardDisk(), LabelOnly(kUserDiskLabel),
                                      LabelledDisk(kDiskBLabel), LabelledDisk(kDiskALabel)}));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out,
            Lines(kUserDisk + kDiskB + Cutting(kDiskBFiles) + kDiskA + Cutting(kDiskAFiles)));
  std::vector<ExpectedFile> all = kDiskAFiles;
  all.insert(all.end(), kDiskBFiles.begin(), kDiskBFiles.end());
  ExpectFiles(all);
}

TEST_F(EndToEnd, TheSameDiskTwiceIsCutTwiceTheLaterWinning) {
  Image first = LabelledDisk(kDiskBLabel);
  first.tracks[59][0].data = Bytes(256, 0x99);  // MB100 of the first copy differs
  const RunResult run = RunOn(Concat({first, LabelledDisk(kDiskBLabel)}));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, Lines(kDiskB + Cutting(kDiskBFiles) + kDiskB + Cutting(kDiskBFiles)));
  ExpectFiles(kDiskBFiles);
}

// The Disk A after them is not cut, and that the file goes on is said: not a success.
TEST_F(EndToEnd, OnlyTheFirstSixtyFourImagesAreExamined) {
  std::vector<Image> images(64, LabelOnly(kUserDiskLabel));
  images.push_back(LabelledDisk(kDiskALabel));
  const RunResult run = RunOn(Concat(images));
  EXPECT_EQ(run.status, 2);
  const auto size = static_cast<std::int64_t>(LabelOnly(kUserDiskLabel).Build().size());
  EXPECT_EQ(run.err, Lines(ImagesPastLimit(64, 64 * size)));
  std::string expected;
  for (int i = 0; i < 64; ++i) {
    expected += kUserDisk;
  }
  EXPECT_EQ(run.out, Lines(expected));
  ExpectFiles({});
}

// Each bad image follows a User Disk, whose label is still in the work buffer when the bad
// image's label sector is looked up.
TEST_F(EndToEnd, OnlyAnExactLabelSectorIsRecognised) {
  struct Case {
    const char* what;
    Image image;
  };
  std::vector<Case> cases;
  for (std::size_t at : {0U, 1U, 2U, 9U, 14U, 15U}) {
    std::string label = kDiskALabel;
    label[at] = static_cast<char>(label[at] ^ 0x01);
    cases.push_back({"label differs in one byte", LabelOnly(label)});
  }
  Image wrong_n = LabelOnly(kDiskALabel);
  wrong_n.tracks[0][0].n = 2;
  cases.push_back({"label sector of another size", wrong_n});
  Image wrong_r = LabelOnly(kDiskALabel);
  wrong_r.tracks[0][0].r = 16;
  cases.push_back({"no sector R 17", wrong_r});
  Image wrong_slot = LabelOnly(kDiskALabel);
  wrong_slot.tracks[1] = wrong_slot.tracks[0];
  wrong_slot.tracks.erase(0);
  cases.push_back({"label sector in slot 1", wrong_slot});
  Image too_short = LabelOnly(kDiskALabel);
  too_short.tracks[0][0].data.resize(15);
  cases.push_back({"label sector of 15 bytes", too_short});
  // The file ends 15 bytes into the Disk A label; the 16th byte in the buffer would still
  // complete it from the User Disk's label.
  Bytes cut_file = Concat({LabelOnly(kUserDiskLabel), LabelOnly(kDiskALabel)});
  cut_file.resize(cut_file.size() - 256 + 15);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RunResult run = RunOn(Concat({LabelOnly(kUserDiskLabel), c.image}));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, Lines(kUserDisk));
    ExpectFiles({});
  }
  SCOPED_TRACE("file ends inside the label sector");
  const RunResult run = RunOn(cut_file);
  EXPECT_EQ(run.out, Lines(kUserDisk));
  ExpectFiles({});
}

TEST_F(EndToEnd, OnlyTheFirstSixteenBytesOfTheLabelSectorCount) {
  Image disk = LabelledDisk(kDiskBLabel);
  disk.tracks[0].back().data[16] ^= 0xFF;
  const RunResult run = RunOn(disk.Build());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, Lines(kDiskB + Cutting(kDiskBFiles)));

  Image sixteen = LabelledDisk(kDiskALabel);
  sixteen.tracks[0].back().data.resize(16);  // a label sector that holds the label and no more
  const RunResult exact = RunOn(sixteen.Build());
  EXPECT_EQ(exact.status, 0);
  EXPECT_EQ(exact.out, Lines(kDiskA + Cutting(kDiskAFiles)));
  EXPECT_TRUE(SameBytes(Contents("OPMPRG"), ReadFile(dir_ / "OPMPRG")));
}

// A run that ends short writes exactly the whole sectors read before the gap, never bytes that
// earlier cuts left in the buffer, says so, and the list goes on.
TEST_F(EndToEnd, ShortRunWritesOnlyWhatWasRead) {
  Image disk = LabelledDisk(kDiskALabel);
  disk.tracks[51].erase(disk.tracks[51].begin() + 4);  // slot 51 R5: MA001 ends after 20 sectors
  disk.tracks[69].erase(disk.tracks[69].begin());      // slot 69 R1: MA004 reads nothing
  const RunResult run = RunOn(disk.Build());
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, Lines(kDiskA + Cutting(kDiskAFiles)));
  // Each with the sector where it stopped: the missing slot 51 R5, the missing slot 69 R1.
  EXPECT_EQ(run.err, Lines(ShortRead("MA001", 7680, 5120) + StoppedAtMissing("MA001", 25, 1, 5) +
                           ShortRead("MA004", 4096, 0) + StoppedAtMissing("MA004", 34, 1, 1)));

  std::vector<ExpectedFile> expected = kDiskAFiles;
  for (ExpectedFile& file : expected) {
    if (file.name == "MA001") {
      file.spans = {{50, 1, 16}, {51, 1, 4}};
    } else if (file.name == "MA004") {
      file.spans = {};
    }
  }
  ExpectFiles(expected);
}

// A file that cannot be created is reported and the list goes on.
TEST_F(EndToEnd, UnwritableFileIsReported) {
  fs::create_directory(dir_ / "OPMPRG");
  fs::create_directory(dir_ / "MB108");
  const RunResult run = RunOn(Concat({LabelledDisk(kDiskALabel), LabelledDisk(kDiskBLabel)}));
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, Lines(kDiskA + Cutting(kDiskAFiles) + kDiskB + Cutting(kDiskBFiles)));
  EXPECT_EQ(run.err, Lines(CannotWrite("OPMPRG") + IsAFolder("OPMPRG") + CannotWrite("MB108") +
                           IsAFolder("MB108")));
  EXPECT_TRUE(fs::is_directory(dir_ / "OPMPRG"));
  EXPECT_TRUE(fs::is_empty(dir_ / "OPMPRG"));
  EXPECT_TRUE(SameBytes(Contents("PSGPRG"), ReadFile(dir_ / "PSGPRG")));
  EXPECT_TRUE(SameBytes(Contents("MB107"), ReadFile(dir_ / "MB107")));
}

// With both streams in one place (2>&1), each message stands after the line of the file it is
// about.
TEST_F(EndToEnd, BothStreamsTogetherKeepTheirOrder) {
  fs::create_directory(dir_ / "PSGPRG");
  Image disk = LabelledDisk(kDiskALabel);
  disk.tracks[69].erase(disk.tracks[69].begin());  // MA004 reads nothing
  RunOptions options;
  options.err = Output::kMerged;
  const RunResult run = RunOn(disk.Build(), options);
  EXPECT_EQ(run.status, 2);
  std::string expected = kDiskA;
  for (const ExpectedFile& file : kDiskAFiles) {
    expected += "cutting ... " + file.name + "\n";
    if (file.name == "PSGPRG") {
      expected += CannotWrite("PSGPRG") + IsAFolder("PSGPRG");
    } else if (file.name == "MA004") {
      expected += ShortRead("MA004", 4096, 0) + StoppedAtMissing("MA004", 34, 1, 1);
    }
  }
  EXPECT_EQ(run.out, Lines(expected));
}

// "ソフト.d88" in Shift_JIS, as a Japanese Windows system passes it: the trail byte of ソ is 5C,
// a backslash to code that reads a path byte by byte.
TEST_F(EndToEnd, OpensAJapanesePath) {
  if (!AnsiCodePageIsJapanese()) {
    // The Windows suite under Wine runs in a Japanese locale and must not pass over this.
    ASSERT_EQ(std::getenv("D88CUT_REQUIRE_CP932"), nullptr) << "the system code page is not 932";
    GTEST_SKIP() << "the system code page is not 932";
  }
  const std::string name = "\x83\x5C\x83\x74\x83\x67.d88";
  const fs::path path =
      FileNamesAreUtf16() ? dir_.path() / fs::path(L"\u30BD\u30D5\u30C8.d88") : dir_ / name;
  WriteFile(path, LabelledDisk(kDiskBLabel).Build());
  ExpectDiskBCutCleanly(RunTool({name}, dir_.path()), dir_.path());
}

// A D88 file that an output name leads to, by its own name or through a link, is never written:
// that file is refused as unwritable, and every other file, Disk B's after it too, is cut from
// the D88 file's own bytes.
TEST(SameFile, TheD88FileIsNeverWrittenOver) {
  struct Case {
    const char* what;
    std::string disk_name;  // what the D88 file is called and the tool is given
    std::string link_name;  // another name that leads to it, or none
    bool hard_link;
    std::string refused;  // the output that would have been written over it
  };
  std::vector<Case> cases = {
      {"named like the first file", "OPMPRG", "", false, "OPMPRG"},
      {"named like Disk A's last file", "MB002", "", false, "MB002"},
  };
  if (FileNamesIgnoreCase()) {
    cases.push_back({"named like a file in other letter case", "mb002", "", false, "MB002"});
  }
  // Links, hard and symbolic, where the test may make them.
  if (MakesSymbolicLinks()) {
    cases.push_back({"a hard link named like a file", "disk.d88", "MA005", true, "MA005"});
    cases.push_back({"a symbolic link named like a file", "disk.d88", "PSGPRG", false, "PSGPRG"});
  }
  const Bytes d88 = Concat({LabelledDisk(kDiskALabel), LabelledDisk(kDiskBLabel)});
  const std::string every_line = kDiskA + Cutting(kDiskAFiles) + kDiskB + Cutting(kDiskBFiles);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    WriteFile(dir / c.disk_name, d88);
    if (c.hard_link) {
      fs::create_hard_link(dir / c.disk_name, dir / c.link_name);
    } else if (!c.link_name.empty()) {
      fs::create_symlink(c.disk_name, dir / c.link_name);
    }
    const RunResult run = RunTool({c.disk_name}, dir.path());
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, Lines(every_line));
    EXPECT_EQ(run.err, Lines(CannotWrite(c.refused) + IsTheD88File(c.refused)));
    EXPECT_TRUE(SameBytes(d88, ReadFile(dir / c.disk_name)));
    std::vector<ExpectedFile> all = kDiskAFiles;
    all.insert(all.end(), kDiskBFiles.begin(), kDiskBFiles.end());
    for (const ExpectedFile& file : all) {
      if (file.name != c.refused) {
        EXPECT_TRUE(SameBytes(Contents(file), ReadFile(dir / file.name))) << file.name;
      }
    }
  }
}

// A file name in any script opens, whatever the system's code page: Japanese, and characters
// that no one code page holds together. The Windows suite runs this once more with code page
// 1252, where neither name fits.
TEST_F(EndToEnd, FileNamesInAnyScriptOpen) {
  if (const char* code_page = std::getenv("D88CUT_REQUIRE_CODE_PAGE")) {
    ASSERT_EQ(std::to_string(AnsiCodePage()), code_page);
  }
  for (const std::string name : {"ソーサリアン.d88", "disk ✓ été.d88"}) {
    SCOPED_TRACE(name);
    TempDir dir;
    const RunResult missing = RunTool({name}, dir.path());
    EXPECT_EQ(missing.status, 1);
    // The line after it names the file, in the system's form of the name.
    EXPECT_EQ(missing.err.substr(0, Lines(kCannotOpen).size()), Lines(kCannotOpen));

    WriteFile(dir.path() / fs::u8path(name), LabelledDisk(kDiskBLabel).Build());
    ExpectDiskBCutCleanly(RunTool({name}, dir.path()), dir.path());
  }
}

// A D88 file that cannot seek (a pipe, a FIFO, a Windows named pipe) is read whole and cut
// exactly as the same bytes are from a regular file: the same console bytes, files and status.
TEST_F(EndToEnd, PipesAndFifosAreCutLikeAFile) {
  Image short_disk = LabelledDisk(kDiskALabel);
  short_disk.tracks[51].erase(short_disk.tracks[51].begin() + 4);
  const Bytes d88 =
      Concat({LabelOnly(kUserDiskLabel), short_disk, StandardDisk(), LabelledDisk(kDiskBLabel)});
  const RunResult from_file = RunOn(d88);
  ASSERT_EQ(from_file.status, 2);
  ASSERT_NE(from_file.err, "");
  std::vector<std::string> files = ListDir(dir_.path());
  files.erase(std::find(files.begin(), files.end(), kDiskFile));

  const auto expect_same = [&](const fs::path& dir, const RunResult& run) {
    EXPECT_EQ(run.status, from_file.status);
    EXPECT_EQ(run.out, from_file.out);
    EXPECT_EQ(run.err, from_file.err);
    for (const std::string& name : files) {
      EXPECT_TRUE(SameBytes(ReadFile(dir_ / name), ReadFile(dir / name))) << name;
    }
  };
  for (const StreamInput& input : StreamInputs()) {
    SCOPED_TRACE(input.what);
    TempDir dir;
    RunOptions options;
    options.input_bytes = d88;
    const std::string word = input.prepare(dir.path(), options);
    const RunResult run = RunTool({word}, dir.path(), options);
    expect_same(dir.path(), run);
    if (input.holds_only_the_outputs) {
      EXPECT_EQ(ListDir(dir.path()), files);
    }
  }
}

// Every message is checked. Where standard output cannot take them (a full disk, no standard
// output at all, a pipe whose reader is gone) every file is still cut, the loss is said once on
// standard error and the run ends with status 2, as GNU programs answer. A lost message on
// standard error costs a completed run its status 0 too; a usage error or a file that cannot be
// opened keeps its status 1 whatever becomes of its message.
TEST_F(EndToEnd, LostMessagesAreAFailure) {
  enum class Run { kDiskA, kShortDiskA, kNoteLast, kNoKnownDisk, kUsage, kMissing };
  struct Case {
    const char* what;
    Run run;
    Output out;
    Output err;
    int status;
    std::string err_text;  // when standard error is a file
  };
  const std::string usage = "Usage: " + ToolPath() + " [d88file]\n";
  const std::string short_read = ShortRead("MA004", 4096, 0) + StoppedAtMissing("MA004", 34, 1, 1);
  const std::string no_known_disk = NoKnownDisk(1);
  const std::string deleted_last = SectorDeleted("MB002", 29, 0, 6);
  const Case cases[] = {
      {"standard output full", Run::kDiskA, Output::kFull, Output::kFile, 2, kCannotWriteOutput},
      {"standard output closed", Run::kDiskA, Output::kClosed, Output::kFile, 2,
       kCannotWriteOutput},
      {"standard output's reader gone", Run::kDiskA, Output::kGone, Output::kFile, 2,
       kCannotWriteOutput},
      {"short file, standard output full", Run::kShortDiskA, Output::kFull, Output::kFile, 2,
       short_read + kCannotWriteOutput},
      // The note's flush of standard output is the one that fails: nothing is left to flush at
      // the end, where only the stream's error flag tells.
      {"a note after the last line, standard output full", Run::kNoteLast, Output::kFull,
       Output::kFile, 2, deleted_last + kCannotWriteOutput},
      {"both full", Run::kDiskA, Output::kFull, Output::kFull, 2, ""},
      {"standard error closed", Run::kDiskA, Output::kFile, Output::kClosed, 0, ""},
      {"standard error full", Run::kDiskA, Output::kFile, Output::kFull, 0, ""},
      {"standard error's reader gone", Run::kDiskA, Output::kFile, Output::kGone, 0, ""},
      {"no known disk", Run::kNoKnownDisk, Output::kFull, Output::kFile, 0, no_known_disk},
      {"no known disk, standard error full", Run::kNoKnownDisk, Output::kFile, Output::kFull, 2,
       ""},
      {"no known disk, standard error closed", Run::kNoKnownDisk, Output::kFile, Output::kClosed, 2,
       ""},
      {"no known disk, standard error's reader gone", Run::kNoKnownDisk, Output::kFile,
       Output::kGone, 2, ""},
      {"short file, standard error closed", Run::kShortDiskA, Output::kFile, Output::kClosed, 2,
       ""},
      {"short file, standard error full", Run::kShortDiskA, Output::kFile, Output::kFull, 2, ""},
      {"usage, standard error full", Run::kUsage, Output::kFile, Output::kFull, 1, ""},
      {"usage, standard error closed", Run::kUsage, Output::kFile, Output::kClosed, 1, ""},
      {"usage, standard output full", Run::kUsage, Output::kFull, Output::kFile, 1, usage},
      {"usage, standard output closed", Run::kUsage, Output::kClosed, Output::kFile, 1, usage},
      {"missing file, standard error gone", Run::kMissing, Output::kFile, Output::kGone, 1, ""},
      {"missing file, standard output full", Run::kMissing, Output::kFull, Output::kFile, 1,
       kCannotOpen + NoSuchFile("missing.d88")},
  };
  Image short_disk = LabelledDisk(kDiskALabel);
  short_disk.tracks[69].erase(short_disk.tracks[69].begin());  // slot 69 R1: MA004 reads nothing
  Image note_last = LabelledDisk(kDiskALabel);
  note_last.tracks[58][5].deleted_mark = 0x10;  // slot 58 R6: in MB002, the last file
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!HasFullDevice() && (c.out == Output::kFull || c.err == Output::kFull)) {
      continue;
    }
    TempDir dir;
    RunOptions options;
    options.out = c.out;
    options.err = c.err;
    std::vector<std::string> args = {kDiskFile};
    if (c.run == Run::kUsage) {
      args.clear();
    } else if (c.run == Run::kMissing) {
      args = {"missing.d88"};
    } else {
      WriteFile(dir / kDiskFile, c.run == Run::kDiskA        ? LabelledDisk(kDiskALabel).Build()
                                 : c.run == Run::kShortDiskA ? short_disk.Build()
                                 : c.run == Run::kNoteLast   ? note_last.Build()
                                                             : StandardDisk().Build());
    }
    const RunResult run = RunTool(args, dir.path(), options);
    EXPECT_EQ(run.status, c.status);
    if (c.out == Output::kFile) {
      EXPECT_EQ(run.out, c.run == Run::kDiskA || c.run == Run::kShortDiskA
                             ? Lines(kDiskA + Cutting(kDiskAFiles))
                             : "");
    }
    if (c.err == Output::kFile) {
      EXPECT_EQ(run.err, Lines(c.err_text));
    }
    if (c.run == Run::kDiskA) {
      for (const ExpectedFile& file : kDiskAFiles) {
        EXPECT_TRUE(SameBytes(Contents(file), ReadFile(dir / file.name))) << file.name;
      }
    }
    const bool cut = c.run == Run::kDiskA || c.run == Run::kShortDiskA || c.run == Run::kNoteLast;
    const bool opened = cut || c.run == Run::kNoKnownDisk;
    EXPECT_EQ(ListDir(dir.path()).size(), cut ? kDiskAFiles.size() + 1 : opened ? 1U : 0U);
  }
}

// Images chained past the 4 GiB mark are found and cut on every host, 32-bit ones too: the
// disk sizes of two empty images add up to 4.25 GiB, where a Disk A lies. The file is sparse.
TEST_F(EndToEnd, ImagesPastFourGiBAreCut) {
  constexpr std::uint32_t kFirstSize = 0xF0000000;
  constexpr std::uint32_t kSecondSize = 0x20000000;
  Image first;
  first.disk_size = kFirstSize;
  Image second;
  second.disk_size = kSecondSize;
  const fs::path path = dir_ / kDiskFile;
  if (!MakeSparseFile(path)) {
    GTEST_SKIP() << "this file system has no sparse files";
  }
  {
    std::ofstream out(path, std::ios::binary | std::ios::in | std::ios::out);  // keeps any mark
    const auto put = [&out](std::uint64_t at, const Bytes& bytes) {
      out.seekp(static_cast<std::streamoff>(at));
      out.write(reinterpret_cast<const char*>(bytes.data()),
                static_cast<std::streamsize>(bytes.size()));
    };
    put(0, first.Build());
    put(kFirstSize, second.Build());
    put(std::uint64_t{kFirstSize} + kSecondSize, LabelledDisk(kDiskALabel).Build());
    out.close();
    if (!out) {
      GTEST_SKIP() << "this file system cannot hold a 4.25 GiB sparse file";
    }
  }
  const std::optional<std::uint64_t> room = RoomTaken(path);
  if (room && *room > std::uint64_t{64} << 20) {
    fs::remove(path);
    GTEST_SKIP() << "this file system has no sparse files: the file took " << *room << " bytes";
  }
  const RunResult run = RunTool({kDiskFile}, dir_.path());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, Lines(kDiskA + Cutting(kDiskAFiles)));
  EXPECT_EQ(run.err, "");
  ExpectFiles(kDiskAFiles);
}

// Memory that runs out is said and answered, never an abort: for every allocation a run makes,
// the run with that allocation failing (once, or from then on) ends with status 1 or 2, and
// with 0 exactly when nothing was lost (a message without a name goes out as its own bytes).
// Each file is either the earlier run's or whole and new, nothing else is left, and "not enough
// memory" is said at most once and never as a failed read. Status 1, said as not enough memory,
// only when the D88 file did not open: a pipe read whole needs its buffer first. Where one
// failure kept a file from being written, the run says why: not enough memory, or that the file
// could not be written.
TEST_F(EndToEnd, MemoryThatRunsOutIsAnswered) {
  const std::string out_of_memory = Lines(kOutOfMemory);
  // " はファイルを読み込めなかったので", of the message for a file a failed read kept unwritten.
  const std::string kNotWrittenAfterAFailedRead = HexBytes(
      "20 82 CD 83 74 83 40 83 43 83 8B 82 F0 93 C7 82 DD 8D 9E 82 DF 82 C8 82 A9 82 C1 82 BD 82 "
      "CC 82 C5");
  Image copied = LabelledDisk(kDiskALabel);
  copied.tracks[69].push_back(copied.tracks[69][0]);  // MA004's first sector twice, the same
  struct Case {
    const char* what;
    Bytes disk;
    bool pipe;
  };
  std::vector<Case> cases = {{"Disk A", LabelledDisk(kDiskALabel).Build(), false},
                             {"a sector with an identical copy", copied.Build(), false}};
  if (TakesPipedInput()) {
    cases.push_back({"Disk A from a pipe", LabelledDisk(kDiskALabel).Build(), true});
  }
  const Bytes old = ToBytes("an earlier run's file");
  for (const Case& c : cases) {
    for (const char* mode : {"once", "from"}) {
      bool said = false;
      int said_during_run = 0;  // an allocation whose failure is said after the D88 file opened
      for (int n = 1;; ++n) {
        SCOPED_TRACE(std::string(c.what) + ", allocation " + std::to_string(n) + " " + mode);
        TempDir dir;
        WriteFile(dir / kDiskFile, c.disk);
        for (const ExpectedFile& file : kDiskAFiles) {
          WriteFile(dir / file.name, old);
        }
        RunOptions options;
        options.program = kMemoryHelperFile;
        if (c.pipe) {
          options.input = Input::kPipe;
          options.input_bytes = c.disk;
        }
        const RunResult run = RunTool({std::to_string(n), mode, c.pipe ? "/dev/stdin" : kDiskFile},
                                      dir.path(), options);
        const bool reached = run.status < 50;
        const int status = reached ? run.status : run.status - 50;
        const bool all_out = run.out == Lines(kDiskA + Cutting(kDiskAFiles));
        const bool whole = all_out && run.err.empty();
        if (all_out) {
          EXPECT_EQ(run.err.find(Lines(kCannotWriteOutput)), std::string::npos)
              << "standard output took every message";
        }
        EXPECT_TRUE(status == 1 || status == 2 || (status == 0 && whole)) << status;
        EXPECT_EQ(run.err.find(Lines(kCannotRead)), std::string::npos);
        EXPECT_EQ(run.err.find(kNotWrittenAfterAFailedRead), std::string::npos);
        const std::size_t said_at = run.err.find(out_of_memory);
        said = said || said_at != std::string::npos;
        if (said_at != std::string::npos && status == 2 && said_during_run == 0) {
          said_during_run = n;
        }
        if (said_at != std::string::npos) {
          EXPECT_EQ(run.err.find(out_of_memory, said_at + 1), std::string::npos) << "said twice";
        }
        int replaced = 0;
        for (const ExpectedFile& file : kDiskAFiles) {
          const Bytes now = ReadFile(dir / file.name);
          EXPECT_TRUE(now == old || SameBytes(Contents(file), now)) << file.name;
          replaced += now == old ? 0 : 1;
          if (now == old && std::string(mode) == "once") {
            // A file whose cut was begun is named; one never begun is kept by the memory said.
            const bool begun =
                run.out.find(Lines("cutting ... " + file.name + "\n")) != std::string::npos;
            EXPECT_TRUE(begun ? run.err.find(Lines(CannotWrite(file.name))) != std::string::npos
                              : said_at != std::string::npos)
                << file.name << " kept, and nothing said why";
          }
        }
        if (whole && replaced == static_cast<int>(kDiskAFiles.size())) {
          EXPECT_EQ(status, 0) << "nothing was lost";
        }
        EXPECT_EQ(ListDir(dir.path()).size(), kDiskAFiles.size() + 1) << "something left";
        EXPECT_TRUE(SameBytes(c.disk, ReadFile(dir / kDiskFile)));
        if (status == 1) {
          EXPECT_EQ(replaced, 0);
          EXPECT_EQ(run.err, out_of_memory);
        }
        if (!reached) {
          // The run made fewer allocations: it is the ordinary one, and the sweep is done.
          EXPECT_TRUE(whole);
          EXPECT_EQ(status, 0);
          break;
        }
      }
      EXPECT_TRUE(said) << c.what << ", " << mode << ": memory was never said to run out";
      // Each run of a process says it for itself, as the web page makes several.
      if (said_during_run > 0 && std::string(mode) == "once" && !c.pipe) {
        SCOPED_TRACE(std::string(c.what) + ", two runs, allocation " +
                     std::to_string(said_during_run));
        TempDir dir;
        WriteFile(dir / kDiskFile, c.disk);
        RunOptions options;
        options.program = kMemoryHelperFile;
        const RunResult twice =
            RunTool({std::to_string(said_during_run), "again", kDiskFile}, dir.path(), options);
        EXPECT_EQ(twice.status, 2);
        const std::size_t first = twice.err.find(out_of_memory);
        ASSERT_NE(first, std::string::npos);
        EXPECT_NE(twice.err.find(out_of_memory, first + 1), std::string::npos)
            << "said once for two";
      }
    }
  }
}

// Memory that runs out while the images of a file with no known disk are looked at may have
// hidden one: the run says it ran out of memory, and then does not claim that the file holds no
// known disk. (Memory that fails the message itself loses it, as any failed write: status 2.)
TEST_F(EndToEnd, MemoryThatRunsOutClaimsNoUnknownDisk) {
  const std::string out_of_memory = Lines(kOutOfMemory);
  WriteFile(dir_ / kDiskFile, Concat({StandardDisk(), StandardDisk()}));
  bool said = false;
  for (int n = 1;; ++n) {
    SCOPED_TRACE(n);
    RunOptions options;
    options.program = kMemoryHelperFile;
    const RunResult run = RunTool({std::to_string(n), "once", kDiskFile}, dir_.path(), options);
    if (run.status >= 50) {
      EXPECT_EQ(run.status, 50);  // the run made fewer allocations: the ordinary one
      EXPECT_EQ(run.err, Lines(NoKnownDisk(2)));
      break;
    }
    const bool ran_out = run.err.find(out_of_memory) != std::string::npos;
    said = said || ran_out;
    if (ran_out) {
      // 1 when the D88 file could not be opened for it, 2 after.
      EXPECT_EQ(run.err, out_of_memory);
      EXPECT_TRUE(run.status == 1 || run.status == 2) << run.status;
    } else if (run.err.empty()) {
      EXPECT_EQ(run.status, 2) << "the message itself was lost to the memory";
    } else {
      EXPECT_EQ(run.err, Lines(NoKnownDisk(2)));
      EXPECT_EQ(run.status, 0);
    }
  }
  EXPECT_TRUE(said);
}

}  // namespace
}  // namespace d88test
