// Tests of the output writer on POSIX systems: the permission bits it keeps and gives, the
// descriptors it gives back, a new file on descriptor 0, and the hidden names of another run, over
// a file and under a new name.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "d88/file_reader.h"
#include "d88_writer.h"
#include "output_file_fixture.h"
#include "output_file_intercept.h"
#include "platform/system_calls.h"
#include "system_faults.h"
#include "test_util.h"

namespace d88test {
namespace {

namespace fs = std::filesystem;
using extract::WriteResult;

mode_t Mode(const fs::path& path) {
  struct stat status {};
  EXPECT_EQ(stat(path.c_str(), &status), 0);
  return status.st_mode & 07777;
}

mode_t Umask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

// A new file gets 0666 less the umask; a replaced file keeps its permission bits, bits the umask
// would take away included. A file the user may not write is left alone, as a write in place
// would have been refused; root may write it, and it then keeps its bits too.
TEST(WriteOutputFile, KeepsThePermissionBitsOfWhatItReplaces) {
  TempDir dir;
  ASSERT_EQ(Write(dir / "new"), WriteResult::kWritten);
  EXPECT_EQ(Mode(dir / "new"), 0666 & ~Umask());

  for (const mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{0622}, mode_t{0666}, mode_t{0777}}) {
    SCOPED_TRACE(mode);
    PlantFile(dir / "OUT");
    ASSERT_EQ(chmod((dir / "OUT").c_str(), mode), 0);
    EXPECT_EQ(Write(dir / "OUT"), WriteResult::kWritten);
    EXPECT_EQ(Mode(dir / "OUT"), mode);
    EXPECT_TRUE(SameBytes(kNew, ReadFile(dir / "OUT")));
  }
  // Only the permission bits: set-user-ID and the like are not carried over to data.
  ASSERT_EQ(chmod((dir / "OUT").c_str(), 04755), 0);
  EXPECT_EQ(Write(dir / "OUT"), WriteResult::kWritten);
  EXPECT_EQ(Mode(dir / "OUT"), 0755U);

