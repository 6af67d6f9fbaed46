// The messages a run keeps in its account, by key and named values: what the run's log gives a
// reader that translates each message by its key. (That the console writes each entry's bytes is
// run_faults_test.cpp's and run_memory_test.cpp's.)
#include "extract/run_printer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "d88_writer.h"
#include "expected_messages.h"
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

// The system's own name of the error a missing file gives, whose number is 2 on both.
// An error the system names, that the tool says in no words of its own.
#ifdef _WIN32
constexpr int kNamedError = 32;  // ERROR_SHARING_VIOLATION
constexpr char kNamedErrorName[] = "ERROR_SHARING_VIOLATION";
#else
constexpr int kNamedError = EIO;
constexpr char kNamedErrorName[] = "EIO";
#endif

class RunPrinterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = fs::current_path();
    fs::current_path(dir_.path());
  }
  void TearDown() override { fs::current_path(saved_); }

  // The account of a run on the words, with the version answer the command line gives.
  static extract::RunAccount Account(std::vector<const char*> words,
                                     const char* version_answer = nullptr,
                                     bool help_answer = false) {
    words.push_back(nullptr);
    extract::Console console;
    extract::Run run(console, false, version_answer, help_answer);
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
            (std::vector<std::string>{"err cannot_open",
                                      "err open_failure_cause file=missing.d88 cause=missing"}));
  EXPECT_EQ(Entries(Account({"d88cut", "--help"}, nullptr, true)),
            std::vector<std::string>{"out help program=d88cut"});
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
  const std::string crc_error =
      std::string("err sector_read_error file=MB101 c=29 h=1 r=3 status=176 ") +
      "status_word=data_crc_error";
  EXPECT_EQ(Entries(account, &cutting),
            (std::vector<std::string>{
                "out recognised image=1 disk=User Disk",
                "err image_cut_short image=2 disk_size=" + size + " held=" + held,
                "out recognised image=2 disk=Disk B",
                "err cannot_write file=MA100",
                "err write_failure_cause file=MA100 cause=folder",
                "err short_read file=MA108 length=1024 kept=256",
                "err stopped_at_short_sector file=MA108 c=38 h=1 r=2 data_size=256",
                crc_error,
                "err sector_read_error file=MB102 c=29 h=1 r=5 status=1 status_word=read_error",
                "err sector_deleted file=MB102 c=29 h=1 r=6",
                "err sector_differing_copy file=MB104 c=29 h=1 r=11",
            }));
  EXPECT_EQ(cutting, 18);
  EXPECT_EQ(account.messages_lost, 0);
}

// Each cause of a file that could not be written, said after its cannot-write line in the
// cause's own words, or the system's.
TEST(RunPrinterCauses, EachCauseOfAnOutputHasItsWords) {
  using extract::Cause;
  struct Case {
    extract::FailureCause cause;
    std::string said;  // after the cannot-write line
    std::string entry;
  };
  const std::vector<Case> cases = {
      {{Cause::kMissing, 2}, NoFolderFor("MA000"), "write_failure_cause file=MA000 cause=missing"},
      {{Cause::kFolder, 0}, IsAFolder("MA000"), "write_failure_cause file=MA000 cause=folder"},
      {{Cause::kFifo, 0}, IsAFifo("MA000"), "write_failure_cause file=MA000 cause=fifo"},
      {{Cause::kSocket, 0}, IsASocket("MA000"), "write_failure_cause file=MA000 cause=socket"},
      {{Cause::kDevice, 0}, IsADevice("MA000"), "write_failure_cause file=MA000 cause=device"},
      {{Cause::kTheD88File, 0},
       IsTheD88File("MA000"),
       "write_failure_cause file=MA000 cause=the_d88_file"},
      {{Cause::kReadOnly, 0},
       IsReadOnly("MA000"),
       "write_failure_cause file=MA000 cause=read_only"},
      {{Cause::kNoSpace, 0}, NoSpaceFor("MA000"), "write_failure_cause file=MA000 cause=no_space"},
      {{Cause::kFileTooLarge, 0},
       PastTheFileSizeLimit("MA000"),
       "write_failure_cause file=MA000 cause=file_too_large"},
      {{Cause::kNoPermission, 0},
       NoPermissionToWrite("MA000"),
       "write_failure_cause file=MA000 cause=no_permission"},
      {{Cause::kNameTooLong, 0},
       NameTooLong("MA000"),
       "write_failure_cause file=MA000 cause=name_too_long"},
      {{Cause::kReadOnlyFileSystem, 0},
       OnAReadOnlyFileSystem("MA000"),
       "write_failure_cause file=MA000 cause=read_only_file_system"},
      {{Cause::kSystem, 4095},
       WriteSystemErrorNumber("MA000", 4095),
       "write_failure_error_number file=MA000 error=4095"},
      {{Cause::kSystem, kNamedError},
       WriteSystemError("MA000", kNamedErrorName),
       "write_failure_system_error file=MA000 error=" + std::to_string(kNamedError) +
           " error_name=" + kNamedErrorName},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    extract::RunAccount account;
    extract::Console console;
    extract::RunPrinter printer(console, account);
    extract::FileAccount file;
    file.name = "MA000";
    file.write = extract::WriteOutcome::kCannotWrite;
    file.cause = c.cause;
    testing::internal::CaptureStderr();
    printer.FileWritten(file);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), CannotWrite("MA000") + c.said);
    const std::vector<std::string> entries = Entries(account);
    ASSERT_EQ(entries.size(), 2U);
    EXPECT_EQ(entries[1], std::string("err ") + c.entry);
  }
}

// The D88 file's causes of its own, said after the open failure's line, which stays as it was.
TEST(RunPrinterCauses, TheD88FileSaysWhyItDidNotOpen) {
  using extract::Cause;
  struct Case {
    extract::FailureCause cause;
    std::string said;
  };
  const std::vector<Case> cases = {
      {{Cause::kNone, 0}, ""},
      {{Cause::kFolder, 0}, IsAFolder("disk.d88")},
      {{Cause::kTooLong, 0}, TooLongToRead("disk.d88", std::int64_t{256} * 1024 * 1024)},
      {{Cause::kMissing, 0}, NoSuchFile("disk.d88")},
      {{Cause::kNoPermission, 0}, NoPermissionToRead("disk.d88")},
      {{Cause::kNameTooLong, 0}, NameTooLong("disk.d88")},
      // A cause that opening does not meet in words of its own is said as the system's error.
      {{Cause::kNoSpace, 4095}, OpenSystemErrorNumber("disk.d88", 4095)},
  };
  for (const Case& c : cases) {
    extract::RunAccount account;
    account.open_cause = c.cause;
    extract::Console console;
    extract::RunPrinter printer(console, account);
    testing::internal::CaptureStderr();
    printer.NotOpened("disk.d88");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), kCannotOpen + c.said);
  }
}

}  // namespace
}  // namespace d88test
