// The built tool on real file systems mounted for the test: FAT and exFAT through FUSE, a
// bindfs view, an overlayfs, tmpfs, and an append-only folder on ext4. Each needs root and its
// Debian package; a test that cannot have them is skipped and says what is missing, and under
// CI=true, where they are installed, a skip is a failure.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "d88_writer.h"
#include "expected_messages.h"
#include "extract/catalogue.h"
#include "extract/messages.h"
#include "extract/output_file.h"
#include "platform/system_calls.h"
#include "test_util.h"

namespace d88test {
namespace {

namespace fs = std::filesystem;

// The shell's status for `command`, its output out of sight.
int Shell(const std::string& command) {
  return std::system(("(" + command + ") >/dev/null 2>&1").c_str());
}

bool Have(const std::string& program) {
  return Shell("command -v " + program) == 0;
}

// A file system mounted on a folder of its own for as long as it lives.
class Mount {
 public:
  enum class Kind { kFat, kExFat, kBindfs, kOverlay, kTmpfs, kExt4 };

  explicit Mount(Kind kind) {
    if (geteuid() != 0) {
      missing_ = "root, to mount";
      return;
    }
    const bool fuse = kind != Kind::kTmpfs && kind != Kind::kExt4 && kind != Kind::kOverlay;
    if (fuse && !fs::exists("/dev/fuse")) {
      missing_ = "/dev/fuse";
      return;
    }
    const std::string image = (work_ / "image").string();
    const std::string dir = (work_ / "mounted").string();
    fs::create_directory(dir);
    std::vector<std::string> programs;
    std::string mount;
    switch (kind) {
      case Kind::kFat:
        programs = {"mkfs.vfat", "fusefat"};
        mount = "mkfs.vfat -C " + image + " 8192 && fusefat -o rw+ " + image + " " + dir;
        unmount_ = "fusermount -u " + dir;
        break;
      case Kind::kExFat:
        programs = {"mkfs.exfat", "mount.exfat-fuse", "losetup"};
        mount = "truncate -s 16M " + image + " && mkfs.exfat " + image +
                " && mount.exfat-fuse \"$(losetup -f --show " + image + ")\" " + dir;
        unmount_ = "device=$(findmnt -n -o SOURCE " + dir + "); umount " + dir +
                   " && losetup -d \"$device\"";
        break;
      case Kind::kBindfs:
        programs = {"bindfs"};
        fs::create_directory(beneath_ = work_ / "source");
        mount = "bindfs " + beneath_.string() + " " + dir;
        unmount_ = "fusermount -u " + dir;
        break;
      case Kind::kOverlay:
        // The upper folder is the one beneath: what the merged folder writes lands there.
        fs::create_directory(work_ / "lower");
        fs::create_directory(beneath_ = work_ / "upper");
        fs::create_directory(work_ / "work");
        mount = "mount -t overlay overlay -o lowerdir=" + (work_ / "lower").string() +
                ",upperdir=" + beneath_.string() + ",workdir=" + (work_ / "work").string() + " " +
                dir;
        unmount_ = "umount " + dir;
        break;
      case Kind::kTmpfs:
        mount = "mount -t tmpfs -o size=16m tmpfs " + dir;
        unmount_ = "umount " + dir;
        break;
      case Kind::kExt4:
        programs = {"mkfs.ext4", "chattr"};
        mount = "truncate -s 16M " + image + " && mkfs.ext4 -q " + image + " && mount -o loop " +
                image + " " + dir;
        unmount_ = "umount " + dir;
        break;
    }
    for (const std::string& program : programs) {
      if (!Have(program)) {
        missing_ = program;
        return;
      }
    }
    // A mount can fail without a word (exfat-fuse on an image file rather than a device), and
    // the files would land in the folder beneath: the mount is checked to be there.
    if (Shell(mount) != 0 || Shell("mountpoint -q " + dir) != 0) {
      missing_ = "a mount that works: " + mount;
      Shell(unmount_);
      unmount_.clear();
      return;
    }
    dir_ = dir;
  }
  ~Mount() {
    if (!unmount_.empty()) {
      Shell("chattr -R -a " + dir_.string() + " 2>/dev/null; " + unmount_);
    }
  }
  Mount(const Mount&) = delete;
  Mount& operator=(const Mount&) = delete;

