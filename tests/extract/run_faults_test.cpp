// The whole run with each system call it makes failing in turn, as SQLite proves its I/O error
// paths: after each, every output name holds what it held or the whole new file, the messages
// say which, and no new file is left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include "d88_writer.h"
#include "expected_messages.h"
#include "extract/catalogue.h"
#include "extract/extract.h"
#include "run_said.h"
#include "system_faults.h"
#include "test_util.h"

namespace d88test {
namespace {

namespace fs = std::filesystem;

struct Output {
  std::string name;
  Bytes bytes;  // as the disk holds it
};

// Disk B's files, as the catalogue places them on a disk whose every sector holds its pattern.
std::vector<Output> DiskBOutputs() {
  std::vector<Output> outputs;
  extract::ForEachFile(extract::kDiskKinds[1], [&](const char* name, const extract::Extent& row) {
    Bytes bytes;
    int slot = row.slot;
    int r = row.first_sector;
    while (bytes.size() < static_cast<std::size_t>(row.length)) {
      Append(bytes, SectorPattern(slot, r));
      if (++r > 16) {
        r = 1;
        ++slot;
      }
    }
    outputs.push_back({name, bytes});
  });
  return outputs;
}

// The system's own name of the error the faults inject, as a message names it.
std::string IoErrorName() {
#ifdef _WIN32
  return "ERROR_IO_DEVICE";
#else
  return "EIO";
#endif
}

// A read of the D88 file, as against opening it or looking at what it is.
bool IsRead(const SystemCall& call) {
  return call.side == Side::kReader &&
         (call.name == "pread" || call.name == "read" || call.name == "read_file");
}

// What a run can make of the faults, by the call that failed.
enum class Outcome {
  kSameAsClean,   // retried, or needed by nothing (the file is read as a stream instead)
  kCannotOpen,    // the D88 file does not open: status 1, nothing written
  kReadFailure,   // once said; each cut that met the failure is left as it was, and says so
  kOneUnwritten,  // the file in progress is left as it was, and says so
  kOldFileLeft    // as clean, but a replaced file could not be removed and stays, hidden
};

Outcome Expected(const SystemCall& call, bool interrupted) {
  const std::string& name = call.name;
  if (call.side == Side::kReader) {
    if (name == "open" || name == "create_file") {
      return interrupted ? Outcome::kSameAsClean : Outcome::kCannotOpen;
    }
    if (name == "fstat" || name == "get_file_information") {
      return Outcome::kCannotOpen;
    }
    if (name == "pread" || name == "read" || name == "read_file") {
      return interrupted ? Outcome::kSameAsClean : Outcome::kReadFailure;
    }
    // lseek, get_file_type: the file is read whole as a stream; close: the earlier run's file.
    return Outcome::kSameAsClean;
  }
  if (interrupted && (name == "open" || name == "write")) {
    return Outcome::kSameAsClean;
  }
  if (name == "unlink") {
    return Outcome::kOldFileLeft;  // only after an exchange of names, in a run that fails nothing
  }
  // A failed exchange of names falls back to a rename; the look at the final name keeps nothing
  // open that could fail to close.
  return name == "exchange" || name == "close_handle (attributes)" ? Outcome::kSameAsClean
                                                                   : Outcome::kOneUnwritten;
}

class RunFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    // A User Disk long enough that Disk B's header lies beyond the reader's first buffer.
    WriteFile(dir_ / "disk.d88", Concat({LabelledDisk(kUserDiskLabel), LabelledDisk(kDiskBLabel)}));
    WriteFile(dir_ / "keep", ToBytes("a hard link's other name"));
    WriteFile(dir_ / "target", ToBytes("a symbolic link's target"));
    saved_ = fs::current_path();
    fs::current_path(dir_.path());
  }
  void TearDown() override { fs::current_path(saved_); }

  static Bytes Old(const std::string& name) { return ToBytes("an earlier " + name); }