  PlantFile(dir / "OUT");
  ASSERT_EQ(chmod((dir / "OUT").c_str(), 0444), 0);
  if (geteuid() == 0) {
    EXPECT_EQ(Write(dir / "OUT"), WriteResult::kWritten);
    EXPECT_TRUE(SameBytes(kNew, ReadFile(dir / "OUT")));
  } else {
    EXPECT_EQ(Write(dir / "OUT"), WriteResult::kCannotWrite);
    EXPECT_TRUE(SameBytes(kOld, ReadFile(dir / "OUT")));
  }
  EXPECT_EQ(Mode(dir / "OUT"), 0444U);
  EXPECT_EQ(LeftBehind(dir.path()), std::vector<std::string>{});
}

// A symbolic link is replaced as a new name is given its file, with a new file's bits, whatever
// bits the file it led to has: the link goes, that file stays as it was.
TEST(WriteOutputFile, AFileThatReplacesALinkGetsANewFilesBits) {
  const FileModeMask mask(022);
  for (const bool dangling : {false, true}) {
    SCOPED_TRACE(dangling ? "a dangling link" : "a link to a file");
    TempDir dir;
    if (!dangling) {
      PlantFile(dir / "other");
      ASSERT_EQ(chmod((dir / "other").c_str(), 0600), 0);
    }
    fs::create_symlink("other", dir / "OUT");
    EXPECT_EQ(Write(dir / "OUT"), WriteResult::kWritten);
    EXPECT_EQ(fs::symlink_status(dir / "OUT").type(), fs::file_type::regular);
    EXPECT_EQ(Mode(dir / "OUT"), 0644U);
    EXPECT_TRUE(SameBytes(kNew, ReadFile(dir / "OUT")));
    EXPECT_EQ(fs::exists(dir / "other"), !dangling);
    if (!dangling) {
      EXPECT_EQ(Mode(dir / "other"), 0600U);
    }
    EXPECT_EQ(LeftBehind(dir.path()), std::vector<std::string>{});
  }
}

// Until it takes the place of the file it replaces, the new file is the user's alone: a private
// file's bytes are never open to others on the way.
TEST(WriteOutputFile, TheNewFileIsPrivateUntilItTakesItsPlace) {
  TempDir dir;
  PlantFile(dir / "OUT");
  ASSERT_EQ(chmod((dir / "OUT").c_str(), 0600), 0);
  Intercept intercept;
  EXPECT_EQ(Write(dir / "OUT"), WriteResult::kWritten);
  ASSERT_FALSE(intercept.state.modes_written.empty());
  for (const mode_t mode : intercept.state.modes_written) {
    EXPECT_EQ(mode, 0600U);
  }
  EXPECT_EQ(Mode(dir / "OUT"), 0600U);
}

// Where another run holds every hidden name the write draws, the write gives up after its
// attempts: it fails, the name keeps what it held, and every file of the other run is as that run
// made it, none removed, written or put under the final name. A new name's file goes under a
// hidden name first where the file system makes no file without a name.
TEST(WriteOutputFile, TouchesNoHiddenNameAnotherRunHolds) {
  for (const bool there : {true, false}) {
    SCOPED_TRACE(there ? "over a file" : "a new name, no file without a name");
    TempDir dir;
    if (there) {
      PlantFile(dir / "OUT");
    }
    Intercept intercept;
    Intercepted& state = intercept.state;
    state.no_unnamed_files = !there;
    state.hidden_names_taken = true;
    const extract::WrittenFile written = WriteAndSee(dir / "OUT");
    EXPECT_EQ(written.result, WriteResult::kCannotWrite);
    if (there) {
      EXPECT_TRUE(SameBytes(kOld, ReadFile(dir / "OUT")));
    } else {
      EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "OUT")));
    }
    int others = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir.path())) {
      if (entry.path().filename() != "OUT") {
        EXPECT_EQ(ReadFile(entry.path()), ToBytes(kOtherRunsFile)) << entry.path();
        ++others;
      }
    }
    EXPECT_GT(others, 1);
    EXPECT_EQ(others, state.hidden_names_drawn);
    EXPECT_FALSE(written.left.any);
  }
}

// A file system that holds no permission bits gives its own to every file and refuses a change
// (ENOSYS from FUSE's FAT, EPERM from the kernel's vfat): the file is written with those. Where
// the new file kept the private bits it was made with, the file system holds bits, and a refused
// change is a failure: the file would stay private.
mode_t bits_given = 0;  // what the stand-in fstat says the file system gave; 0 for the truth
int refusal = 0;        // 0: the change is made
bool fstat_fails = false;

int RefusedFchmod(int descriptor, mode_t mode) {
  if (refusal == 0) {
    return platform::RealSystemCalls().fchmod(descriptor, mode);
  }
  errno = refusal;
  return -1;
}

int FstatGiving(int descriptor, struct stat* status) {
  if (fstat_fails) {
    errno = EIO;
    return -1;
  }
  const int result = platform::RealSystemCalls().fstat(descriptor, status);
  if (result == 0 && bits_given != 0) {
    status->st_mode = (status->st_mode & ~mode_t{07777}) | bits_given;
  }
  return result;
}

