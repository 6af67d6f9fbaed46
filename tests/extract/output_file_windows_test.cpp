// Tests of the output writer that only Windows can show: the attributes a replaced file keeps, a
// read-only file left alone, and names that another program holds open for a moment.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "d88_writer.h"
#include "extract/output_file.h"
#include "output_file_fixture.h"
#include "system_faults.h"
#include "test_util.h"

namespace d88test {
namespace {

namespace fs = std::filesystem;
using extract::WriteResult;

DWORD Attributes(const fs::path& path) {
  return GetFileAttributesW(path.wstring().c_str());
}

constexpr DWORD kKept =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// A replaced file keeps its attributes, as a write in place would have kept them; a new file
// gets none of them.
TEST(WindowsOutputFile, KeepsTheAttributesOfWhatItReplaces) {
  TempDir dir;
  ASSERT_EQ(Write(dir / "new"), WriteResult::kWritten);
  EXPECT_EQ(Attributes(dir / "new") & kKept, 0U);
  for (const DWORD attributes :
       {DWORD{FILE_ATTRIBUTE_HIDDEN}, DWORD{FILE_ATTRIBUTE_SYSTEM},
        DWORD{FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM},
        DWORD{FILE_ATTRIBUTE_NOT_CONTENT_INDEXED}, DWORD{FILE_ATTRIBUTE_NORMAL}}) {
    SCOPED_TRACE(attributes);
    WriteFile(dir / "OUT", kOld);
    ASSERT_NE(SetFileAttributesW((dir / "OUT").wstring().c_str(), attributes), 0);
    // What the file system keeps of them: Wine keeps no "not content indexed".
    const DWORD planted = Attributes(dir / "OUT") & kKept;
    EXPECT_EQ(Write(dir / "OUT"), WriteResult::kWritten);
    EXPECT_EQ(Attributes(dir / "OUT") & kKept, planted);
    EXPECT_TRUE(SameBytes(kNew, ReadFile(dir / "OUT")));
    EXPECT_EQ(LeftBehind(dir.path()), std::vector<std::string>{});
    SetFileAttributesW((dir / "OUT").wstring().c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

// Another program that opens the name for a moment (a scanner looking at each new file, or
// another run looking at the same name) only delays the write; one that keeps it open for good
// leaves it as it was, and the new file goes.
TEST(WindowsOutputFile, ANameHeldOpenForAMomentIsStillReplaced) {
  struct Holder {
    const char* what;
    DWORD access;
    DWORD share;
    bool for_good;
  };
  const DWORD all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  const std::vector<Holder> holders = {
      {"a look at its attributes", FILE_READ_ATTRIBUTES, all, false},
      {"a reader that shares it", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, false},
      {"a program that shares nothing", GENERIC_READ, 0, false},
      {"a program that shares nothing, for good", GENERIC_READ, 0, true},
  };
  for (const Holder& holder : holders) {
    SCOPED_TRACE(holder.what);
    TempDir dir;
    WriteFile(dir / "OUT", kOld);
    const HANDLE held = CreateFileW((dir / "OUT").wstring().c_str(), holder.access, holder.share,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    // A few hundredths of a second, well within the writer's quarter of a second of tries.
    std::thread release([&] {
      if (!holder.for_good) {
        Sleep(30);
        CloseHandle(held);
      }
    });
    const WriteResult result = Write(dir / "OUT");
    release.join();
    if (holder.for_good) {
      CloseHandle(held);
      EXPECT_EQ(result, WriteResult::kCannotWrite);
      EXPECT_TRUE(SameBytes(kOld, ReadFile(dir / "OUT")));
    } else {
      EXPECT_EQ(result, WriteResult::kWritten);
      EXPECT_TRUE(SameBytes(kNew, ReadFile(dir / "OUT")));
    }
    EXPECT_EQ(LeftBehind(dir.path()), std::vector<std::string>{});
  }
}

// The number of the first call named `name` that a clean write over a file makes.
int FirstCall(const fs::path& out, const char* name) {
  WriteFile(out, kOld);
  const SystemFaults none(0, 0);
  EXPECT_EQ(Write(out), WriteResult::kWritten);
  for (std::size_t i = 0; i < none.Calls().size(); ++i) {
    if (none.Calls()[i].name == name) {
      return static_cast<int>(i) + 1;
    }
  }
  ADD_FAILURE() << "no call " << name;
  return 0;
}

// A call that meets a name held by another is made again, up to eight times in all; the errors
// of a name held by another are the only ones tried again.
TEST(WindowsOutputFile, TriesAgainAFewTimesWhileANameIsHeld) {
  struct Case {
    const char* call;
    int error;
    int failures;
    WriteResult result;
  };
  const std::vector<Case> cases = {
      {"create_file (the look)", ERROR_SHARING_VIOLATION, 1, WriteResult::kWritten},
      {"create_file (the look)", ERROR_SHARING_VIOLATION, 7, WriteResult::kWritten},
      {"create_file (the look)", ERROR_SHARING_VIOLATION, 8, WriteResult::kCannotWrite},
      {"replace_file", ERROR_SHARING_VIOLATION, 3, WriteResult::kWritten},
      {"replace_file", ERROR_ACCESS_DENIED, 7, WriteResult::kWritten},
      {"replace_file", ERROR_UNABLE_TO_REMOVE_REPLACED, 8, WriteResult::kCannotWrite},
      {"replace_file", ERROR_LOCK_VIOLATION, 2, WriteResult::kWritten},
      {"replace_file", ERROR_IO_DEVICE, 1, WriteResult::kCannotWrite},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.call << ", error " << c.error << ", " << c.failures << " times");
    TempDir dir;
    const bool look = std::string(c.call) == "create_file (the look)";
    // The look is the second open: the new file's is the first.
    const int first =
        look ? FirstCall(dir / "OUT", "get_file_information") - 1 : FirstCall(dir / "OUT", c.call);
    ASSERT_GT(first, 0);
    WriteFile(dir / "OUT", kOld);
    WriteResult result = WriteResult::kWritten;
    std::vector<SystemCall> calls;
    {
      SystemFaults faults(first, c.error);
      for (int more = 1; more < c.failures; ++more) {
        faults.FailAlso(first + more);
      }
      result = Write(dir / "OUT");
      calls = faults.Calls();
    }
    EXPECT_EQ(result, c.result);
    const bool retried = c.error != ERROR_IO_DEVICE;
    const int tries = std::min(c.failures + 1, retried ? 8 : 1);
    for (int i = 0; i < tries; ++i) {
      ASSERT_LT(static_cast<std::size_t>(first - 1 + i), calls.size());
      EXPECT_EQ(calls[first - 1 + i].name, look ? "create_file" : c.call) << i;
    }
    const int after = first - 1 + tries;
    if (static_cast<std::size_t>(after) < calls.size()) {
      EXPECT_NE(calls[first - 1 + tries].name, look ? "create_file" : c.call);
    }
    EXPECT_TRUE(SameBytes(result == WriteResult::kWritten ? kNew : kOld, ReadFile(dir / "OUT")));
    EXPECT_EQ(LeftBehind(dir.path()), std::vector<std::string>{});
  }
}

// ReplaceFileW can say that it took the old file away but could not move the new one in: the
// new one is then moved in by a rename, and if even that cannot be done, it is kept under its
// own name rather than lose both.
TEST(WindowsOutputFile, ANewFileTheReplaceLeftOutIsMovedInOrKept) {
  TempDir dir;
  const int replace = FirstCall(dir / "OUT", "replace_file");
  ASSERT_GT(replace, 0);
  for (const bool move_fails : {false, true}) {
    SCOPED_TRACE(move_fails ? "the move fails too" : "the move succeeds");
    WriteFile(dir / "OUT", kOld);
    WriteResult result = WriteResult::kWritten;
    {
      SystemFaults faults(replace, ERROR_UNABLE_TO_MOVE_REPLACEMENT);
      for (int more = 1; move_fails && more < 8; ++more) {
        faults.FailAlso(replace + more);
      }
      result = Write(dir / "OUT");
      ASSERT_GT(faults.Calls().size(), static_cast<std::size_t>(replace));
      EXPECT_EQ(faults.Calls()[replace].name, "move_file");
    }
    if (move_fails) {
      EXPECT_EQ(result, WriteResult::kCannotWrite);
      const std::vector<std::string> left = LeftBehind(dir.path());
      ASSERT_EQ(left.size(), 1U);
      EXPECT_TRUE(SameBytes(kNew, ReadFile(dir / left[0])));
      fs::remove(dir / left[0]);
    } else {
      EXPECT_EQ(result, WriteResult::kWritten);
      EXPECT_TRUE(SameBytes(kNew, ReadFile(dir / "OUT")));
      EXPECT_EQ(LeftBehind(dir.path()), std::vector<std::string>{});
    }
  }
}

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

}  // namespace
}  // namespace d88test