  // Every output name as a re-run meets it: an earlier file, a hard link, a symbolic link, and
  // one missing.
  void PlantOutputs() {
    for (const Output& output : outputs_) {
      std::error_code error;
      fs::remove(output.name, error);
      if (output.name == "MA100") {
        fs::create_hard_link("keep", "MA100");
      } else if (output.name == "MA101" && MakesSymbolicLinks()) {
        fs::create_symlink("target", "MA101");
      } else if (output.name != "MA102") {
        WriteFile(output.name, Old(output.name));
      }
    }
  }

  // `at` holds what PlantOutputs put under `name`.
  static void ExpectAsPlanted(const std::string& name, const fs::path& at) {
    if (name == "MA100") {
      EXPECT_TRUE(fs::equivalent(at, "keep"));
    } else if (name == "MA101" && MakesSymbolicLinks()) {
      EXPECT_EQ(fs::read_symlink(at), "target");
    } else if (name == "MA102") {
      EXPECT_FALSE(fs::exists(fs::symlink_status(at)));
    } else {
      EXPECT_TRUE(SameBytes(Old(name), ReadFile(at))) << name;
    }
  }

  // The name as planted, or a whole new regular file: which one.
  static bool IsNew(const Output& output) {
    const bool regular = fs::symlink_status(output.name).type() == fs::file_type::regular;
    const bool new_file = regular && !fs::equivalent(output.name, "keep") &&
                          SameBytes(output.bytes, ReadFile(output.name));
    if (!new_file) {
      ExpectAsPlanted(output.name, output.name);
    }
    return new_file;
  }

  struct Run {
    int status;
    std::string out;
    std::string err;
  };
  static Run RunTool() {
    const char* const argv[] = {"d88cut", "disk.d88", nullptr};
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    extract::Console console;
    const int status = extract::ExtractionRun(console, 2, argv);
    std::string out = testing::internal::GetCapturedStdout();
    return {status, out, testing::internal::GetCapturedStderr()};
  }

  // Whatever failed, what is left is true: the D88 file and the links' files as they were, each
  // name as it was or whole and new, a message for each name left as it was, no new file left.
  // `said` is the system's name of the error that failed the call.
  void ExpectTruth(const Run& run, Outcome outcome, const std::string& said = "") {
    EXPECT_EQ(ReadFile("keep"), ToBytes("a hard link's other name"));
    EXPECT_EQ(ReadFile("target"), ToBytes("a symbolic link's target"));
    std::string unwritten;
    int new_files = 0;
    for (const Output& output : outputs_) {
      const bool cut = run.out.find("cutting ... " + output.name + "\n") != std::string::npos;
      if (IsNew(output)) {
        EXPECT_TRUE(cut) << output.name;
        ++new_files;
      } else if (cut) {
        // The name the system gives the injected error.
        unwritten += outcome == Outcome::kReadFailure
                         ? NotWrittenAfterReadFailure(output.name)
                         : CannotWrite(output.name) + WriteSystemError(output.name, said);
      }
    }
    const int all = static_cast<int>(outputs_.size());
    std::vector<std::string> left = LeftBehind(dir_.path());
    switch (outcome) {
      case Outcome::kOldFileLeft:
        // What the name held, under the hidden name, which is said; every file is new.
        ASSERT_EQ(left.size(), 1U);
        ExpectAsPlanted(left[0].substr(1, left[0].find(".d88cut-") - 1), left[0]);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, clean_out_);
        EXPECT_EQ(run.err, d88test::LeftBehind(left[0]));
        EXPECT_EQ(new_files, all);
        fs::remove(left[0]);
        left.clear();
        break;
      case Outcome::kSameAsClean:
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, clean_out_);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(new_files, all);
        break;
      case Outcome::kCannotOpen:
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, kCannotOpen + OpenSystemError("disk.d88", said));
        EXPECT_EQ(new_files, 0);
        break;
      case Outcome::kReadFailure:
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, kCannotRead + unwritten);
        break;
      case Outcome::kOneUnwritten:
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, clean_out_);
        EXPECT_EQ(new_files, all - 1);
        EXPECT_EQ(run.err, unwritten);
        break;
    }
    EXPECT_EQ(left, std::vector<std::string>{});
  }

  const std::vector<Output> outputs_ = DiskBOutputs();
  std::string clean_out_;
  TempDir dir_;
  fs::path saved_;
};