// The new file is made with its final bits, so a change is asked for only where the umask takes
// away bits that the replaced file has (0666 under 022). A change that is made needs no look at
// what the file got, which could fail.
TEST(WriteOutputFile, ARefusedChangeOfBitsFailsOnlyWhereTheFileSystemHoldsThem) {
  struct Case {
    const char* what;
    int refusal;
    mode_t bits_given;
    bool fstat_fails;
    WriteResult result;
  };
  const mode_t saved_mask = umask(022);
  for (const Case& c :
       {Case{"FAT through FUSE", ENOSYS, 0755, false, WriteResult::kWritten},
        Case{"vfat", EPERM, 0755, false, WriteResult::kWritten},
        Case{"a file system with bits", ENOSYS, 0, false, WriteResult::kCannotWrite},
        Case{"another with bits", EPERM, 0, false, WriteResult::kCannotWrite},
        Case{"a change made, a look that would fail", 0, 0, true, WriteResult::kWritten}}) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    PlantFile(dir / "OUT");
    ASSERT_EQ(chmod((dir / "OUT").c_str(), 0666), 0);
    const platform::SystemCalls saved = platform::system_calls;
    refusal = c.refusal;
    bits_given = c.bits_given;
    fstat_fails = c.fstat_fails;
    platform::system_calls.fchmod = RefusedFchmod;
    platform::system_calls.fstat = FstatGiving;
    const WriteResult result = Write(dir / "OUT");
    platform::system_calls = saved;
    EXPECT_EQ(result, c.result);
    EXPECT_TRUE(SameBytes(result == WriteResult::kWritten ? kNew : kOld, ReadFile(dir / "OUT")));
    if (result == WriteResult::kWritten && c.refusal == 0) {
      EXPECT_EQ(Mode(dir / "OUT"), 0666U);
    }
    EXPECT_EQ(LeftBehind(dir.path()), std::vector<std::string>{});
  }
  umask(saved_mask);
}

// The lowest descriptor free, which the next open takes: a descriptor left open takes it first.
int LowestFreeDescriptor() {
  const int descriptor = open("/dev/null", O_RDONLY | O_CLOEXEC);
  EXPECT_GE(descriptor, 0);
  close(descriptor);
  return descriptor;
}

// Every write gives back the descriptors it opened, whole or failed at any of its calls, over a
// file and under a new name: a run writes many files.
TEST(WriteOutputFile, EveryWriteGivesBackItsDescriptors) {
  Bytes kept_size = kKept;
  kept_size.back() ^= 1U;
  struct Start {
    const char* what;
    const Bytes* planted;  // what OUT holds, or null for nothing
  };
  for (const Start& start : {Start{"a new name", nullptr}, Start{"over a file", &kOld},
                             Start{"over a file of the kept file's size", &kept_size}}) {
    SCOPED_TRACE(start.what);
    TempDir dir;
    // Named as OUT but for case, so that the folder is listed too.
    PlantFile(dir / "out", kKept);
    const std::string keep = (dir / "out").string();
    d88::FileReader reader;
    ASSERT_TRUE(reader.Open(keep.c_str()));
    const auto reset = [&] {
      std::error_code error;
      fs::remove(dir / "OUT", error);
      if (start.planted != nullptr) {
        PlantFile(dir / "OUT", *start.planted);
      }
    };
    reset();
    std::size_t calls = 0;
    {
      const SystemFaults none(0, 0);
      ASSERT_EQ(Write(dir / "OUT", kNew, reader.Identity()), WriteResult::kWritten);
      calls = none.Calls().size();
    }
    for (std::size_t n = 0; n <= calls; ++n) {
      SCOPED_TRACE(testing::Message() << "call " << n << " failing");
      reset();
      const int free_before = LowestFreeDescriptor();
      {
        const SystemFaults fault(static_cast<int>(n), IoError());
        Write(dir / "OUT", kNew, reader.Identity());
      }
      EXPECT_EQ(LowestFreeDescriptor(), free_before);
    }
  }
}

// What the stand-in for open does to the folder once, right before the look opens OUT to read
// it.
std::function<void(const fs::path& dir)> before_reading;
fs::path reading_in;

int OpenChangingTheName(const char* path, int flags, mode_t mode) {
  if ((flags & O_ACCMODE) == O_RDONLY && before_reading) {
    before_reading(reading_in);
    before_reading = nullptr;
  }
  return platform::RealSystemCalls().open(path, flags, mode);
}

// The kept file's bytes with the last one another, and with one more.
Bytes KeptButTheLast() {
  Bytes bytes = kKept;
  bytes.back() ^= 1U;
  return bytes;
}

Bytes KeptAndOneMore() {
  Bytes bytes = kKept;
  bytes.push_back('!');
  return bytes;
}

