// The messages a run keeps in its account, by key and named values: what the run's log gives a
// reader that translates each message by its key. (That the console writes each entry's bytes is
// run_faults_test.cpp's and run_memory_test.cpp's.)
#include "extract/run_printer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "d88_writer.h"
#include "extract/extract.h"
#include "test_util.h"

namespace d88test {
namespace {

namespace fs = std::filesystem;

// "stream key name=value ...", an entry's stream, key and named values as a line.
std::string Describe(const extract::MessageEntry& entry) {
  std::string text = entry.stream == extract::MessageStream::kOutput ? "out " : "err ";
  text += entry.key;
  for (const extract::MessageField& field : entry.fields) {
    if (field.name == nullptr) {
      break;
    }
    text += std::string(" ") + field.name + "=";
    switch (field.kind) {
      case extract::MessageField::Kind::kNumber:
        text += std::to_string(field.number);
        break;
      case extract::MessageField::Kind::kName:
        text += entry.name;
        break;
      case extract::MessageField::Kind::kWord:
        text += field.word;
        break;
    }
  }
  return text;
}

// The run's entries, but its cutting lines, which every file has.
std::vector<std::string> Entries(const extract::RunAccount& account, int* cutting = nullptr) {
  std::vector<std::string> entries;
  for (const extract::MessageEntry& entry : account.messages) {
    if (std::string(entry.key) == "cutting") {
      EXPECT_EQ(Describe(entry), "out cutting file=" + entry.name);
      if (cutting != nullptr) {
        ++*cutting;
      }
    } else {
      entries.push_back(Describe(entry));
    }
  }
  return entries;
}

class RunPrinterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = fs::current_path();
    fs::current_path(dir_.path());
  }
  void TearDown() override { fs::current_path(saved_); }

  // The account of a run on the words, with the version answer the command line gives.
  static extract::RunAccount Account(std::vector<const char*> words,
                                     const char* version_answer = nullptr) {
    words.push_back(nullptr);
    extract::Console console;
    extract::Run run(console, false, version_answer);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    extract::RunAccount account = run.Extract(static_cast<int>(words.size()) - 1, words.data());
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    return account;
  }

  TempDir dir_;
  fs::path saved_;
};

// Runs that end before any image: their one message.
TEST_F(RunPrinterTest, ARunThatOpensNothingSaysWhy) {
  EXPECT_EQ(Entries(Account({"d88cut"})), std::vector<std::string>{"err usage program=d88cut"});
  EXPECT_EQ(Entries(Account({"d88cut", "missing.d88"})),
            std::vector<std::string>{"err cannot_open"});
  EXPECT_EQ(Entries(Account({"d88cut", "--version"}, "1.2.3")),
            std::vector<std::string>{"out version version=1.2.3"});
}

// What a file holds no known disk in, or no D88 file at all, says.
TEST_F(RunPrinterTest, AFileWithNoKnownDiskSaysSo) {
  WriteFile("unknown.d88", Concat({StandardDisk(), StandardDisk()}));
  EXPECT_EQ(Entries(Account({"d88cut", "unknown.d88"})),
            std::vector<std::string>{"err no_known_disk images=2"});
  WriteFile("text.d88", ToBytes(std::string(1000, 'x')));
  EXPECT_EQ(Entries(Account({"d88cut", "text.d88"})), std::vector<std::string>{"err not_d88_file"});
}

// A User Disk, then a Disk B that the dump flags in each way, with a folder under one output's
// name, cut short inside its last file's second sector: each message with its values, in the
// order said.
TEST_F(RunPrinterTest, EachMessageNamesItsValues) {
  Image disk_b = LabelledDisk(kDiskBLabel);
  disk_b.tracks[59][2].status = 0xB0;        // MB101's R 3
  disk_b.tracks[59][4].status = 0x01;        // MB102's first, R 5: a code of a tool's own
  disk_b.tracks[59][5].deleted_mark = 0x10;  // MB102's R 6
  Record copy = disk_b.tracks[59][10];       // MB104's first, R 11
  copy.data[0] ^= 1;
  disk_b.tracks[59].push_back(copy);
  const Image user = LabelOnly(kUserDiskLabel);
  Bytes d88 = Concat({user, disk_b});
  // In MA108's second sector, R 2 of slot 77: 100 bytes of its data.
  const std::size_t held_b = disk_b.TrackOffset(77) + 2 * kRecordHeaderBytes + 256 + 100;
  d88.resize(user.Build().size() + held_b);
  WriteFile("disk.d88", d88);
  fs::create_directory("MA100");
  int cutting = 0;
  const extract::RunAccount account = Account({"d88cut", "disk.d88"});
  const std::string size = std::to_string(disk_b.Build().size());
  const std::string held = std::to_string(held_b);
  EXPECT_EQ(Entries(account, &cutting),
            (std::vector<std::string>{
                "out recognised image=1 disk=User Disk",
                "err image_cut_short image=2 disk_size=" + size + " held=" + held,
                "out recognised image=2 disk=Disk B",
                "err cannot_write file=MA100",
                "err short_read file=MA108 length=1024 kept=256",
                "err sector_read_error file=MB101 c=29 h=1 r=3 status=176 "
                "status_word=data_crc_error",
                "err sector_read_error file=MB102 c=29 h=1 r=5 status=1 status_word=read_error",
                "err sector_deleted file=MB102 c=29 h=1 r=6",
                "err sector_differing_copy file=MB104 c=29 h=1 r=11",
            }));
  EXPECT_EQ(cutting, 18);
  EXPECT_EQ(account.messages_lost, 0);
}

}  // namespace
}  // namespace d88test
