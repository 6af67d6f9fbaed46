// Tests of the output writer where Linux exchanges two names in one call: what changes under a
// name between the look and the exchange, and what the exchange took out; and a name in the root
// folder, in a child whose root is a folder of the test's own.
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "d88/file_reader.h"
#include "d88_writer.h"
#include "output_file_fixture.h"
#include "output_file_intercept.h"
#include "platform/system_calls.h"
#include "test_util.h"
#include "tool_command.h"

namespace d88test {
namespace {

namespace fs = std::filesystem;
using extract::WriteResult;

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
      // Another file, which only its bytes tell for the kept one: what a view of the folder
      // would show.
      {"a copy of the kept file",
       [](const fs::path& out, const fs::path& keep) {
         fs::remove(out);
         fs::copy_file(keep, out);
       },
       WriteResult::kProtected},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    TempDir dir;
    PlantFile(dir / "keep", kKept);
    PlantFile(dir / "OUT");
    d88::FileReader reader;
    const fs::path keep = dir / "keep";
    ASSERT_TRUE(reader.Open(keep.c_str()));
    Intercept intercept;
    intercept.state.before_exchanges = {[&] { change.make(dir / "OUT", dir / "keep"); }};
    EXPECT_EQ(Write(dir / "OUT", kNew, reader.Identity()), change.result);
    EXPECT_TRUE(intercept.state.before_exchanges.empty());
    const fs::file_status now = fs::symlink_status(dir / "OUT");
    if (change.result == WriteResult::kNotAFile) {
      EXPECT_EQ(now.type(), fs::file_type::directory);
    } else if (std::string(change.what) == "a copy of the kept file") {
      EXPECT_EQ(now.type(), fs::file_type::regular);
      EXPECT_TRUE(SameBytes(kKept, ReadFile(dir / "OUT")));
    } else {
      EXPECT_TRUE(fs::equivalent(dir / "OUT", dir / "keep"));
    }
    EXPECT_TRUE(SameBytes(kKept, ReadFile(dir / "keep")));
    EXPECT_EQ(LeftBehind(dir.path()), std::vector<std::string>{});
  }
}

// A file of the kept file's size that the first look passed, because its bytes differ, is
// looked at again in full once the exchange has taken it out: a copy of the kept file made in
// its place in the meantime may have the numbers of the file removed, and is put back.
TEST(WriteOutputFile, ACopyOfTheKeptFileInPlaceOfAFileOfItsSizeIsPutBack) {
  TempDir dir;
  PlantFile(dir / "keep", kKept);
  Bytes other = kKept;
  other.back() ^= 1U;
  PlantFile(dir / "OUT", other);
  d88::FileReader reader;
  const fs::path keep = dir / "keep";
  ASSERT_TRUE(reader.Open(keep.c_str()));
  Intercept intercept;
  intercept.state.before_exchanges = {[&] {
    fs::remove(dir / "OUT");
    fs::copy_file(keep, dir / "OUT");
  }};
  EXPECT_EQ(Write(dir / "OUT", kNew, reader.Identity()), WriteResult::kProtected);
  EXPECT_TRUE(intercept.state.before_exchanges.empty());
  EXPECT_TRUE(SameBytes(kKept, ReadFile(dir / "OUT")));
  EXPECT_TRUE(SameBytes(kKept, ReadFile(dir / "keep")));
  EXPECT_EQ(LeftBehind(dir.path()), std::vector<std::string>{});
}