// What the look opens to compare with the kept file must be what it looked at: a file put in its
// place, or one that changed its size, between the look and the open says nothing of the file
// looked at, and the name is left alone.
TEST(WriteOutputFile, AFileChangedBeforeItIsComparedIsLeftAlone) {
  struct Change {
    const char* what;
    std::function<void(const fs::path& dir)> make;
    Bytes after;  // what OUT then holds
  };
  const Change changes[] = {
      {"another file of the same size put in its place",
       [](const fs::path& dir) {
         PlantFile(dir / "another", KeptButTheLast());
         fs::rename(dir / "another", dir / "OUT");
       },
       KeptButTheLast()},
      {"the same file, grown to the kept file's bytes and one more",
       [](const fs::path& dir) {
         const Bytes longer = KeptAndOneMore();
         std::ofstream(dir / "OUT", std::ios::binary | std::ios::trunc)
             .write(reinterpret_cast<const char*>(longer.data()),
                    static_cast<std::streamsize>(longer.size()));
       },
       KeptAndOneMore()},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    TempDir dir;
    PlantFile(dir / "keep", kKept);
    PlantFile(dir / "OUT", KeptButTheLast());
    const std::string keep = (dir / "keep").string();
    d88::FileReader reader;
    ASSERT_TRUE(reader.Open(keep.c_str()));
    const platform::SystemCalls saved = platform::system_calls;
    platform::system_calls.open = OpenChangingTheName;
    before_reading = change.make;
    reading_in = dir.path();
    const WriteResult result = Write(dir / "OUT", kNew, reader.Identity());
    platform::system_calls = saved;
    EXPECT_FALSE(before_reading);
    EXPECT_EQ(result, WriteResult::kCannotWrite);
    EXPECT_TRUE(SameBytes(change.after, ReadFile(dir / "OUT")));
    EXPECT_TRUE(SameBytes(kKept, ReadFile(dir / "keep")));
    EXPECT_EQ(LeftBehind(dir.path()), std::vector<std::string>{});
  }
}

// An open that succeeds and leaves an interruption in errno, as a successful call may.
int OpenLeavingAnInterruption(const char* path, int flags, mode_t mode) {
  const int descriptor = platform::RealSystemCalls().open(path, flags, mode);
  if (descriptor >= 0) {
    errno = EINTR;
  }
  return descriptor;
}

// With standard input closed, the new file may be descriptor 0: it is written like any other,
// over a file that is there and under a new name (made without a name where the system can), and
// given back once written. An interruption in errno, from an earlier call or the open itself,
// does not make its open look interrupted.
TEST(WriteOutputFile, ANewFileOnDescriptorZeroIsWritten) {
  Bytes kept_size = kKept;
  kept_size.back() ^= 1U;
  struct Start {
    const char* what;
    const Bytes* planted;  // what OUT holds, or null for nothing
  };
  // A file of the kept file's size is opened to be compared, on descriptor 0 too.
  for (const Start& start : {Start{"over a file", &kOld}, Start{"a new name", nullptr},
                             Start{"over a file of the kept file's size", &kept_size}}) {
    SCOPED_TRACE(start.what);
    TempDir dir;
    if (start.planted != nullptr) {
      PlantFile(dir / "OUT", *start.planted);
    }
    PlantFile(dir / "keep", kKept);
    const std::string keep = (dir / "keep").string();
    d88::FileReader reader;
    ASSERT_TRUE(reader.Open(keep.c_str()));
    const int saved = dup(0);
    ASSERT_GE(saved, 0);
    const platform::SystemCalls saved_calls = platform::system_calls;
    platform::system_calls.open = OpenLeavingAnInterruption;
    close(0);
    errno = EINTR;
    const WriteResult result = Write(dir / "OUT", kNew, reader.Identity());
    const bool zero_held = fcntl(0, F_GETFD) >= 0;
    dup2(saved, 0);
    close(saved);
    platform::system_calls = saved_calls;
    EXPECT_EQ(result, WriteResult::kWritten);
    EXPECT_FALSE(zero_held);
    EXPECT_TRUE(SameBytes(kNew, ReadFile(dir / "OUT")));
    EXPECT_EQ(LeftBehind(dir.path()), std::vector<std::string>{});
  }
}