TEST_F(RunFaults, EveryFailingCallLeavesEachFileWholeOrAsItWas) {
  PlantOutputs();
  std::vector<SystemCall> calls;
  {
    const SystemFaults none(0, 0);
    const Run clean = RunTool();
    ASSERT_EQ(clean.status, 0) << clean.err;
    clean_out_ = clean.out;
    calls = none.Calls();
  }
  ExpectTruth({0, clean_out_, ""}, Outcome::kSameAsClean);
  for (const int error : {IoError(), Interrupted()}) {
    if (error == 0) {
      continue;
    }
    for (std::size_t n = 1; n <= calls.size(); ++n) {
      const SystemCall& call = calls[n - 1];
      SCOPED_TRACE(testing::Message() << "call " << n << " of " << calls.size() << ", " << call.name
                                      << ", error " << error);
      PlantOutputs();
      Run run;
      {
        const SystemFaults fault(static_cast<int>(n), error);
        run = RunTool();
        // The call that failed is the one the clean run made at that place.
        ASSERT_TRUE(fault.Failed());
        ASSERT_EQ(fault.Calls()[n - 1].name, call.name);
      }
      const bool interrupted = error == Interrupted();
      ExpectTruth(run, Expected(call, interrupted), interrupted ? "EINTR" : IoErrorName());
    }
  }
  EXPECT_TRUE(SameBytes(Concat({LabelledDisk(kUserDiskLabel), LabelledDisk(kDiskBLabel)}),
                        ReadFile("disk.d88")));
}

// Each cause the system can give, as the line after the failure says it: the D88 file's open
// failing with it, and the first output's write. A cause of words of the tool's own, the
// system's own name for another error, its number for one the tool knows no name for.
TEST_F(RunFaults, EachCauseOfTheSystemIsSaidInItsWords) {
  struct Case {
    const char* what;
    int error;
    std::string opening;  // after the open failure's line
    std::string writing;  // after MA100's cannot-write line
  };
#ifdef _WIN32
  const char* const write_call = "write_file";
  const char* const open_call = "create_file";
  const std::vector<Case> cases = {
      {"missing", ERROR_FILE_NOT_FOUND, NoSuchFile("disk.d88"), NoFolderFor("MA100")},
      {"no permission", ERROR_ACCESS_DENIED, NoPermissionToRead("disk.d88"),
       NoPermissionToWrite("MA100")},
      {"no space", ERROR_DISK_FULL, OpenSystemError("disk.d88", "ERROR_DISK_FULL"),
       NoSpaceFor("MA100")},
      {"a name too long", ERROR_FILENAME_EXCED_RANGE, NameTooLong("disk.d88"),
       NameTooLong("MA100")},
      {"write-protected", ERROR_WRITE_PROTECT, OpenSystemError("disk.d88", "ERROR_WRITE_PROTECT"),
       OnAReadOnlyFileSystem("MA100")},
      {"another, by name", ERROR_SHARING_VIOLATION,
       OpenSystemError("disk.d88", "ERROR_SHARING_VIOLATION"),
       WriteSystemError("MA100", "ERROR_SHARING_VIOLATION")},
      {"another, by number", 9999, OpenSystemErrorNumber("disk.d88", 9999),
       WriteSystemErrorNumber("MA100", 9999)},
  };
#else
  const char* const write_call = "write";
  const char* const open_call = "open";
  const std::vector<Case> cases = {
      {"missing", ENOENT, NoSuchFile("disk.d88"), NoFolderFor("MA100")},
      {"no permission", EACCES, NoPermissionToRead("disk.d88"), NoPermissionToWrite("MA100")},
      {"not permitted", EPERM, NoPermissionToRead("disk.d88"), NoPermissionToWrite("MA100")},
      {"no space", ENOSPC, OpenSystemError("disk.d88", "ENOSPC"), NoSpaceFor("MA100")},
      {"a file-size limit", EFBIG, OpenSystemError("disk.d88", "EFBIG"),
       PastTheFileSizeLimit("MA100")},
      {"a name too long", ENAMETOOLONG, NameTooLong("disk.d88"), NameTooLong("MA100")},
      {"a read-only file system", EROFS, OpenSystemError("disk.d88", "EROFS"),
       OnAReadOnlyFileSystem("MA100")},
      {"a folder", EISDIR, IsAFolder("disk.d88"), IsAFolder("MA100")},
      {"another, by name", EXDEV, OpenSystemError("disk.d88", "EXDEV"),
       WriteSystemError("MA100", "EXDEV")},
      {"another, by number", 4095, OpenSystemErrorNumber("disk.d88", 4095),
       WriteSystemErrorNumber("MA100", 4095)},
  };
#endif
  std::vector<SystemCall> calls;
  PlantOutputs();
  {
    const SystemFaults none(0, 0);
    ASSERT_EQ(RunTool().status, 0);
    calls = none.Calls();
  }
  const auto first = [&calls](const char* name, Side side) {
    const auto at = std::find_if(calls.begin(), calls.end(), [&](const SystemCall& call) {
      return call.name == name && call.side == side;
    });
    return static_cast<int>(at - calls.begin()) + 1;
  };
  const int open_at = first(open_call, Side::kReader);
  const int write_at = first(write_call, Side::kWriter);
  ASSERT_LE(open_at, static_cast<int>(calls.size()));
  ASSERT_LE(write_at, static_cast<int>(calls.size()));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      const SystemFaults fault(open_at, c.error);
      const Run run = RunTool();
      ASSERT_TRUE(fault.Failed());
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.err, kCannotOpen + c.opening);
    }
    {
      PlantOutputs();
      const SystemFaults fault(write_at, c.error);
      const Run run = RunTool();
      ASSERT_TRUE(fault.Failed());
      EXPECT_EQ(run.status, 2);
      EXPECT_EQ(run.err, CannotWrite("MA100") + c.writing);
    }
  }
