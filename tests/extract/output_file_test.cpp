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
#include "output_file_fixture.h"
#include "platform/system_calls.h"
#include "system_faults.h"
#include "test_util.h"

namespace d88test {
namespace {

namespace fs = std::filesystem;
using extract::WriteResult;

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
       {Kind::kFifo, false, true, true},
       false,
       WriteResult::kProtected},
      {"a folder", {Kind::kFolder, false, false, true}, false, WriteResult::kNotAFile},
      {"a link to a folder", {Kind::kFolder, true, false, true}, false, WriteResult::kNotAFile},
      {"a FIFO", {Kind::kFifo, false, false, true}, false, WriteResult::kNotAFile},
      {"a socket", {Kind::kSocket, false, false, true}, false, WriteResult::kNotAFile},
      {"a device", {Kind::kDevice, false, false, true}, false, WriteResult::kNotAFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(extract::AsksWhetherWritable(c.facts), c.asks_whether_writable);
    EXPECT_EQ(extract::MayReplace(c.facts), c.result);
  }
}

// Where the numbers did not name the file to keep, its bytes and its name may: what is read
// for that, and only where it is needed, and what it decides.
TEST(MayReplace, KnowsTheFileToKeepByItsBytesAndName) {
  using Kind = extract::NameFacts::Kind;
  struct Case {
    const char* what;
    extract::NameFacts facts;  // kind, link, keep, writable, same_size, same_bytes, twin, blind
    bool asks_for_bytes;
    bool asks_whether_case_blind;
    WriteResult result;
  };
  const Case cases[] = {
      {"its size and bytes",
       {Kind::kFile, false, false, true, true, true, false, false},
       true,
       false,
       WriteResult::kProtected},
      {"a link to its size and bytes",
       {Kind::kFile, true, false, true, true, true, false, false},
       true,
       false,
       WriteResult::kProtected},
      {"its size, other bytes",
       {Kind::kFile, false, false, true, true, false, false, false},
       true,
       false,
       WriteResult::kWritten},
      {"its bytes said, of another size",
       {Kind::kFile, false, false, true, false, true, false, false},
       false,
       false,
       WriteResult::kWritten},
      {"its bytes said, a folder",
       {Kind::kFolder, false, false, true, true, true, false, false},
       false,
       false,
       WriteResult::kNotAFile},
      {"its numbers already: nothing more is read",
       {Kind::kFile, false, true, true, true, false, true, false},
       false,
       false,
       WriteResult::kProtected},
      {"its twin, where case is ignored",
       {Kind::kFile, false, false, true, false, false, true, true},
       false,
       true,
       WriteResult::kProtected},
      {"its twin, where case is told apart",
       {Kind::kFile, false, false, true, false, false, true, false},
       false,
       true,
       WriteResult::kWritten},
      {"its twin, a folder, where case is ignored",
       {Kind::kFolder, false, false, true, false, false, true, true},
       false,
       true,
       WriteResult::kProtected},
      {"case said ignored, no twin",
       {Kind::kFile, false, false, true, false, false, false, true},
       false,
       false,
       WriteResult::kWritten},
      {"its twin, absent",
       {Kind::kAbsent, false, false, false, false, false, true, true},
       false,
       false,
       WriteResult::kWritten},
      {"its twin, not looked at",
       {Kind::kUnknown, false, false, true, false, false, true, true},
       false,
       false,
       WriteResult::kCannotWrite},
      {"its size and bytes, not writable",
       {Kind::kFile, false, false, false, true, true, false, false},
       true,
       false,
       WriteResult::kProtected},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(extract::AsksForBytes(c.facts), c.asks_for_bytes);
    EXPECT_EQ(extract::AsksWhetherCaseBlind(c.facts), c.asks_whether_case_blind);
    EXPECT_EQ(extract::MayReplace(c.facts), c.result);
  }
}

// Two names are spelled alike where their last names match but for the case of ASCII letters.
TEST(SpelledAlike, MatchesLastNamesButForCase) {
  struct Case {
    const char* one;
    const char* other;
    bool alike;
  };
  const Case cases[] = {
      {"MB002", "MB002", true},
      {"MB002", "mb002", true},
      {"dir/MB002", "other/mB002", true},
      {"Az", "aZ", true},
      {"MB002", "MB003", false},
      {"MB002", "MB00", false},
      {"MB00", "MB002", false},
      {"", "", true},
      {"dir/", "x", false},
      {"MB002/", "MB002", false},
      // Only ASCII letters have a case here: '@' and '`' sit just before 'A' and 'a', '[' and
      // '{' just after 'Z' and 'z'.
      {"@", "`", false},
      {"[", "{", false},
      {"\x82\x60", "\x82\x81", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.one << " ~ " << c.other);
    EXPECT_EQ(extract::SpelledAlike(c.one, c.other), c.alike);
    EXPECT_EQ(extract::SpelledAlike(c.other, c.one), c.alike);
  }
}