// What the exchange took out goes back under its own name even where the new file has gone from
// the final name meanwhile (the exchange back then fails), with no replace; what can go back
// neither way stays under the hidden name, and is named.
TEST(WriteOutputFile, WhatTheExchangeTookOutIsPutBackOrNamed) {
  const auto folder = [](const fs::path& out) {
    fs::remove(out);
    fs::create_directory(out);
  };
  const auto fifo = [](const fs::path& out) {
    fs::remove(out);
    ASSERT_EQ(mkfifo(out.c_str(), 0600), 0);
  };
  struct Race {
    const char* what;
    std::function<void(const fs::path& out)> before_the_exchange;
    std::function<void(const fs::path& out, Intercepted& state)> before_putting_back;
    fs::file_type under_the_name;
    fs::file_type left_behind;  // fs::file_type::none: nothing
  };
  const std::vector<Race> races = {
      {"the new file removed", folder, [](const fs::path& out, Intercepted&) { fs::remove(out); },
       fs::file_type::directory, fs::file_type::none},
      {"the new file swapped for a FIFO", folder,
       [&fifo](const fs::path& out, Intercepted&) { fifo(out); }, fs::file_type::directory,
       fs::file_type::fifo},
      {"the new file removed and the name taken again, over a FIFO", fifo,
       [](const fs::path& out, Intercepted& state) {
         fs::remove(out);
         state.before_placing = [out] { PlantFile(out); };
       },
       fs::file_type::regular, fs::file_type::fifo},
  };
  for (const Race& race : races) {
    SCOPED_TRACE(race.what);
    TempDir dir;
    PlantFile(dir / "OUT");
    Intercept intercept;
    intercept.state.before_exchanges = {
        [&] { race.before_the_exchange(dir / "OUT"); },
        [&] { race.before_putting_back(dir / "OUT", intercept.state); }};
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
      PlantFile(dir / "keep", kKept);
      d88::FileReader reader;
      const fs::path keep = dir / "keep";
      ASSERT_TRUE(reader.Open(keep.c_str()));
      Intercept intercept;
      intercept.state.no_unnamed_files = system.no_unnamed_files;
      intercept.state.no_rename_no_replace = system.no_rename_no_replace;
      intercept.state.no_links = system.no_links;
      intercept.state.no_exchange = system.no_exchange;
      intercept.state.before_placing = [&] { plant.make(dir / "OUT", dir / "keep"); };
      const WriteResult result = Write(dir / "OUT", kNew, reader.Identity());
      EXPECT_FALSE(intercept.state.before_placing);
      EXPECT_TRUE(SameBytes(kKept, ReadFile(dir / "keep")));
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

// Every kind of file system takes a new name's file and one that replaces a file, also where the
// name goes between the look and the exchange of names: the new file then takes the empty name.
// A call that replaces nothing and fails for want of support is made another way; one that fails
// otherwise is a failure, and the name stays absent.
TEST(WriteOutputFile, EveryKindOfFileSystemTakesTheFile) {
  struct FileSystem {
    const char* what;
    bool no_unnamed_files;
    bool no_rename_no_replace;
    int rename_no_replace_error;
    bool no_links;
    bool no_exchange;
    WriteResult result;
  };
  struct Start {
    const char* what;
    bool file;
    bool goes_before_the_exchange;
  };
  for (const FileSystem& system : {
           FileSystem{"ext4, tmpfs", false, false, 0, false, false, WriteResult::kWritten},
           FileSystem{"FUSE with renameat2", true, false, 0, false, false, WriteResult::kWritten},
           FileSystem{"bindfs", true, true, EINVAL, false, true, WriteResult::kWritten},
           FileSystem{"no RENAME_NOREPLACE call", true, true, ENOSYS, false, true,
                      WriteResult::kWritten},
           FileSystem{"no RENAME_NOREPLACE flag", true, true, EOPNOTSUPP, false, true,
                      WriteResult::kWritten},
           FileSystem{"FAT, exFAT", true, true, EINVAL, true, true, WriteResult::kWritten},
           FileSystem{"a failing disk", true, true, EIO, false, true, WriteResult::kCannotWrite},
           FileSystem{"a folder the user may not write", true, true, EACCES, false, true,
                      WriteResult::kCannotWrite},
       }) {
    for (const Start& start : {Start{"no file", false, false}, Start{"a file", true, false},
                               Start{"a file that goes", true, true}}) {
      SCOPED_TRACE(testing::Message() << system.what << ", " << start.what);
      TempDir dir;
      if (start.file) {
        PlantFile(dir / "OUT");
      }
      Intercept intercept;
      intercept.state.no_unnamed_files = system.no_unnamed_files;
      intercept.state.no_rename_no_replace = system.no_rename_no_replace;
      intercept.state.rename_no_replace_error = system.rename_no_replace_error;
      intercept.state.no_links = system.no_links;
      intercept.state.no_exchange = system.no_exchange;
      if (start.goes_before_the_exchange) {
        intercept.state.before_exchanges = {[&dir] { fs::remove(dir / "OUT"); }};
      }
      const extract::WrittenFile written = WriteAndSee(dir / "OUT");
      // A file there is replaced by an exchange or a rename, which the failing call is not.
      const bool placed_otherwise = start.file && !start.goes_before_the_exchange;
      EXPECT_EQ(written.result, placed_otherwise ? WriteResult::kWritten : system.result);
      if (written.result == WriteResult::kWritten) {
        EXPECT_TRUE(SameBytes(kNew, ReadFile(dir / "OUT")));
      } else {
        EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "OUT")));
      }
      EXPECT_FALSE(written.left.any);
      EXPECT_EQ(LeftBehind(dir.path()), std::vector<std::string>{});
    }
  }
}