#ifndef _WIN32
  // Every other error the tool knows by name is said by that name. (EINTR is retried, never
  // said: the fault test above holds that.)
  const std::vector<std::pair<int, const char*>> named = {
      {EIO, "EIO"},
      {EDQUOT, "EDQUOT"},
      {ENOTDIR, "ENOTDIR"},
      {ELOOP, "ELOOP"},
      {EMFILE, "EMFILE"},
      {ENFILE, "ENFILE"},
      {ENOMEM, "ENOMEM"},
      {EBUSY, "EBUSY"},
      {ETXTBSY, "ETXTBSY"},
      {EEXIST, "EEXIST"},
      {EINVAL, "EINVAL"},
      {ENXIO, "ENXIO"},
      {ENODEV, "ENODEV"},
      {EAGAIN, "EAGAIN"},
      {EOVERFLOW, "EOVERFLOW"},
      {ESTALE, "ESTALE"},
      {EOPNOTSUPP, "EOPNOTSUPP"},
      {EBADF, "EBADF"},
      {EFAULT, "EFAULT"},
      {EMLINK, "EMLINK"},
      {ENOSYS, "ENOSYS"},
      {ETIMEDOUT, "ETIMEDOUT"},
  };
  for (const auto& [error, name] : named) {
    SCOPED_TRACE(name);
    PlantOutputs();
    const SystemFaults fault(write_at, error);
    const Run run = RunTool();
    ASSERT_TRUE(fault.Failed());
    EXPECT_EQ(run.err, CannotWrite("MA100") + WriteSystemError("MA100", name));
  }
  {
    // A failure whose system says no error has no cause to name: the line alone.
    PlantOutputs();
    const SystemFaults fault(write_at, 0);
    const Run run = RunTool();
    ASSERT_TRUE(fault.Failed());
    EXPECT_EQ(run.err, CannotWrite("MA100"));
  }
  // The look at whether the file there may be written, refused: it is read-only.
  const int access_at = first("access", Side::kWriter);
  ASSERT_LE(access_at, static_cast<int>(calls.size()));
  PlantOutputs();
  const SystemFaults fault(access_at, EACCES);
  const Run run = RunTool();
  ASSERT_TRUE(fault.Failed());
  EXPECT_EQ(run.err, CannotWrite("MA100") + IsReadOnly("MA100"));
#endif
}