  // What the test lacks, empty when mounted.
  const std::string& Missing() const { return missing_; }
  const fs::path& Dir() const { return dir_; }
  // The real folder that a view shows (bindfs's source, overlayfs's upper folder); empty for a
  // file system of its own.
  const fs::path& Beneath() const { return beneath_; }

 private:
  TempDir work_;
  fs::path dir_;
  fs::path beneath_;
  std::string missing_;
  std::string unmount_;
};

bool InCi() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string(ci) == "true";
}

// Skipped, or failed under CI, where the mount could not be had.
#define REQUIRE_MOUNTED(mount)                                             \
  do {                                                                     \
    if (!(mount).Missing().empty()) {                                      \
      if (InCi()) {                                                        \
        FAIL() << "cannot run without " << (mount).Missing();              \
      }                                                                    \
      GTEST_SKIP() << "skipped: cannot run without " << (mount).Missing(); \
    }                                                                      \
  } while (false)

std::vector<std::string> DiskANames() {
  std::vector<std::string> names;
  extract::ForEachFile(extract::kDiskKinds[0],
                       [&](const char* name, const extract::Extent&) { names.emplace_back(name); });
  return names;
}

// The run on Disk A in `dir`, which must end as the same run in an ordinary folder does: every
// file whole, status 0, nothing left behind; and again over the files of the first run.
void ExpectEveryFileWritten(const fs::path& dir) {
  TempDir reference;
  const Bytes disk = LabelledDisk(kDiskALabel).Build();
  WriteFile(reference / "disk.d88", disk);
  const RunResult expected = RunTool({"disk.d88"}, reference.path());
  ASSERT_EQ(expected.status, 0);
  WriteFile(dir / "disk.d88", disk);
  for (const char* round : {"new names", "over the first run's files"}) {
    SCOPED_TRACE(round);
    const RunResult run = RunTool({"disk.d88"}, dir);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, expected.out);
    for (const std::string& name : DiskANames()) {
      EXPECT_TRUE(SameBytes(ReadFile(reference / name), ReadFile(dir / name))) << name;
    }
    EXPECT_EQ(LeftBehind(dir), std::vector<std::string>{});
  }
  EXPECT_TRUE(SameBytes(disk, ReadFile(dir / "disk.d88")));
}

const char* KindName(Mount::Kind kind) {
  switch (kind) {
    case Mount::Kind::kFat:
      return "FAT (fusefat)";
    case Mount::Kind::kExFat:
      return "exFAT (exfat-fuse)";
    case Mount::Kind::kBindfs:
      return "bindfs";
    case Mount::Kind::kOverlay:
      return "overlayfs";
    case Mount::Kind::kTmpfs:
      return "tmpfs";
    case Mount::Kind::kExt4:
      return "ext4";
  }
  return "";
}

// Every file system takes every file. FAT and exFAT hold no permission bits: a refused or
// ignored change of them is no failure, and every file has the bits the file system gives.
// FUSE has no O_TMPFILE, bindfs and exFAT no exchange of names, FAT and exFAT no hard links.
TEST(Mounts, EveryFileSystemTakesEveryFile) {
  for (const Mount::Kind kind : {Mount::Kind::kFat, Mount::Kind::kExFat, Mount::Kind::kBindfs,
                                 Mount::Kind::kOverlay, Mount::Kind::kTmpfs, Mount::Kind::kExt4}) {
    SCOPED_TRACE(KindName(kind));
    const Mount mount(kind);
    REQUIRE_MOUNTED(mount);
    ExpectEveryFileWritten(mount.Dir());
  }
}