TEST(TemporaryName, StandsBesideTheFinalNameAndTellsItselfApart) {
  const std::string name = extract::TemporaryName("MA000", 1, 0);
  ASSERT_EQ(name.size(), std::string(".MA000.d88cut-").size() + 6);
  EXPECT_EQ(name.substr(0, 14), ".MA000.d88cut-");
  EXPECT_EQ(name.find_first_not_of("0123456789abcdefghijklmnopqrstuv", 14), std::string::npos)
      << name;
  EXPECT_EQ(extract::TemporaryName("out/sub/MA000", 1, 0), "out/sub/" + name);
  if (BackslashSeparatesFolders()) {
    EXPECT_EQ(extract::TemporaryName("out\\MA000", 1, 0), "out\\" + name);
  } else {
    EXPECT_EQ(extract::TemporaryName("out\\MA000", 1, 0).substr(0, 18), ".out\\MA000.d88cut-");
  }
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
  };
  for (const Planted& planted : PlatformPlantings()) {
    cases.push_back(planted);
  }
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
  std::vector<Alias> aliases = {
      {"its own name", [](const fs::path&) { return true; }},
      {"a hard link",
       [](const fs::path& dir) {
         fs::create_hard_link(dir / "keep", dir / "OUT");
         return true;
       }},
  };
  for (const Alias& alias : PlatformAliases()) {
    aliases.push_back(alias);
  }
  for (const Alias& alias : aliases) {
    SCOPED_TRACE(alias.what);
    TempDir dir;
    PlantFile(dir / "keep", kKept);
    ASSERT_TRUE(alias.plant(dir.path()));
    d88::FileReader reader;
    const std::string keep = (dir / "keep").u8string();
    ASSERT_TRUE(reader.Open(keep.c_str()));
    ASSERT_NE(reader.Identity(), nullptr);
    const fs::path out = std::string(alias.what) == "its own name" ? dir / "keep" : dir / "OUT";
    const fs::file_status before = fs::symlink_status(out);
    EXPECT_EQ(Write(out, kNew, reader.Identity()), WriteResult::kProtected);
    ExpectUntouched(out, before, kKept);
    EXPECT_TRUE(SameBytes(kKept, ReadFile(dir / "keep")));
    EXPECT_EQ(LeftBehind(dir.path()), std::vector<std::string>{});
  }
}

// Where the numbers could lie, a file is known as the one to keep by its bytes: a file of its
// size is compared with it byte for byte, so that one that differs in any byte, the first or the
// last, is any other file, and a copy is taken for it and left alone.
TEST(WriteOutputFile, KnowsTheFileToKeepByItsBytes) {
  Bytes first_differs = kKept;
  first_differs.front() ^= 1U;
  Bytes last_differs = kKept;
  last_differs.back() ^= 1U;
  Bytes longer = kKept;
  longer.push_back(kKept.back());
  // Across the pieces it is read in.
  const Bytes large = SectorPattern(7, 1, 20000);
  Bytes large_differs_late = large;
  large_differs_late[19000] ^= 1U;
  struct Case {
    const char* what;
    Bytes kept;
    Bytes other;
    WriteResult result;
  };
  const Case cases[] = {
      {"a file of another size", kKept, kOld, WriteResult::kWritten},
      {"one byte longer", kKept, longer, WriteResult::kWritten},
      {"its size, the first byte another", kKept, first_differs, WriteResult::kWritten},
      {"its size, the last byte another", kKept, last_differs, WriteResult::kWritten},
      {"a copy of its bytes", kKept, kKept, WriteResult::kProtected},
      {"a large copy", large, large, WriteResult::kProtected},
      {"large, a late byte another", large, large_differs_late, WriteResult::kWritten},
      {"both empty", Bytes{}, Bytes{}, WriteResult::kProtected},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    PlantFile(dir / "keep", c.kept);
    PlantFile(dir / "OUT", c.other);
    d88::FileReader reader;
    const std::string keep = (dir / "keep").u8string();
    ASSERT_TRUE(reader.Open(keep.c_str()));
    EXPECT_EQ(Write(dir / "OUT", kNew, reader.Identity()), c.result);
    EXPECT_TRUE(
        SameBytes(c.result == WriteResult::kWritten ? kNew : c.other, ReadFile(dir / "OUT")));
    EXPECT_TRUE(SameBytes(c.kept, ReadFile(dir / "keep")));
    EXPECT_EQ(LeftBehind(dir.path()), std::vector<std::string>{});
  }
}

// Every system call the writer makes, failing in turn: the name keeps what it held, or is whole
// and new where the failure does no harm, and no new file is left; an old file that cannot be
// removed after the exchange of names is the one thing left, and it is named.
TEST(WriteOutputFile, EveryFailingCallLeavesTheNameAsItWas) {
  struct Start {
    const char* what;
    bool file;
    bool own_bits;  // permission bits that a new file would not get
  };
  const FileModeMask mask(022);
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
    const auto has = [&calls](const char* name) {
      return std::any_of(calls.begin(), calls.end(),
                         [name](const SystemCall& call) { return call.name == name; });
    };
    if (ExchangesNames()) {
      // Over a file, the new one takes its place by an exchange of names and the old one goes: a
      // rename over a file makes ext4 write the data out first, several times slower. A new name
      // is given by a call that replaces nothing, never by a rename.
      EXPECT_EQ(has("exchange"), start.file);
      EXPECT_EQ(has("unlink"), start.file);
      EXPECT_FALSE(has("rename"));
    }
    if (HasPermissionBits()) {
      // The new file is made with its final bits: a change of them only for bits the umask takes.
      EXPECT_EQ(has("fchmod"), start.own_bits);
    }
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

}  // namespace
}  // namespace d88test