// A name whose folder cannot be reached (a regular file, or a loop of links, where a folder
// should be) is no link that leads nowhere: it cannot be written, and nothing is made.
TEST(WriteOutputFile, ANameWhoseFolderCannotBeReachedIsNotWritten) {
  TempDir dir;
  PlantFile(dir / "file");
  fs::create_symlink("loop", dir / "loop");
  for (const fs::path& out : {dir / "file" / "OUT", dir / "loop" / "OUT"}) {
    SCOPED_TRACE(out.string());
    EXPECT_EQ(Write(out), WriteResult::kCannotWrite);
  }
  EXPECT_TRUE(SameBytes(kOld, ReadFile(dir / "file")));
  EXPECT_EQ(LeftBehind(dir.path()), std::vector<std::string>{});
}

// The look for the file to keep by its bytes and its name (a file of its size, in its folder,
// its name but for case) makes calls of its own, each of which may fail: the name then cannot be
// told from the file to keep, and is left alone. An interrupted open or read is made again; the
// close of what was only read loses nothing.
TEST(WriteOutputFile, EveryFailingCallOfTheLookForTheKeptFileLeavesTheName) {
  TempDir dir;
  Bytes other = kKept;
  other.back() ^= 1U;
  PlantFile(dir / "out", kKept);
  const std::string keep = (dir / "out").string();
  d88::FileReader reader;
  ASSERT_TRUE(reader.Open(keep.c_str()));
  const auto reset = [&] { PlantFile(dir / "OUT", other); };
  reset();
  std::vector<SystemCall> calls;
  {
    const SystemFaults none(0, 0);
    ASSERT_EQ(Write(dir / "OUT", kNew, reader.Identity()), WriteResult::kWritten);
    calls = none.Calls();
  }
  // The look ends where the new file is made.
  std::size_t look = 0;
  while (look < calls.size() &&
         !(calls[look].name == "open" && calls[look].side == Side::kWriter)) {
    ++look;
  }
  const auto count = [&](const char* name) {
    return std::count_if(calls.begin(), calls.begin() + static_cast<std::ptrdiff_t>(look),
                         [name](const SystemCall& call) { return call.name == name; });
  };
  // Both files read, one piece each; both folders looked at.
  EXPECT_EQ(count("pread"), 2);
  EXPECT_EQ(count("stat"), 2);
  for (const int error : {IoError(), Interrupted()}) {
    for (std::size_t n = 1; n <= look; ++n) {
      const std::string call = calls[n - 1].name;
      SCOPED_TRACE(testing::Message() << "call " << n << ", " << call << ", error " << error);
      reset();
      const bool harmless =
          call == "close" || (error == Interrupted() && (call == "open" || call == "pread"));
      WriteResult result = WriteResult::kWritten;
      {
        const SystemFaults fault(static_cast<int>(n), error);
        result = Write(dir / "OUT", kNew, reader.Identity());
        EXPECT_TRUE(fault.Failed());
      }
      EXPECT_EQ(result, harmless ? WriteResult::kWritten : WriteResult::kCannotWrite);
      EXPECT_TRUE(SameBytes(harmless ? kNew : other, ReadFile(dir / "OUT")));
      EXPECT_TRUE(SameBytes(kKept, ReadFile(dir / "out")));
      EXPECT_EQ(LeftBehind(dir.path()), std::vector<std::string>{});
    }
  }
}

// A name spelled as the kept file's but for case is its twin only in its folder: in another
// folder of the same file system, which does not list the kept file's spelling, it is a file of
// its own.
TEST(WriteOutputFile, ANameSpelledAsTheKeptFilesInAnotherFolderIsAnotherFile) {
  TempDir dir;
  fs::create_directory(dir / "disks");
  fs::create_directory(dir / "out");
  PlantFile(dir / "disks" / "mb002", kKept);
  PlantFile(dir / "out" / "MB002", kOld);
  const std::string keep = (dir / "disks" / "mb002").string();
  d88::FileReader reader;
  ASSERT_TRUE(reader.Open(keep.c_str()));
  EXPECT_EQ(Write(dir / "out" / "MB002", kNew, reader.Identity()), WriteResult::kWritten);
  EXPECT_TRUE(SameBytes(kNew, ReadFile(dir / "out" / "MB002")));
  EXPECT_TRUE(SameBytes(kKept, ReadFile(dir / "disks" / "mb002")));
}