// CutFile on its own after a run: a cut whose read fails writes nothing, says so, and is not
// whole.
TEST_F(RunFaults, ACutWhoseReadFailsIsNotWhole) {
  PlantOutputs();
  const char* const argv[] = {"d88cut", "disk.d88", nullptr};
  extract::Console console;
  extract::Run run(console);
  testing::internal::CaptureStdout();
  ASSERT_EQ(extract::ExitStatus(run.Extract(2, argv)), 0);
  testing::internal::GetCapturedStdout();
  // Disk B's slot 9, far from the slots the run read last, which its reader still holds.
  const extract::Extent where = {9, 1, 1536};
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  extract::FileAccount file;
  {
    const SystemFaults fault(1, IoError());
    file = run.CutFile("OUT", where);
    EXPECT_TRUE(fault.Failed());
  }
  testing::internal::GetCapturedStdout();
  // The run's first failed read is said once, then what it did to the cut.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            kCannotRead + NotWrittenAfterReadFailure("OUT"));
  EXPECT_EQ(file.stop, extract::StopReason::kReadFailed);
  EXPECT_EQ(file.write, extract::WriteOutcome::kNotWrittenAfterReadFailure);
  EXPECT_FALSE(fs::exists("OUT"));
  // The same, by the keys of the account's last messages.
  const std::vector<extract::MessageEntry>& said = run.Account().messages;
  ASSERT_GE(said.size(), 3U);
  const extract::MessageEntry* last = &said[said.size() - 3];
  EXPECT_STREQ(last[0].key, "cutting");
  EXPECT_STREQ(last[1].key, "cannot_read");
  EXPECT_STREQ(last[2].key, "not_written_after_read_failure");
  EXPECT_EQ(last[2].name, "OUT");
}

// A dump whose medium is unreadable where no file lies, the middle of the User Disk: the
// command line's run reads only what its cuts need, so it cuts every file whole and says nothing
// of a failure. A run that describes every track reads there, and says so.
TEST_F(RunFaults, ACommandLineRunCutsWholeADumpUnreadableWhereNoFileLies) {
  const Image disk_b = LabelledDisk(kDiskBLabel);
  const Image user = LabelledDisk(kUserDiskLabel);
  WriteFile("disk.d88", Concat({disk_b, user}));
  const std::int64_t user_start = static_cast<std::int64_t>(disk_b.Build().size());
  PlantOutputs();
  {
    const SystemFaults none(0, 0);
    const Run clean = RunTool();
    ASSERT_EQ(clean.status, 0) << clean.err;
    clean_out_ = clean.out;
  }
  PlantOutputs();
  {
    SystemFaults bad_spot(0, IoError());
    bad_spot.MakeUnreadable(user_start + user.TrackOffset(40), user_start + user.TrackOffset(60));
    ExpectTruth(RunTool(), Outcome::kSameAsClean);
    EXPECT_FALSE(bad_spot.Failed());
    extract::Console console;
    extract::Run describing(console, true);
    const char* const argv[] = {"d88cut", "disk.d88", nullptr};
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_TRUE(describing.Extract(2, argv).read_failed);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), kCannotRead);
    EXPECT_TRUE(bad_spot.Failed());
  }
}

