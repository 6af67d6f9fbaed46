// Tests of the output writer: what it replaces, what it leaves alone, and every failing call.
#include "extract/output_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "d88/file_reader.h"
#include "d88_writer.h"
#include "platform/system_calls.h"
#include "system_faults.h"
#include "test_util.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace d88test {
namespace {

namespace fs = std::filesystem;
using extract::WriteResult;

const Bytes kOld = ToBytes("what the name held before");
const Bytes kNew = SectorPattern(3, 4, 3000);

// Writes `bytes` under `path`, with what became of them and what stayed under a hidden name.
extract::WrittenFile WriteAndSee(const fs::path& path, const Bytes& bytes = kNew,
                                 const platform::FileIdentity* keep = nullptr) {
  return extract::WriteOutputFile(path.u8string().c_str(), bytes.data(), bytes.size(), keep);
}

WriteResult Write(const fs::path& path, const Bytes& bytes = kNew,
                  const platform::FileIdentity* keep = nullptr) {
  return WriteAndSee(path, bytes, keep).result;
}

// The one rule of which names may be replaced, from the facts that each system's look gathers.
TEST(MayReplace, DecidesFromWhatTheLookFound) {
  using Kind = extract::NameFacts::Kind;
  struct Case {
    const char* what;
    extract::NameFacts facts;
    bool asks_whether_writable;
    WriteResult result;
  };
  const Case cases[] = {
      {"a name that could not be looked at",
       {Kind::kUnknown, false, false, true},
       false,
       WriteResult::kCannotWrite},
      {"an absent name", {Kind::kAbsent, false, false, false}, false, WriteResult::kWritten},
      {"a link that leads nowhere",
       {Kind::kAbsent, true, false, false},
       false,
       WriteResult::kWritten},
      {"a file the user may write", {Kind::kFile, false, false, true}, true, WriteResult::kWritten},
      {"a file the user may not write",
       {Kind::kFile, false, false, false},
       true,
       WriteResult::kCannotWrite},
      {"a link to a file the user may not write",
       {Kind::kFile, true, false, false},
       false,
       WriteResult::kWritten},
      {"the file to keep", {Kind::kFile, false, true, true}, false, WriteResult::kProtected},
      {"a link to the file to keep",
       {Kind::kFile, true, true, true},
       false,
       WriteResult::kProtected},
      {"the file to keep, a FIFO",
       {Kind::kSpecial, false, true, true},
       false,
       WriteResult::kProtected},
      {"a folder", {Kind::kFolder, false, false, true}, false, WriteResult::kNotAFile},
      {"a link to a folder", {Kind::kFolder, true, false, true}, false, WriteResult::kNotAFile},
      {"a FIFO, a socket or a device",
       {Kind::kSpecial, false, false, true},
       false,
       WriteResult::kNotAFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(extract::AsksWhetherWritable(c.facts), c.asks_whether_writable);
    EXPECT_EQ(extract::MayReplace(c.facts), c.result);
  }
}

TEST(TemporaryName, StandsBesideTheFinalNameAndTellsItselfApart) {
  const std::string name = extract::TemporaryName("MA000", 1, 0);
  ASSERT_EQ(name.size(), std::string(".MA000.d88cut-").size() + 6);
  EXPECT_EQ(name.substr(0, 14), ".MA000.d88cut-");
  EXPECT_EQ(name.find_first_not_of("0123456789abcdefghijklmnopqrstuv", 14), std::string::npos)
      << name;
  EXPECT_EQ(extract::TemporaryName("out/sub/MA000", 1, 0), "out/sub/" + name);
#if defined(_WIN32)
  EXPECT_EQ(extract::TemporaryName("out\\MA000", 1, 0), "out\\" + name);
#else
  EXPECT_EQ(extract::TemporaryName("out\\MA000", 1, 0).substr(0, 18), ".out\\MA000.d88cut-");
#endif
  // Every attempt and every stamp that differs in one bit draws another name.
  std::set<std::string> names;
  for (int attempt = 0; attempt < 100; ++attempt) {
    names.insert(extract::TemporaryName("MA000", 1, attempt));
  }
  for (int bit = 0; bit < 64; ++bit) {
    names.insert(extract::TemporaryName("MA000", std::uint64_t{1} << bit ^ 1U, 0));
  }
  EXPECT_EQ(names.size(), 100U + 64U);
  for (const std::string& each : names) {
    EXPECT_EQ(each.size(), name.size());
    EXPECT_EQ(each.find_first_not_of("0123456789abcdefghijklmnopqrstuv", 14), std::string::npos)
        << each;
  }
}

// What a name in the folder is before the write, and what the write must make of it.
struct Planted {
  const char* what;
  // Makes "OUT" (and whatever it leads to) in the folder; false where the system cannot.
  std::function<bool(const fs::path& dir)> plant;
  WriteResult result;
};

// After a write that did not happen, the name is exactly as planted: the same kind of entry,
// leading to the same bytes.
void ExpectUntouched(const fs::path& out, const fs::file_status& before, const Bytes& bytes) {
  const fs::file_status now = fs::symlink_status(out);
  EXPECT_EQ(now.type(), before.type());
  if (now.type() == fs::file_type::regular) {
    EXPECT_TRUE(SameBytes(bytes, ReadFile(out)));
  }
}

bool PlantFile(const fs::path& path, const Bytes& bytes = kOld) {
  WriteFile(path, bytes);
  return true;
}

// Each kind of name an output may meet: what is replaced, and what is left alone.
TEST(WriteOutputFile, ReplacesFilesAndLinksAndLeavesEverythingElse) {
  std::vector<Planted> cases = {
    {"nothing", [](const fs::path&) { return true; }, WriteResult::kWritten},
    {"a file", [](const fs::path& dir) { return PlantFile(dir / "OUT"); }, WriteResult::kWritten},
    {"a hard link",
     [](const fs::path& dir) {
       PlantFile(dir / "other");
       fs::create_hard_link(dir / "other", dir / "OUT");
       return true;
     },
     WriteResult::kWritten},
    {"a directory",
     [](const fs::path& dir) {
       fs::create_directory(dir / "OUT");
       return true;
     },
     WriteResult::kNotAFile},
    {"an empty file", [](const fs::path& dir) { return PlantFile(dir / "OUT", {}); },
     WriteResult::kWritten},
#if !defined(_WIN32)
    {"a symbolic link to a file",
     [](const fs::path& dir) {
       PlantFile(dir / "other");
       fs::create_symlink("other", dir / "OUT");
       return true;
     },
     WriteResult::kWritten},
    {"a dangling symbolic link",
     [](const fs::path& dir) {
       fs::create_symlink("other", dir / "OUT");
       return true;
     },
     WriteResult::kWritten},
    {"a symbolic link to a directory",
     [](const fs::path& dir) {
       fs::create_directory(dir / "other");
       fs::create_symlink("other", dir / "OUT");
       return true;
     },
     WriteResult::kNotAFile},
    {"a symbolic link to a device",
     [](const fs::path& dir) {
       fs::create_symlink("/dev/null", dir / "OUT");
       return true;
     },
     WriteResult::kNotAFile},
    {"a symbolic link that leads to itself",
     [](const fs::path& dir) {
       fs::create_symlink("OUT", dir / "OUT");
       return true;
     },
     WriteResult::kCannotWrite},
    {"a FIFO", [](const fs::path& dir) { return mkfifo((dir / "OUT").c_str(), 0600) == 0; },
     WriteResult::kNotAFile},
    {"a socket",
     [](const fs::path& dir) {
       sockaddr_un address{};
       address.sun_family = AF_UNIX;
       const std::string path = (dir / "OUT").string();
       if (path.size() >= sizeof address.sun_path) {
         return false;
       }
       path.copy(address.sun_path, path.size());
       const int socket_descriptor = socket(AF_UNIX, SOCK_STREAM, 0);
       const bool bound =
           bind(socket_descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
       close(socket_descriptor);
       return bound;
     },
     WriteResult::kNotAFile},
#endif
  };
  for (const Planted& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    ASSERT_TRUE(c.plant(dir.path()));
    const fs::file_status before = fs::symlink_status(dir / "OUT");
    EXPECT_EQ(Write(dir / "OUT"), c.result);
    if (c.result == WriteResult::kWritten) {
      // A regular file of its own, whatever stood there: what a link led to keeps its bytes.
      EXPECT_EQ(fs::symlink_status(dir / "OUT").type(), fs::file_type::regular);
      EXPECT_TRUE(SameBytes(kNew, ReadFile(dir / "OUT")));
      if (fs::exists(dir / "other")) {
        EXPECT_TRUE(SameBytes(kOld, ReadFile(dir / "other")));
      }
    } else {
      ExpectUntouched(dir / "OUT", before, kOld);
    }
    EXPECT_EQ(LeftBehind(dir.path()), std::vector<std::string>{});
  }
}

// The file that must be kept, under every name that leads to it, is never replaced.
TEST(WriteOutputFile, NeverReplacesTheFileToKeep) {
  struct Alias {
    const char* what;
    std::function<bool(const fs::path& dir)> plant;  // makes OUT lead to dir/keep
  };
  const std::vector<Alias> aliases = {
    {"its own name", [](const fs::path&) { return true; }},
    {"a hard link",
     [](const fs::path& dir) {
       fs::create_hard_link(dir / "keep", dir / "OUT");
       return true;
     }},
#if !defined(_WIN32)
    {"a symbolic link",
     [](const fs::path& dir) {
       fs::create_symlink("keep", dir / "OUT");
       return true;
     }},
    {"a link to a link",
     [](const fs::path& dir) {
       fs::create_symlink("keep", dir / "link");
       fs::create_symlink("link", dir / "OUT");
       return true;
     }},
    {"a link through a folder",
     [](const fs::path& dir) {
       fs::create_directory(dir / "sub");
       fs::create_symlink("../keep", dir / "sub" / "up");
       fs::create_symlink("sub/up", dir / "OUT");
       return true;
     }},
#endif
  };
  for (const Alias& alias : aliases) {
    SCOPED_TRACE(alias.what);
    TempDir dir;
    PlantFile(dir / "keep");
    ASSERT_TRUE(alias.plant(dir.path()));
    d88::FileReader reader;
    ASSERT_TRUE(reader.Open((dir / "keep").u8string().c_str()));
    ASSERT_NE(reader.Identity(), nullptr);
    const fs::path out = std::string(alias.what) == "its own name" ? dir / "keep" : dir / "OUT";
    const fs::file_status before = fs::symlink_status(out);
    EXPECT_EQ(Write(out, kNew, reader.Identity()), WriteResult::kProtected);
    ExpectUntouched(out, before, kOld);
    EXPECT_TRUE(SameBytes(kOld, ReadFile(dir / "keep")));
    // Any other file is no concern of the guard's.
    PlantFile(dir / "another");
    EXPECT_EQ(Write(dir / "another", kNew, reader.Identity()), WriteResult::kWritten);
    EXPECT_EQ(LeftBehind(dir.path()), std::vector<std::string>{});
  }
}

#if defined(_WIN32)

// A read-only file is left alone, as a write in place would have been refused.
TEST(WriteOutputFile, LeavesAReadOnlyFileAlone) {
  TempDir dir;
  PlantFile(dir / "OUT");
  ASSERT_NE(SetFileAttributesW((dir / "OUT").wstring().c_str(), FILE_ATTRIBUTE_READONLY), 0);
  EXPECT_EQ(Write(dir / "OUT"), WriteResult::kCannotWrite);
  EXPECT_TRUE(SameBytes(kOld, ReadFile(dir / "OUT")));
  EXPECT_EQ(LeftBehind(dir.path()), std::vector<std::string>{});
  SetFileAttributesW((dir / "OUT").wstring().c_str(), FILE_ATTRIBUTE_NORMAL);
}

#else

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

// The calls the tests below put in the table, and what they saw or did.
struct Intercepted {
  std::vector<mode_t> modes_written;  // the new file's bits at each write
  // Each runs once, right before the exchange of names of its turn.
  std::vector<std::function<void()> > before_exchanges;
  // Runs once, right before the first call that would give the final name a file.
  std::function<void()> before_placing;
  // What the file system lacks, as FUSE, bindfs, FAT and exFAT lack it.
  bool no_unnamed_files = false;      // O_TMPFILE: EOPNOTSUPP
  bool no_rename_no_replace = false;  // RENAME_NOREPLACE: EINVAL
  bool no_links = false;              // link(2): EPERM
  bool no_exchange = false;           // RENAME_EXCHANGE: EINVAL
};
Intercepted* intercepted = nullptr;

ssize_t WriteSeeingMode(int descriptor, const void* buffer, size_t count) {
  struct stat status {};
  EXPECT_EQ(fstat(descriptor, &status), 0);
  intercepted->modes_written.push_back(status.st_mode & 07777);
  return platform::RealSystemCalls().write(descriptor, buffer, count);
}

int Lacking(bool lacks, int error) {
  if (lacks) {
    errno = error;
  }
  return lacks ? -1 : 0;
}

void BeforePlacing(const char* to) {
  if (std::string(to).find(".d88cut-") == std::string::npos && intercepted->before_placing) {
    intercepted->before_placing();
    intercepted->before_placing = nullptr;
  }
}

int OpenAsTheFileSystemCan(const char* path, int flags, mode_t mode) {
#if defined(O_TMPFILE)
  if ((flags & O_TMPFILE) == O_TMPFILE && intercepted->no_unnamed_files) {
    return Lacking(true, EOPNOTSUPP);
  }
#endif
  return platform::RealSystemCalls().open(path, flags, mode);
}

int ExchangeAfterAChange(const char* one, const char* other) {
  if (!intercepted->before_exchanges.empty()) {
    const std::function<void()> change = intercepted->before_exchanges.front();
    intercepted->before_exchanges.erase(intercepted->before_exchanges.begin());
    change();
  }
  return intercepted->no_exchange ? Lacking(true, EINVAL)
                                  : platform::RealSystemCalls().exchange(one, other);
}

int RenameNoReplaceAfterAChange(const char* from, const char* to) {
  BeforePlacing(to);
  return intercepted->no_rename_no_replace
             ? Lacking(true, EINVAL)
             : platform::RealSystemCalls().rename_no_replace(from, to);
}

int LinkAfterAChange(const char* from, const char* to) {
  BeforePlacing(to);
  return intercepted->no_links ? Lacking(true, EPERM) : platform::RealSystemCalls().link(from, to);
}

int LinkDescriptorAfterAChange(int descriptor, const char* to) {
  BeforePlacing(to);
  return platform::RealSystemCalls().link_descriptor(descriptor, to);
}

int RenameAfterAChange(const char* from, const char* to) {
  BeforePlacing(to);
  return platform::RealSystemCalls().rename(from, to);
}

// Puts the interceptors in the table for as long as it lives.
class Intercept {
 public:
  Intercept() : saved_(platform::system_calls) {
    intercepted = &state;
    platform::system_calls.open = OpenAsTheFileSystemCan;
    platform::system_calls.write = WriteSeeingMode;
    platform::system_calls.exchange = ExchangeAfterAChange;
    platform::system_calls.rename_no_replace = RenameNoReplaceAfterAChange;
    platform::system_calls.link = LinkAfterAChange;
    platform::system_calls.link_descriptor = LinkDescriptorAfterAChange;
    platform::system_calls.rename = RenameAfterAChange;
  }
  ~Intercept() {
    platform::system_calls = saved_;
    intercepted = nullptr;
  }
  Intercept(const Intercept&) = delete;
  Intercept& operator=(const Intercept&) = delete;
  Intercepted state;

 private:
  platform::SystemCalls saved_;
};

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

// A file system that holds no permission bits gives its own to every file and refuses a change
// (ENOSYS from FUSE's FAT, EPERM from the kernel's vfat): the file is written with those. Where
// the new file kept the private bits it was made with, the file system holds bits, and a refused
// change is a failure: the file would stay private.
mode_t bits_given = 0;  // what the stand-in fstat says the file system gave; 0 for the truth
int refusal = 0;

int RefusedFchmod(int /*descriptor*/, mode_t /*mode*/) {
  errno = refusal;
  return -1;
}

int FstatGiving(int descriptor, struct stat* status) {
  const int result = platform::RealSystemCalls().fstat(descriptor, status);
  if (result == 0 && bits_given != 0) {
    status->st_mode = (status->st_mode & ~mode_t{07777}) | bits_given;
  }
  return result;
}

// The new file is made with its final bits, so a change is asked for only where the umask takes
// away bits that the replaced file has (0666 under 022).
TEST(WriteOutputFile, ARefusedChangeOfBitsFailsOnlyWhereTheFileSystemHoldsThem) {
  struct Case {
    const char* what;
    int refusal;
    mode_t bits_given;
    WriteResult result;
  };
  const mode_t saved_mask = umask(022);
  for (const Case& c : {Case{"FAT through FUSE", ENOSYS, 0755, WriteResult::kWritten},
                        Case{"vfat", EPERM, 0755, WriteResult::kWritten},
                        Case{"a file system with bits", ENOSYS, 0, WriteResult::kCannotWrite},
                        Case{"another with bits", EPERM, 0, WriteResult::kCannotWrite}}) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    PlantFile(dir / "OUT");
    ASSERT_EQ(chmod((dir / "OUT").c_str(), 0666), 0);
    const platform::SystemCalls saved = platform::system_calls;
    refusal = c.refusal;
    bits_given = c.bits_given;
    platform::system_calls.fchmod = RefusedFchmod;
    platform::system_calls.fstat = FstatGiving;
    const WriteResult result = Write(dir / "OUT");
    platform::system_calls = saved;
    EXPECT_EQ(result, c.result);
    EXPECT_TRUE(SameBytes(result == WriteResult::kWritten ? kNew : kOld, ReadFile(dir / "OUT")));
    EXPECT_EQ(LeftBehind(dir.path()), std::vector<std::string>{});
  }
  umask(saved_mask);
}

#if defined(__linux__)

// What is put under the name between the look at it and the exchange of names (a folder, a link
// to the file that must be kept) is seen as the exchange takes it out, and put back.
TEST(WriteOutputFile, ANameChangedAfterTheLookIsPutBack) {
  struct Change {
    const char* what;
    std::function<void(const fs::path& out, const fs::path& keep)> make;
    WriteResult result;
  };
  const std::vector<Change> changes = {
      {"a folder",
       [](const fs::path& out, const fs::path&) {
         fs::remove(out);
         fs::create_directory(out);
       },
       WriteResult::kNotAFile},
      {"a hard link to the kept file",
       [](const fs::path& out, const fs::path& keep) {
         fs::remove(out);
         fs::create_hard_link(keep, out);
       },
       WriteResult::kProtected},
      {"a symbolic link to the kept file",
       [](const fs::path& out, const fs::path& keep) {
         fs::remove(out);
         fs::create_symlink(keep, out);
       },
       WriteResult::kProtected},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    TempDir dir;
    PlantFile(dir / "keep");
    PlantFile(dir / "OUT");
    d88::FileReader reader;
    ASSERT_TRUE(reader.Open((dir / "keep").c_str()));
    Intercept intercept;
    intercept.state.before_exchanges = {[&] { change.make(dir / "OUT", dir / "keep"); }};
    EXPECT_EQ(Write(dir / "OUT", kNew, reader.Identity()), change.result);
    EXPECT_TRUE(intercept.state.before_exchanges.empty());
    const fs::file_status now = fs::symlink_status(dir / "OUT");
    if (change.result == WriteResult::kNotAFile) {
      EXPECT_EQ(now.type(), fs::file_type::directory);
    } else {
      EXPECT_TRUE(fs::equivalent(dir / "OUT", dir / "keep"));
    }
    EXPECT_TRUE(SameBytes(kOld, ReadFile(dir / "keep")));
    EXPECT_EQ(LeftBehind(dir.path()), std::vector<std::string>{});
  }
}

// What the exchange took out goes back under its own name even where the new file has gone from
// the final name meanwhile (the exchange back then fails), with no replace; what can go back
// neither way stays under the hidden name, and is named.
TEST(WriteOutputFile, WhatTheExchangeTookOutIsPutBackOrNamed) {
  struct Race {
    const char* what;
    std::function<void(const fs::path& out)> before_putting_back;
    fs::file_type under_the_name;
    fs::file_type left_behind;  // fs::file_type::none: nothing
  };
  const std::vector<Race> races = {
      {"the new file removed", [](const fs::path& out) { fs::remove(out); },
       fs::file_type::directory, fs::file_type::none},
      {"the new file swapped for a FIFO",
       [](const fs::path& out) {
         fs::remove(out);
         ASSERT_EQ(mkfifo(out.c_str(), 0600), 0);
       },
       fs::file_type::directory, fs::file_type::fifo},
  };
  for (const Race& race : races) {
    SCOPED_TRACE(race.what);
    TempDir dir;
    PlantFile(dir / "OUT");
    Intercept intercept;
    intercept.state.before_exchanges = {[&] {
                                          fs::remove(dir / "OUT");
                                          fs::create_directory(dir / "OUT");
                                        },
                                        [&] { race.before_putting_back(dir / "OUT"); }};
    const extract::WrittenFile written = WriteAndSee(dir / "OUT");
    EXPECT_EQ(written.result, WriteResult::kNotAFile);
    EXPECT_EQ(fs::symlink_status(dir / "OUT").type(), race.under_the_name);
    const std::vector<std::string> left = LeftBehind(dir.path());
    if (race.left_behind == fs::file_type::none) {
      EXPECT_EQ(left, std::vector<std::string>{});
      EXPECT_FALSE(written.left.any);
    } else {
      ASSERT_EQ(left.size(), 1U);
      EXPECT_EQ(fs::symlink_status(dir / left[0]).type(), race.left_behind);
      ASSERT_TRUE(written.left.any);
      EXPECT_EQ(written.left.name, (dir / left[0]).string());
    }
  }
}

// A name that was absent at the look gets the new file by a call that replaces nothing: what
// appeared under it meanwhile (a FIFO, a link to the file that must be kept) is found there and
// left alone, on every kind of file system that has such a call. Only where there is none (FAT,
// exFAT through FUSE: no exchange, no RENAME_NOREPLACE, no hard links) does a rename replace it.
TEST(WriteOutputFile, ANameThatAppearsAfterTheLookIsNeverReplaced) {
  struct FileSystem {
    const char* what;
    bool no_unnamed_files;
    bool no_rename_no_replace;
    bool no_links;
    bool no_exchange;
    bool replaces;  // the window where a plain rename is all there is
  };
  struct Planted {
    const char* what;
    std::function<void(const fs::path& out, const fs::path& keep)> make;
    WriteResult result;
  };
  const std::vector<Planted> planted = {
      {"a FIFO",
       [](const fs::path& out, const fs::path&) { ASSERT_EQ(mkfifo(out.c_str(), 0600), 0); },
       WriteResult::kNotAFile},
      {"a link to the kept file",
       [](const fs::path& out, const fs::path& keep) { fs::create_symlink(keep, out); },
       WriteResult::kProtected},
      {"a hard link to the kept file",
       [](const fs::path& out, const fs::path& keep) { fs::create_hard_link(keep, out); },
       WriteResult::kProtected},
  };
  for (const FileSystem& system :
       {FileSystem{"ext4, tmpfs", false, false, false, false, false},
        FileSystem{"FUSE with renameat2", true, false, false, false, false},
        FileSystem{"bindfs", true, true, false, true, false},
        FileSystem{"FAT, exFAT", true, true, true, true, true}}) {
    for (const Planted& plant : planted) {
      SCOPED_TRACE(testing::Message() << system.what << ", " << plant.what);
      TempDir dir;
      PlantFile(dir / "keep");
      d88::FileReader reader;
      ASSERT_TRUE(reader.Open((dir / "keep").c_str()));
      Intercept intercept;
      intercept.state.no_unnamed_files = system.no_unnamed_files;
      intercept.state.no_rename_no_replace = system.no_rename_no_replace;
      intercept.state.no_links = system.no_links;
      intercept.state.no_exchange = system.no_exchange;
      intercept.state.before_placing = [&] { plant.make(dir / "OUT", dir / "keep"); };
      const WriteResult result = Write(dir / "OUT", kNew, reader.Identity());
      EXPECT_FALSE(intercept.state.before_placing);
      EXPECT_TRUE(SameBytes(kOld, ReadFile(dir / "keep")));
      EXPECT_EQ(LeftBehind(dir.path()), std::vector<std::string>{});
      if (system.replaces) {
        EXPECT_EQ(result, WriteResult::kWritten);
        EXPECT_EQ(fs::symlink_status(dir / "OUT").type(), fs::file_type::regular);
        EXPECT_TRUE(SameBytes(kNew, ReadFile(dir / "OUT")));
        continue;
      }
      EXPECT_EQ(result, plant.result);
      if (plant.result == WriteResult::kNotAFile) {
        EXPECT_EQ(fs::symlink_status(dir / "OUT").type(), fs::file_type::fifo);
      } else {
        EXPECT_TRUE(fs::equivalent(dir / "OUT", dir / "keep"));
      }
    }
  }
}

#endif

#endif

// Every system call the writer makes, failing in turn: the name keeps what it held, or is whole
// and new where the failure does no harm, and no new file is left; an old file that cannot be
// removed after the exchange of names is the one thing left, and it is named.
TEST(WriteOutputFile, EveryFailingCallLeavesTheNameAsItWas) {
  struct Start {
    const char* what;
    bool file;
    bool own_bits;  // permission bits that a new file would not get
  };
#if !defined(_WIN32)
  const mode_t saved_mask = umask(022);
#endif
  for (const Start& start : {Start{"no file", false, false}, Start{"a file", true, false},
                             Start{"a file with bits of its own", true, true}}) {
    SCOPED_TRACE(start.what);
    TempDir dir;
    const auto reset = [&] {
      std::error_code error;
      fs::remove(dir / "OUT", error);
      if (start.file) {
        PlantFile(dir / "OUT");
      }
      if (start.own_bits) {
        fs::permissions(dir / "OUT",
                        fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_write);
      }
    };
    reset();
    std::vector<SystemCall> calls;
    {
      const SystemFaults none(0, 0);
      const extract::WrittenFile written = WriteAndSee(dir / "OUT");
      ASSERT_EQ(written.result, WriteResult::kWritten);
      EXPECT_FALSE(written.left.any);
      calls = none.Calls();
    }
    ASSERT_FALSE(calls.empty());
    [[maybe_unused]] const auto has = [&calls](const char* name) {
      return std::any_of(calls.begin(), calls.end(),
                         [name](const SystemCall& call) { return call.name == name; });
    };
#if defined(__linux__)
    // Over a file, the new one takes its place by an exchange of names and the old one goes: a
    // rename over a file makes ext4 write the data out first, several times slower. A new name
    // is given by a call that replaces nothing, never by a rename.
    EXPECT_EQ(has("exchange"), start.file);
    EXPECT_EQ(has("unlink"), start.file);
    EXPECT_FALSE(has("rename"));
#endif
#if !defined(_WIN32)
    // The new file is made with its final bits: a change of them only for bits the umask takes.
    EXPECT_EQ(has("fchmod"), start.own_bits);
#endif
    for (const int error : {IoError(), Interrupted()}) {
      if (error == 0) {
        continue;
      }
      for (std::size_t n = 1; n <= calls.size(); ++n) {
        const std::string call = calls[n - 1].name;
        SCOPED_TRACE(testing::Message() << "call " << n << ", " << call << ", error " << error);
        reset();
        // An interrupted open or write is made again; a failed exchange of names falls back to
        // a rename; the handle of a look at the final name holds nothing that a failed close
        // could lose.
        const bool harmless = (error == Interrupted() && (call == "open" || call == "write")) ||
                              call == "exchange" || call == "close_handle (attributes)";
        // The old file, exchanged for the new one, could not be removed: it stays under the
        // hidden name, which is said, and the final name is new.
        const bool old_left = call == "unlink" && start.file;
        extract::WrittenFile written;
        {
          const SystemFaults fault(static_cast<int>(n), error);
          written = WriteAndSee(dir / "OUT");
          EXPECT_TRUE(fault.Failed());
          // The first call looks at the name: one that cannot be looked at is not written, and
          // nothing is made.
          if (n == 1) {
            EXPECT_EQ(fault.Calls().size(), n);
          }
        }
        const WriteResult result = written.result;
        const std::vector<std::string> left = LeftBehind(dir.path());
        if (old_left) {
          EXPECT_EQ(result, WriteResult::kWritten);
          EXPECT_TRUE(SameBytes(kNew, ReadFile(dir / "OUT")));
          ASSERT_EQ(left.size(), 1U);
          EXPECT_TRUE(SameBytes(kOld, ReadFile(dir / left[0])));
          ASSERT_TRUE(written.left.any);
          EXPECT_EQ(written.left.name, (dir / left[0]).u8string());
          fs::remove(dir / left[0]);
          continue;
        }
        EXPECT_FALSE(written.left.any);
        if (harmless) {
          EXPECT_EQ(result, WriteResult::kWritten);
          EXPECT_TRUE(SameBytes(kNew, ReadFile(dir / "OUT")));
        } else {
          EXPECT_EQ(result, WriteResult::kCannotWrite);
          EXPECT_EQ(fs::exists(dir / "OUT"), start.file);
          if (start.file) {
            EXPECT_TRUE(SameBytes(kOld, ReadFile(dir / "OUT")));
          }
        }
        EXPECT_EQ(left, std::vector<std::string>{});
      }
    }
  }
#if !defined(_WIN32)
  umask(saved_mask);
#endif
}

// A write that the system takes in pieces is finished piece by piece; one that takes nothing
// (a device that is full) is a failure, and the name keeps what it held.
TEST(WriteOutputFile, FinishesShortWritesAndFailsOnNoProgress) {
  TempDir dir;
  for (const std::size_t most : {std::size_t{1}, std::size_t{1000}}) {
    SCOPED_TRACE(most);
    PlantFile(dir / "OUT");
    {
      SystemFaults pieces(0, 0);
      pieces.LimitWrites(most);
      ASSERT_EQ(Write(dir / "OUT"), WriteResult::kWritten);
    }
    EXPECT_TRUE(SameBytes(kNew, ReadFile(dir / "OUT")));
  }
  PlantFile(dir / "OUT");
  {
    SystemFaults nothing(0, 0);
    nothing.LimitWrites(0);
    // An interruption that some earlier call left in errno is not the write's own.
    errno = Interrupted();
    EXPECT_EQ(Write(dir / "OUT"), WriteResult::kCannotWrite);
    EXPECT_EQ(Write(dir / "empty", {}), WriteResult::kWritten);
  }
  EXPECT_TRUE(SameBytes(kOld, ReadFile(dir / "OUT")));
  EXPECT_EQ(fs::file_size(dir / "empty"), 0U);
  EXPECT_EQ(LeftBehind(dir.path()), std::vector<std::string>{});
}

// A new file's name that is taken is drawn again, each time another, up to 100 times; then the
// file is not written, and nothing is named or removed.
TEST(WriteOutputFile, DrawsAnotherNameWhileTheNewFilesNameIsTaken) {
  TempDir dir;
  const auto hidden = [](const SystemCall& call) {
    return call.path.find(".d88cut-") != std::string::npos;
  };
  // Where the first hidden name is made, in a write that meets no taken name.
  PlantFile(dir / "OUT");
  std::size_t first = 0;
  {
    const SystemFaults none(0, 0);
    ASSERT_EQ(Write(dir / "OUT"), WriteResult::kWritten);
    const std::vector<SystemCall>& calls = none.Calls();
    first =
        static_cast<std::size_t>(std::find_if(calls.begin(), calls.end(), hidden) - calls.begin()) +
        1;
    ASSERT_LE(first, calls.size());
  }
  struct Case {
    int taken;
    WriteResult result;
  };
  for (const Case& c : {Case{1, WriteResult::kWritten}, Case{99, WriteResult::kWritten},
                        Case{100, WriteResult::kCannotWrite}}) {
    SCOPED_TRACE(c.taken);
    PlantFile(dir / "OUT");
    SystemFaults faults(static_cast<int>(first), NameTaken());
    for (int call = 1; call < c.taken; ++call) {
      faults.FailAlso(static_cast<int>(first) + call);
    }
    EXPECT_EQ(Write(dir / "OUT"), c.result);
    std::set<std::string> tried;
    std::size_t after = first - 1;
    for (; after < faults.Calls().size() && hidden(faults.Calls()[after]); ++after) {
      tried.insert(faults.Calls()[after].path);
    }
    const std::size_t attempts = std::min(c.taken + 1, 100);
    EXPECT_EQ(tried.size(), attempts);
    if (c.result == WriteResult::kWritten) {
      EXPECT_TRUE(SameBytes(kNew, ReadFile(dir / "OUT")));
    } else {
      // Only the new file's close after the last attempt.
      for (; after < faults.Calls().size(); ++after) {
        EXPECT_EQ(faults.Calls()[after].name, "close");
      }
      EXPECT_TRUE(SameBytes(kOld, ReadFile(dir / "OUT")));
    }
    EXPECT_EQ(LeftBehind(dir.path()), std::vector<std::string>{});
  }
}

#if !defined(_WIN32)

// With standard input closed, the new file may be descriptor 0: it is written like any other.
// An interruption that an earlier call left in errno does not make its open look interrupted.
TEST(WriteOutputFile, ANewFileOnDescriptorZeroIsWritten) {
  TempDir dir;
  PlantFile(dir / "OUT");
  const int saved = dup(0);
  ASSERT_GE(saved, 0);
  close(0);
  errno = EINTR;
  const WriteResult result = Write(dir / "OUT");
  dup2(saved, 0);
  close(saved);
  EXPECT_EQ(result, WriteResult::kWritten);
  EXPECT_TRUE(SameBytes(kNew, ReadFile(dir / "OUT")));
  EXPECT_EQ(LeftBehind(dir.path()), std::vector<std::string>{});
}

#endif

}  // namespace
}  // namespace d88test