// The D88 file may be descriptor 0 (the tool started with standard input closed): a file of
// its size is still compared with it through that descriptor.
TEST(WriteOutputFile, TheKeptFileOnDescriptorZeroIsCompared) {
  TempDir dir;
  PlantFile(dir / "keep", kKept);
  Bytes other = kKept;
  other.back() ^= 1U;
  const std::string keep = (dir / "keep").string();
  const int saved = dup(0);
  ASSERT_GE(saved, 0);
  close(0);
  WriteResult copy = WriteResult::kWritten;
  WriteResult differs = WriteResult::kProtected;
  WriteResult taken_out = WriteResult::kProtected;
  {
    d88::FileReader reader;
    const bool opened = reader.Open(keep.c_str());
    const bool on_zero = opened && reader.Identity()->handle == 0;
    PlantFile(dir / "copy", kKept);
    PlantFile(dir / "other", other);
    copy = Write(dir / "copy", kNew, reader.Identity());
    differs = Write(dir / "other", kNew, reader.Identity());
    // A copy made in place of a file of its size before the exchange, as
    // ACopyOfTheKeptFileInPlaceOfAFileOfItsSizeIsPutBack makes, is known through descriptor 0.
    if (ExchangesNames()) {
      PlantFile(dir / "OUT", other);
      Intercept intercept;
      intercept.state.before_exchanges = {[&] {
        fs::remove(dir / "OUT");
        fs::copy_file(dir / "keep", dir / "OUT");
      }};
      taken_out = Write(dir / "OUT", kNew, reader.Identity());
    }
    reader.Close();
    dup2(saved, 0);
    close(saved);
    ASSERT_TRUE(on_zero);
  }
  EXPECT_EQ(copy, WriteResult::kProtected);
  EXPECT_EQ(differs, WriteResult::kWritten);
  EXPECT_EQ(taken_out, WriteResult::kProtected);
  EXPECT_TRUE(SameBytes(kKept, ReadFile(dir / "copy")));
  EXPECT_TRUE(SameBytes(kNew, ReadFile(dir / "other")));
}

// Only a name that could be the kept file costs more than the look it always had: one of
// another size and spelling is neither read nor has its folder looked at.
TEST(WriteOutputFile, AnotherNameCostsNoLookForTheKeptFile) {
  TempDir dir;
  PlantFile(dir / "keep", kKept);
  PlantFile(dir / "OUT", kOld);
  const std::string keep = (dir / "keep").string();
  d88::FileReader reader;
  ASSERT_TRUE(reader.Open(keep.c_str()));
  std::vector<SystemCall> calls;
  {
    const SystemFaults none(0, 0);
    ASSERT_EQ(Write(dir / "OUT", kNew, reader.Identity()), WriteResult::kWritten);
    calls = none.Calls();
  }
  for (const SystemCall& call : calls) {
    EXPECT_NE(call.name, "stat");
    EXPECT_NE(call.name, "pread");
  }
  // What the exchange took out is the very file the first look passed, and of another size
  // than the kept file: it is not looked at in full again (no second look at whether the user
  // may write it).
  if (ExchangesNames()) {
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                            [](const SystemCall& call) { return call.name == "access"; }),
              1);
  }
}

// A folder that cannot be listed (no descriptor left to list it with) cannot say whether it
// ignores case, and a twin of the kept file in it is left alone.
TEST(WriteOutputFile, ATwinInAFolderThatCannotBeListedIsLeftAlone) {
  TempDir dir;
  PlantFile(dir / "out", kKept);
  PlantFile(dir / "OUT", kOld);
  const std::string keep = (dir / "out").string();
  d88::FileReader reader;
  ASSERT_TRUE(reader.Open(keep.c_str()));
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit none = saved;
  none.rlim_cur = static_cast<rlim_t>(LowestFreeDescriptor());
  std::vector<SystemCall> calls;
  WriteResult result = WriteResult::kWritten;
  {
    const SystemFaults recorded(0, 0);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
    result = Write(dir / "OUT", kNew, reader.Identity());
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
    calls = recorded.Calls();
  }
  EXPECT_EQ(result, WriteResult::kCannotWrite);
  // Refused by the look: no new file was tried.
  for (const SystemCall& call : calls) {
    EXPECT_FALSE(call.name == "open" && call.side == Side::kWriter);
  }
  EXPECT_TRUE(SameBytes(kOld, ReadFile(dir / "OUT")));
  EXPECT_EQ(LeftBehind(dir.path()), std::vector<std::string>{});
}