// A run that describes every track, as the web page's does: each read of the D88 file that fails,
// in a cut, a listing of a track or a look-up of one of its records, is in the run's account,
// and no record is described otherwise than a run that failed nothing describes it. One track of
// the User Disk is longer than the reader's buffer and the dump flags its records: their look-up
// reads the track again after its listing, and a record whose look-up fails there is left out,
// never shown as sound.
TEST_F(RunFaults, EveryFailedReadOfADescribingRunIsInItsAccount) {
  Image user = LabelledDisk(kUserDiskLabel);
  std::vector<Record>& long_track = user.tracks[60];
  long_track.clear();
  for (std::uint8_t r = 1; r <= 10; ++r) {
    Record record{30, 0, r, 6, SectorPattern(60, r, 8192), {}, {}, 0, 0xB0};
    long_track.push_back(record);
  }
  WriteFile("disk.d88", Concat({user, LabelledDisk(kDiskBLabel)}));
  const char* const argv[] = {"d88cut", "disk.d88", nullptr};
  const auto describe = [&argv]() {
    extract::Console console;
    extract::Run run(console, true);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    extract::RunAccount account = run.Extract(2, argv);
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    return account;
  };
  PlantOutputs();
  std::vector<SystemCall> calls;
  extract::RunAccount clean;
  {
    const SystemFaults none(0, 0);
    clean = describe();
    calls = none.Calls();
  }
  ASSERT_FALSE(clean.read_failed);
  ASSERT_EQ(clean.images.size(), 2U);
  const auto same_record = [](const extract::TrackRecord& a, const extract::TrackRecord& b) {
    return a.c == b.c && a.h == b.h && a.r == b.r && a.n == b.n && a.later_copy == b.later_copy &&
           a.health.status == b.health.status && a.health.deleted_mark == b.health.deleted_mark &&
           a.health.differing_copy == b.health.differing_copy;
  };
  int reads = 0;
  for (std::size_t n = 1; n <= calls.size(); ++n) {
    const SystemCall& call = calls[n - 1];
    if (!IsRead(call)) {
      continue;
    }
    ++reads;
    SCOPED_TRACE(testing::Message() << "call " << n << ", " << call.name);
    PlantOutputs();
    extract::RunAccount spoilt;
    {
      const SystemFaults fault(static_cast<int>(n), IoError());
      spoilt = describe();
      ASSERT_TRUE(fault.Failed());
    }
    EXPECT_TRUE(spoilt.read_failed);
    EXPECT_FALSE(spoilt.out_of_memory);
    // A failed read of a header ends the chain of images there.
    ASSERT_LE(spoilt.images.size(), clean.images.size());
    for (std::size_t i = 0; i < spoilt.images.size(); ++i) {
      for (const extract::TrackRecords& track : spoilt.images[i].tracks) {
        const std::vector<extract::TrackRecords>& clean_tracks = clean.images[i].tracks;
        const auto clean_track =
            std::find_if(clean_tracks.begin(), clean_tracks.end(),
                         [&track](const extract::TrackRecords& t) { return t.slot == track.slot; });
        ASSERT_NE(clean_track, clean_tracks.end()) << "slot " << track.slot;
        for (const extract::TrackRecord& record : track.records) {
          EXPECT_TRUE(std::any_of(
              clean_track->records.begin(), clean_track->records.end(),
              [&](const extract::TrackRecord& other) { return same_record(record, other); }))
              << "slot " << track.slot << " R " << record.r;
        }
      }
    }
  }
  EXPECT_GT(reads, 2);
}

// With each read of the D88 file failing in turn, in a run that cuts and in one that describes
// every track too, the run's account holds what its console wrote: each message in the order
// said, on its stream, with the console's bytes.
TEST(RunMessages, WithEachReadFailingTheAccountHoldsWhatWasWritten) {
  TempDir dir;
  const fs::path saved = fs::current_path();
  fs::current_path(dir.path());
  const char* const argv[] = {"d88cut", "disk.d88", nullptr};
  for (const auto& [what, d88] : MessageFiles()) {
    WriteFile("disk.d88", d88);
    for (const bool describe : {false, true}) {
      SCOPED_TRACE(testing::Message() << what << (describe ? ", describing" : ", cutting"));
      // Each run on a folder that holds only the D88 file, so that each makes the same calls.
      const auto run = [describe, &argv]() {
        for (const std::string& name : ListDir(".")) {
          if (name != "disk.d88") {
            fs::remove(name);
          }
        }
        extract::Console console;
        extract::Run run(console, describe);
        return run.Extract(2, argv);
      };
      std::vector<SystemCall> calls;
      {
        const SystemFaults none(0, 0);
        const Said merged = CaptureMerged(run);
        calls = none.Calls();
        const Said apart = CaptureApart(run);
        ASSERT_FALSE(merged.account.messages.empty());
        ExpectAccountSaysWhatWasWritten(merged, apart);
      }
      int failed = 0;
      for (std::size_t n = 1; n <= calls.size(); ++n) {
        const SystemCall& call = calls[n - 1];
        if (!IsRead(call)) {
          continue;
        }
        SCOPED_TRACE(testing::Message() << "call " << n << ", " << call.name);
        const auto faulty = [&run, n]() {
          const SystemFaults fault(static_cast<int>(n), IoError());
          extract::RunAccount account = run();
          EXPECT_TRUE(fault.Failed());
          return account;
        };
        const Said merged = CaptureMerged(faulty);
        const Said apart = CaptureApart(faulty);
        EXPECT_TRUE(merged.account.read_failed);
        EXPECT_EQ(merged.account.messages_lost, 0);
        ExpectAccountSaysWhatWasWritten(merged, apart);
        ++failed;
      }
      EXPECT_GT(failed, 2);
    }
  }
  fs::current_path(saved);
}