// A name that another process takes away and makes again while the writer places the file is
// followed through three changes after the look: over a file there, removed, made again and
// removed; and for a new name, made at the link that gives the name, then the same. Each call
// goes by what the last one found.
TEST(WriteOutputFile, FollowsANameThatComesAndGoesWhileTheFileIsPlaced) {
  for (const bool there : {true, false}) {
    SCOPED_TRACE(there ? "over a file" : "a new name");
    TempDir dir;
    if (there) {
      PlantFile(dir / "OUT");
    }
    Intercept intercept;
    const auto remove = [&dir] { fs::remove(dir / "OUT"); };
    intercept.state.before_exchanges = {remove, remove};
    int makes = there ? 1 : 2;
    intercept.state.before_each_placing = [&dir, &makes] {
      if (makes > 0 && !fs::exists(dir / "OUT")) {
        PlantFile(dir / "OUT");
        --makes;
      }
    };
    const extract::WrittenFile written = WriteAndSee(dir / "OUT");
    EXPECT_EQ(makes, 0);
    EXPECT_TRUE(intercept.state.before_exchanges.empty());
    EXPECT_EQ(written.result, WriteResult::kWritten);
    EXPECT_TRUE(SameBytes(kNew, ReadFile(dir / "OUT")));
    EXPECT_FALSE(written.left.any);
    EXPECT_EQ(LeftBehind(dir.path()), std::vector<std::string>{});
  }
}

// A name that another process takes away and makes again without end is followed for a few
// changes, not for ever: the write then fails, the hidden file goes and the name keeps what the
// other process last put there.
TEST(WriteOutputFile, GivesUpOnANameThatNeverStopsComingAndGoing) {
  TempDir dir;
  PlantFile(dir / "OUT");
  Intercept intercept;
  // Enough changes that a writer which never gave up would, in the end, place its file.
  constexpr int kChanges = 1000;
  const auto remove = [&dir] { fs::remove(dir / "OUT"); };
  intercept.state.before_exchanges.assign(kChanges, remove);
  int makes = kChanges;
  intercept.state.before_each_placing = [&dir, &makes] {
    if (makes > 0 && !fs::exists(dir / "OUT")) {
      PlantFile(dir / "OUT");
      --makes;
    }
  };
  const extract::WrittenFile written = WriteAndSee(dir / "OUT");
  EXPECT_EQ(written.result, WriteResult::kCannotWrite);
  EXPECT_GT(makes, 0);
  EXPECT_TRUE(SameBytes(kOld, ReadFile(dir / "OUT")));
  EXPECT_FALSE(written.left.any);
  EXPECT_EQ(LeftBehind(dir.path()), std::vector<std::string>{});
}