// A read that gives fewer bytes than asked is read on from where it stopped, on both sides; one
// that meets the end of a file before its size says nothing of the bytes, and the name is left
// alone.
std::size_t most_read = 0;  // 0: the end of the file at once

ssize_t PreadAtMost(int descriptor, void* buffer, size_t count, off_t offset) {
  if (most_read == 0) {
    return 0;
  }
  return platform::RealSystemCalls().pread(descriptor, buffer, std::min(count, most_read), offset);
}

TEST(WriteOutputFile, ComparesThroughShortReads) {
  const Bytes kept = SectorPattern(5, 2, 20000);
  Bytes late = kept;
  late[19999] ^= 1U;
  struct Case {
    const char* what;
    std::size_t most;
    const Bytes* other;
    WriteResult result;
  };
  const Case cases[] = {
      {"a copy, 1 byte a read", 1, &kept, WriteResult::kProtected},
      {"a copy, 7 bytes a read", 7, &kept, WriteResult::kProtected},
      {"its last byte another, 7 bytes a read", 7, &late, WriteResult::kWritten},
      {"a copy, 5000 bytes a read", 5000, &kept, WriteResult::kProtected},
      {"a copy, the end at once", 0, &kept, WriteResult::kCannotWrite},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    PlantFile(dir / "keep", kept);
    PlantFile(dir / "OUT", *c.other);
    const std::string keep = (dir / "keep").string();
    d88::FileReader reader;
    ASSERT_TRUE(reader.Open(keep.c_str()));
    const platform::SystemCalls saved = platform::system_calls;
    most_read = c.most;
    platform::system_calls.pread = PreadAtMost;
    const WriteResult result = Write(dir / "OUT", kNew, reader.Identity());
    platform::system_calls = saved;
    EXPECT_EQ(result, c.result);
    EXPECT_TRUE(
        SameBytes(c.result == WriteResult::kWritten ? kNew : *c.other, ReadFile(dir / "OUT")));
    EXPECT_TRUE(SameBytes(kept, ReadFile(dir / "keep")));
  }
}

int accesses = 0;

int CountedAccess(const char* path, int mode) {
  ++accesses;
  return platform::RealSystemCalls().access(path, mode);
}

// What the exchange took out, where it is another file than the first look passed though of the
// same size, is looked at in full before it goes.
TEST(WriteOutputFile, AnotherFileTakenOutByTheExchangeIsLookedAtInFull) {
  if (!ExchangesNames()) {
    GTEST_SKIP() << "skipped: no exchange of names here";
  }
  TempDir dir;
  PlantFile(dir / "OUT", kOld);
  Bytes same_size = kOld;
  same_size.front() ^= 1U;
  accesses = 0;
  {
    Intercept intercept;
    intercept.state.before_exchanges = {[&] {
      PlantFile(dir / "another", same_size);
      fs::rename(dir / "another", dir / "OUT");
    }};
    platform::system_calls.access = CountedAccess;
    EXPECT_EQ(Write(dir / "OUT"), WriteResult::kWritten);
    EXPECT_TRUE(intercept.state.before_exchanges.empty());
  }
  // The first look, and the full look at what was taken out.
  EXPECT_EQ(accesses, 2);
  EXPECT_TRUE(SameBytes(kNew, ReadFile(dir / "OUT")));
  EXPECT_EQ(LeftBehind(dir.path()), std::vector<std::string>{});
}

}  // namespace
}  // namespace d88test
