// The writer on POSIX systems where memory runs out, each allocation of a write failing in turn:
// while another run holds the first hidden name it draws, and with standard input open.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "d88_writer.h"
#include "extract/output_file.h"
#include "failing_allocator.h"
#include "platform/system_calls.h"
#include "test_util.h"

namespace d88test {
namespace {

namespace fs = std::filesystem;
using extract::WriteResult;

constexpr char kOther[] = "another run's file";  // under the hidden name that run drew first
// What the name holds before the write, or another process puts under a new name meanwhile.
constexpr char kBefore[] = "what the name held";
constexpr std::size_t kMostPath = 4096;

// What the stand-ins do, without an allocation of their own: the allocations counted are the
// writer's.
struct Others {
  char taken[kMostPath] = {};  // the hidden name another run took, once it has
  bool appear = false;         // a file appears under the final name at its link
};
Others others;

bool IsHidden(const char* path) {
  return std::strstr(path, ".d88cut-") != nullptr;
}

void Make(const char* path, const char* text) {
  const int descriptor = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  ASSERT_GE(descriptor, 0);
  const auto size = static_cast<ssize_t>(std::strlen(text));
  EXPECT_EQ(write(descriptor, text, static_cast<std::size_t>(size)), size);
  EXPECT_EQ(close(descriptor), 0);
}

// Another run takes the first hidden name the write draws, right before the write makes it.
void TakeFirstHiddenName(const char* path) {
  const std::size_t length = std::strlen(path);
  if (IsHidden(path) && others.taken[0] == '\0' && length < kMostPath) {
    std::memcpy(others.taken, path, length + 1);
    Make(path, kOther);
  }
}

int OpenAfterOthers(const char* path, int flags, mode_t mode) {
  TakeFirstHiddenName(path);
  return platform::RealSystemCalls().open(path, flags, mode);
}

int LinkDescriptorAfterOthers(int descriptor, const char* to) {
  TakeFirstHiddenName(to);
  if (!IsHidden(to) && others.appear) {
    others.appear = false;
    Make(to, kBefore);
  }
  return platform::RealSystemCalls().link_descriptor(descriptor, to);
}

// Standard input as a file that cannot be written, for as long as it lives.
class StandardInputOpen {
 public:
  StandardInputOpen() : saved_(dup(0)) {
    const int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
    EXPECT_GE(null, 0);
    EXPECT_EQ(dup2(null, 0), 0);
    close(null);
  }
  ~StandardInputOpen() {
    if (saved_ >= 0) {
      dup2(saved_, 0);
      close(saved_);
    } else {
      close(0);
    }
  }
  StandardInputOpen(const StandardInputOpen&) = delete;
  StandardInputOpen& operator=(const StandardInputOpen&) = delete;

 private:
  int saved_;
};

// However far a write gets before memory runs out, the name holds the whole new file or what it
// held (over a file there; for a new name, nothing, or what appeared under it meanwhile), the
// other run's file is untouched, nothing of the write's own is left, and no descriptor but the
// write's own is closed. The name is longer than a string holds without an allocation.
TEST(WriteOutputFile, LeavesTheNameWholeOrAsItWasWhereMemoryRunsOut) {
  const StandardInputOpen input;
  const Bytes bytes = SectorPattern(3, 4, 3000);
  for (const bool there : {true, false}) {
    SCOPED_TRACE(there ? "over a file" : "a new name");
    TempDir dir;
    const fs::path out = dir / "an output with a long name.bin";
    const std::string name = out.string();
    bool failed = true;
    WriteResult last = WriteResult::kCannotWrite;
    for (long n = 1; failed; ++n) {
      SCOPED_TRACE(n);
      ASSERT_LT(n, 1000);
      fs::remove_all(dir.path());
      fs::create_directory(dir.path());
      if (there) {
        WriteFile(out, ToBytes(kBefore));
      }
      others = Others();
      others.appear = !there;
      const platform::SystemCalls saved = platform::system_calls;
      platform::system_calls.open = OpenAfterOthers;
      platform::system_calls.link_descriptor = LinkDescriptorAfterOthers;
      extract::WrittenFile written;
      {
        const AllocationFault fault(n);
        written = extract::WriteOutputFile(name.c_str(), bytes.data(), bytes.size(), nullptr);
        failed = AllocationFailed();
      }
      last = written.result;
      platform::system_calls = saved;
      EXPECT_GE(fcntl(0, F_GETFD), 0);
      if (written.result == WriteResult::kWritten) {
        EXPECT_TRUE(SameBytes(bytes, ReadFile(out)));
      } else if (fs::exists(out)) {
        EXPECT_TRUE(SameBytes(ToBytes(kBefore), ReadFile(out)));
      }
      std::vector<std::string> expected;
      if (fs::exists(out)) {
        expected.push_back(out.filename().string());
      }
      if (others.taken[0] != '\0') {
        ASSERT_TRUE(fs::exists(others.taken));
        EXPECT_TRUE(SameBytes(ToBytes(kOther), ReadFile(others.taken)));
        expected.push_back(fs::path(others.taken).filename().string());
      }
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(ListDir(dir.path()), expected);
      EXPECT_FALSE(written.left.any);
    }
    // With memory enough, the write draws another name and is made.
    EXPECT_EQ(last, WriteResult::kWritten);
  }
}

}  // namespace
}  // namespace d88test