// A new name's file is made under a hidden name where the open of one without a name fails for
// want of the flag: EISDIR from a kernel that does not know it, EOPNOTSUPP (ENOTSUP) from a file
// system that cannot, EINVAL from one that answers so. Any other failure is the write's.
TEST(WriteOutputFile, ANewNamesFileIsMadeWithANameWhereNoneCanBeMadeWithout) {
  struct Refusal {
    const char* what;
    int error;
    WriteResult result;
  };
  for (const Refusal& refusal : {
           Refusal{"a kernel without O_TMPFILE", EISDIR, WriteResult::kWritten},
           Refusal{"a file system without it", EOPNOTSUPP, WriteResult::kWritten},
           Refusal{"a file system that does not know the flag", EINVAL, WriteResult::kWritten},
           Refusal{"a failing disk", EIO, WriteResult::kCannotWrite},
           Refusal{"a folder the user may not write", EACCES, WriteResult::kCannotWrite},
       }) {
    SCOPED_TRACE(refusal.what);
    TempDir dir;
    Intercept intercept;
    Intercepted& state = intercept.state;
    state.no_unnamed_files = true;
    state.unnamed_files_error = refusal.error;
    const extract::WrittenFile written = WriteAndSee(dir / "OUT");
    EXPECT_EQ(written.result, refusal.result);
    // The bytes go out once, to the file with a name, or not at all.
    EXPECT_EQ(state.modes_written.size(), refusal.result == WriteResult::kWritten ? 1U : 0U);
    if (refusal.result == WriteResult::kWritten) {
      EXPECT_TRUE(SameBytes(kNew, ReadFile(dir / "OUT")));
    }
    EXPECT_EQ(ListDir(dir.path()), refusal.result == WriteResult::kWritten
                                       ? std::vector<std::string>{"OUT"}
                                       : std::vector<std::string>{});
    EXPECT_FALSE(written.left.any);
  }
}

// Exit statuses of the child that writes in a root folder of its own.
constexpr int kChildWrote = 0;
constexpr int kChildDidNotWrite = 1;
constexpr int kChildHasNoRoot = 2;

bool WriteText(const char* path, const std::string& text) {
  const int descriptor = open(path, O_WRONLY | O_CLOEXEC);
  const bool wrote = descriptor >= 0 && write(descriptor, text.data(), text.size()) ==
                                            static_cast<ssize_t>(text.size());
  return descriptor >= 0 && close(descriptor) == 0 && wrote;
}

// Makes `root` the process's root folder: by chroot where the user may, else in a user
// namespace of its own where the user is root and writes as itself.
bool EnterRoot(const fs::path& root) {
  if (chroot(root.c_str()) == 0) {
    return true;
  }
  const std::string uid = std::to_string(getuid());
  const std::string gid = std::to_string(getgid());
  return unshare(CLONE_NEWUSER) == 0 && WriteText("/proc/self/setgroups", "deny") &&
         WriteText("/proc/self/uid_map", "0 " + uid + " 1") &&
         WriteText("/proc/self/gid_map", "0 " + gid + " 1") && chroot(root.c_str()) == 0;
}

// "/NAME" is a name in the root folder like any other: a new name's file is made there without a
// name, and one over a file beside it. In a child whose root folder is the test's own, where the
// system lets a user have one.
TEST(WriteOutputFile, ANameInTheRootFolderIsWritten) {
  // qemu's user mode looks up paths through the target's system folder, and an i686 program that
  // forks under it can hang there.
  if (kEmulator[0][0] != '\0') {
    GTEST_SKIP() << "skipped: a root folder of its own under an emulator";
  }
  for (const bool there : {false, true}) {
    SCOPED_TRACE(there ? "over a file" : "a new name");
    TempDir dir;
    if (there) {
      PlantFile(dir / "OUT");
    }
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (!EnterRoot(dir.path()) || chdir("/") != 0) {
        _exit(kChildHasNoRoot);
      }
      const WriteResult result = Write("/OUT");
      _exit(result == WriteResult::kWritten ? kChildWrote : kChildDidNotWrite);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == kChildHasNoRoot) {
      GTEST_SKIP() << "no root folder of its own for a user here";
    }
    EXPECT_EQ(WEXITSTATUS(status), kChildWrote);
    EXPECT_TRUE(SameBytes(kNew, ReadFile(dir / "OUT")));
    EXPECT_EQ(LeftBehind(dir.path()), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace d88test