// A file whose write leaves a hidden name (the old file, which could not be removed) says so;
// a later file that a failed read leaves unwritten has its own account, which leaves nothing
// behind.
TEST_F(RunFaults, ALaterCutInheritsNothingLeftBehindByAnEarlierOne) {
  const std::vector<SystemCall> clean = [this]() {
    PlantOutputs();
    const SystemFaults none(0, 0);
    RunTool();
    return none.Calls();
  }();
  const auto unlink = std::find_if(clean.begin(), clean.end(), [](const SystemCall& call) {
    return call.side == Side::kWriter && call.name == "unlink";
  });
  if (unlink == clean.end()) {
    GTEST_SKIP() << "no write here removes an old file after putting the new one in its place";
  }
  const int unlink_at = static_cast<int>(unlink - clean.begin()) + 1;
  // The calls as a run whose unlink fails makes them: the first read of the D88 file after it.
  int read_at = 0;
  {
    PlantOutputs();
    const SystemFaults fault(unlink_at, IoError());
    RunTool();
    ASSERT_TRUE(fault.Failed());
    for (const std::string& hidden : LeftBehind(dir_.path())) {
      fs::remove(hidden);
    }
    const std::vector<SystemCall>& calls = fault.Calls();
    for (std::size_t n = static_cast<std::size_t>(unlink_at); n < calls.size(); ++n) {
      if (IsRead(calls[n])) {
        read_at = static_cast<int>(n) + 1;
        break;
      }
    }
  }
  ASSERT_GT(read_at, 0);
  PlantOutputs();
  const char* const argv[] = {"d88cut", "disk.d88", nullptr};
  extract::Console console;
  extract::Run run(console);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  {
    SystemFaults fault(unlink_at, IoError());
    fault.FailAlso(read_at);
    run.Extract(2, argv);
  }
  testing::internal::GetCapturedStdout();
  const std::string err = testing::internal::GetCapturedStderr();
  const extract::RunAccount& account = run.Account();
  ASSERT_TRUE(account.read_failed);
  int left = 0;
  int unwritten = 0;
  for (const extract::ImageAccount& image : account.images) {
    for (const extract::FileAccount& file : image.files) {
      SCOPED_TRACE(file.name);
      if (file.left_behind) {
        ++left;
        EXPECT_NE(file.left_behind_name, "");
        EXPECT_EQ(file.write, extract::WriteOutcome::kWritten);
      } else {
        EXPECT_EQ(file.left_behind_name, "");
      }
      if (file.write == extract::WriteOutcome::kNotWrittenAfterReadFailure) {
        ++unwritten;
        EXPECT_FALSE(file.left_behind);
        EXPECT_FALSE(file.sha1.has_value());
      }
    }
  }
  EXPECT_EQ(left, 1);
  EXPECT_GT(unwritten, 0);
  const std::vector<std::string> hidden = LeftBehind(dir_.path());
  ASSERT_EQ(hidden.size(), 1U);
  EXPECT_NE(err.find(d88test::LeftBehind(hidden[0])), std::string::npos) << err;
  const auto said = std::find_if(
      account.messages.begin(), account.messages.end(),
      [](const extract::MessageEntry& entry) { return std::string(entry.key) == "left_behind"; });
  ASSERT_NE(said, account.messages.end());
  EXPECT_EQ(said->name, hidden[0]);
  EXPECT_STREQ(said->fields[0].name, "hidden_name");
  fs::remove(hidden[0]);
}

}  // namespace
}  // namespace d88test