// The run on Disk A from the D88 file `disk` in the folder `run_in`, where the output `refused`
// is the D88 file by another way than its numbers: that name is said as not written, status 2,
// the D88 file keeps its bytes, and every other file is cut as usual.
void ExpectTheD88FileKept(const fs::path& disk, const fs::path& run_in,
                          const std::string& refused) {
  TempDir reference;
  const Bytes d88 = LabelledDisk(kDiskALabel).Build();
  WriteFile(reference / "disk.d88", d88);
  ASSERT_EQ(RunTool({"disk.d88"}, reference.path()).status, 0);
  WriteFile(disk, d88);
  const RunResult run = RunTool({disk.string()}, run_in);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, Lines(CannotWrite(refused) + IsTheD88File(refused)));
  EXPECT_TRUE(SameBytes(d88, ReadFile(disk)));
  for (const std::string& name : DiskANames()) {
    if (name != refused) {
      EXPECT_TRUE(SameBytes(ReadFile(reference / name), ReadFile(run_in / name))) << name;
    }
  }
  EXPECT_EQ(LeftBehind(run_in), std::vector<std::string>{});
  EXPECT_EQ(LeftBehind(disk.parent_path()), std::vector<std::string>{});
}

// A view of a folder gives its files other numbers (bindfs other inodes, overlayfs another
// device), so that MB002 through the view and the D88 file named MB002 beneath it differ by
// their numbers alone: the D88 file is known by its bytes, whichever side the run is in.
TEST(Mounts, TheD88FileSeenThroughAViewIsNeverWritten) {
  struct Case {
    const char* what;
    Mount::Kind kind;
    bool d88_beneath;  // the D88 file given by its real path, the run in the view; or the reverse
  };
  const Case cases[] = {
      {"bindfs, the run in the view", Mount::Kind::kBindfs, true},
      {"bindfs, the D88 file through the view", Mount::Kind::kBindfs, false},
      {"overlayfs, the run in the merged folder", Mount::Kind::kOverlay, true},
      {"overlayfs, the D88 file through the merged folder", Mount::Kind::kOverlay, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Mount mount(c.kind);
    REQUIRE_MOUNTED(mount);
    const fs::path& view = mount.Dir();
    const fs::path& beneath = mount.Beneath();
    ExpectTheD88FileKept((c.d88_beneath ? beneath : view) / "MB002", c.d88_beneath ? view : beneath,
                         "MB002");
  }
}

// FAT and exFAT ignore case, and through FUSE each spelling of a name has numbers of its own:
// MB002 in the folder of the D88 file mb002 is that file.
TEST(Mounts, TheD88FileUnderAnotherCaseIsNeverWritten) {
  for (const Mount::Kind kind : {Mount::Kind::kFat, Mount::Kind::kExFat}) {
    SCOPED_TRACE(KindName(kind));
    const Mount mount(kind);
    REQUIRE_MOUNTED(mount);
    ExpectTheD88FileKept(mount.Dir() / "mb002", mount.Dir(), "MB002");
  }
}

// Where the bytes tell nothing (an identity with no descriptor to read them through), the name
// still does: MB002 beside the D88 file mb002 is that file where the folder ignores case, and a
// file of its own where the folder tells case apart and holds both.
TEST(Mounts, TheD88FilesNameInAnotherCaseIsItWhereCaseIsIgnored) {
  struct Case {
    Mount::Kind kind;
    bool ignores_case;
    const char* stored;  // the D88 file's name as the folder holds it; opened as mb002
  };
  for (const Case& c :
       {Case{Mount::Kind::kFat, true, "mb002"}, Case{Mount::Kind::kExFat, true, "mb002"},
        Case{Mount::Kind::kFat, true, "MB002"}, Case{Mount::Kind::kTmpfs, false, "mb002"}}) {
    SCOPED_TRACE(testing::Message() << KindName(c.kind) << ", held as " << c.stored);
    const Mount mount(c.kind);
    REQUIRE_MOUNTED(mount);
    const Bytes kept = ToBytes("the D88 file");
    const Bytes other = ToBytes("a file of its own");
    const Bytes fresh = ToBytes("new bytes");
    const std::string disk = (mount.Dir() / "mb002").string();
    WriteFile(mount.Dir() / c.stored, kept);
    if (!c.ignores_case) {
      WriteFile(mount.Dir() / "MB002", other);
    }
    struct stat status {};
    ASSERT_EQ(stat(disk.c_str(), &status), 0);
    platform::FileIdentity identity;
    identity.device = static_cast<std::uint64_t>(status.st_dev);
    identity.index = static_cast<std::uint64_t>(status.st_ino);
    identity.path = disk.c_str();
    const fs::path out = mount.Dir() / "MB002";
    const extract::WriteResult result =
        extract::WriteOutputFile(out.c_str(), fresh.data(), fresh.size(), &identity).result;
    EXPECT_EQ(result,
              c.ignores_case ? extract::WriteResult::kProtected : extract::WriteResult::kWritten);
    EXPECT_TRUE(SameBytes(kept, ReadFile(disk)));
    if (!c.ignores_case) {
      EXPECT_TRUE(SameBytes(fresh, ReadFile(out)));
    }
    EXPECT_EQ(LeftBehind(mount.Dir()), std::vector<std::string>{});
  }
}

// An append-only folder (chattr +a: names may be made, none renamed or removed) takes every new
// file whole and leaves nothing, as each is made without a name until it is whole. A run over
// those files cannot replace them: each keeps what it holds, and what stays under a hidden name
// is said by that name.
TEST(Mounts, AnAppendOnlyFolderTakesNewFilesAndNamesWhatItKeeps) {
  const Mount mount(Mount::Kind::kExt4);
  REQUIRE_MOUNTED(mount);
  const fs::path dir = mount.Dir() / "shared";
  fs::create_directory(dir);
  WriteFile(dir / "disk.d88", LabelledDisk(kDiskALabel).Build());
  TempDir reference;
  WriteFile(reference / "disk.d88", LabelledDisk(kDiskALabel).Build());
  ASSERT_EQ(RunTool({"disk.d88"}, reference.path()).status, 0);
  ASSERT_EQ(Shell("chattr +a " + dir.string()), 0);

  const RunResult first = RunTool({"disk.d88"}, dir);
  EXPECT_EQ(first.status, 0);
  EXPECT_EQ(first.err, "");
  for (const std::string& name : DiskANames()) {
    EXPECT_TRUE(SameBytes(ReadFile(reference / name), ReadFile(dir / name))) << name;
  }
  EXPECT_EQ(LeftBehind(dir), std::vector<std::string>{});

  const RunResult second = RunTool({"disk.d88"}, dir);
  EXPECT_EQ(second.status, 2);
  for (const std::string& name : DiskANames()) {
    EXPECT_TRUE(SameBytes(ReadFile(reference / name), ReadFile(dir / name))) << name;
    EXPECT_NE(second.err.find(d88test::CannotWrite(name)), std::string::npos) << name;
  }
  for (const std::string& left : LeftBehind(dir)) {
    EXPECT_NE(second.err.find(d88test::LeftBehind(left)), std::string::npos) << left;
  }
  Shell("chattr -a " + dir.string());
}

// On bindfs, which has neither O_TMPFILE nor renameat2's flags, a new name still gets its file
// by a call that replaces nothing (a hard link): a FIFO made under the name after the look, as
// an attacker in a shared folder would, stays, and the file is said as not written.
std::string fifo_to_plant;  // empty once planted

int LinkAfterAFifo(const char* from, const char* to) {
  if (!fifo_to_plant.empty()) {
    EXPECT_EQ(mkfifo(fifo_to_plant.c_str(), 0600), 0);
    fifo_to_plant.clear();
  }
  return platform::RealSystemCalls().link(from, to);
}

TEST(Mounts, ANameThatAppearsAfterTheLookIsNotReplacedOnBindfs) {
  const Mount mount(Mount::Kind::kBindfs);
  REQUIRE_MOUNTED(mount);
  const fs::path out = mount.Dir() / "OUT";
  const Bytes bytes = ToBytes("new bytes");
  const platform::SystemCalls saved = platform::system_calls;
  fifo_to_plant = out.string();
  platform::system_calls.link = LinkAfterAFifo;
  const extract::WriteResult result =
      extract::WriteOutputFile(out.c_str(), bytes.data(), bytes.size(), nullptr).result;
  platform::system_calls = saved;
  EXPECT_EQ(fifo_to_plant, "");  // the writer came by the hard link
  EXPECT_EQ(result, extract::WriteResult::kNotAFile);
  EXPECT_EQ(fs::symlink_status(out).type(), fs::file_type::fifo);
  EXPECT_EQ(LeftBehind(mount.Dir()), std::vector<std::string>{});
}

}  // namespace
}  // namespace d88test
