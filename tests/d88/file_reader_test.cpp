// FileReader on files, streams and failing reads: the bytes, the ends, and the file's identity.
#include "d88/file_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "d88_writer.h"
#include "test_util.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/stat.h>
#include <sys/time.h>

#include <cerrno>
#include <csignal>
#include <string>
#endif
#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace d88test {
namespace {

constexpr std::int64_t kBuffer = d88::FileReader::kBufferSize;

// Whether the reader's open file is the one `path` names, by the identity the system gives.
bool HoldsFile(const d88::FileReader& reader, const std::filesystem::path& path) {
  d88::FileReader other;
  const platform::FileIdentity* held = reader.Identity();
  if (held == nullptr || !other.Open(path.u8string().c_str()) || other.Identity() == nullptr) {
    return false;
  }
  return held->device == other.Identity()->device && held->index == other.Identity()->index;
}

// Reads through the buffer must give exactly the file's bytes, wherever they start and end:
// inside the buffer, across its end, after a jump back, at and past the end of the file.
TEST(FileReader, ReadsTheFilesBytesAcrossBufferBoundaries) {
  TempDir dir;
  Bytes file;
  for (int i = 0; i < 3; ++i) {
    Append(file, SectorPattern(i, 1, static_cast<std::size_t>(kBuffer)));
  }
  file.resize(file.size() - 1000);
  const auto size = static_cast<std::int64_t>(file.size());
  WriteFile(dir / "file", file);

  d88::FileReader reader;
  ASSERT_TRUE(reader.Open((dir / "file").string().c_str()));
  struct Case {
    std::int64_t position;
    std::int64_t count;
  };
  const Case cases[] = {
      {0, 16},        {16, 100},        {kBuffer - 8, 16},
      {8, 16},        {kBuffer, 70000}, {2 * kBuffer - 1, 2},
      {size - 4, 16}, {size, 16},       {size + 100, 16},
      {0, size + 10}, {kBuffer + 5, 0}, {-1, 16},
      {size - 1, 1},  {kBuffer, 16},    {kBuffer - 1, 1},  // the byte just before what is held
      {-5, 16},       {-1, 0},          {-1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "at " << c.position << " for " << c.count);
    Bytes got(static_cast<std::size_t>(c.count) + 1, 0xEE);
    reader.Seek(c.position);
    const d88::ReadResult read = reader.Read(got.data(), c.count);
    got.resize(static_cast<std::size_t>(read.bytes));
    Bytes expected;
    if (c.position >= 0 && c.position < size) {
      const auto end = std::min(size, c.position + c.count);
      expected.assign(file.begin() + c.position, file.begin() + end);
    }
    EXPECT_TRUE(SameBytes(expected, got));
    // All that was asked for, or the end: before the start and past the end are short, not failed.
    EXPECT_EQ(read.outcome, read.bytes == c.count ? d88::Outcome::kWhole : d88::Outcome::kEnd);
  }
  // Reads before the start and past the end are short, not failed.
  EXPECT_FALSE(reader.ReadFailed());
}

// Take gives the bytes the buffer holds, as Read would, and nothing it would have to read: no
// byte outside the buffer, none across its end, none before the file's start or past its end.
TEST(FileReader, TakeGivesOnlyWhatTheBufferHolds) {
  TempDir dir;
  Bytes file;
  for (int i = 0; i < 2; ++i) {
    Append(file, SectorPattern(i, 2, static_cast<std::size_t>(kBuffer)));
  }
  file.resize(file.size() - 100);
  const auto size = static_cast<std::int64_t>(file.size());
  WriteFile(dir / "file", file);
  d88::FileReader reader;
  EXPECT_EQ(reader.Take(16), nullptr);  // nothing open
  ASSERT_TRUE(reader.Open((dir / "file").string().c_str()));
  EXPECT_EQ(reader.Take(16), nullptr);  // nothing read yet
  std::uint8_t byte = 0;
  struct Case {
    std::int64_t position;
    std::int64_t count;
    bool held;
  };
  const Case cases[] = {
      {0, 16, true},           {100, 16, true}, {kBuffer - 16, 16, true}, {kBuffer - 8, 16, false},
      {kBuffer, 16, false},    {-8, 16, false}, {0, -1, false},           {0, kBuffer, true},
      {0, kBuffer + 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "at " << c.position << " for " << c.count);
    reader.Seek(0);
    ASSERT_EQ(reader.Read(&byte, 1).bytes, 1);  // the buffer holds the first kBuffer bytes
    reader.Seek(c.position);
    const std::uint8_t* taken = reader.Take(c.count);
    ASSERT_EQ(taken != nullptr, c.held);
    if (c.held) {
      EXPECT_TRUE(SameBytes(Bytes(file.begin() + c.position, file.begin() + c.position + c.count),
                            Bytes(taken, taken + c.count)));
    }
    // Taken bytes are passed over; bytes not taken are left for Read.
    ASSERT_EQ(reader.Read(&byte, 1).bytes, c.position + (c.held ? c.count : 0) >= 0 ? 1 : 0);
    if (c.position >= 0) {
      EXPECT_EQ(byte, file[static_cast<std::size_t>(c.position + (c.held ? c.count : 0))]);
    }
  }
  // One byte before a buffer that starts further on: nothing, whatever lies before it in memory.
  reader.Seek(kBuffer + 100);
  ASSERT_EQ(reader.Read(&byte, 1).bytes, 1);  // the buffer now starts there
  reader.Seek(kBuffer + 99);
  EXPECT_EQ(reader.Take(16), nullptr);
  // The last bytes of the file, once the buffer holds them, and none past them.
  reader.Seek(size - 16);
  ASSERT_EQ(reader.Read(&byte, 1).bytes, 1);
  reader.Seek(size - 16);
  EXPECT_NE(reader.Take(16), nullptr);
  EXPECT_EQ(reader.Take(1), nullptr);
  EXPECT_FALSE(reader.ReadFailed());
}

TEST(FileReader, SkipMovesFromTheCurrentPosition) {
  TempDir dir;
  const Bytes file = SectorPattern(5, 5, 1000);
  WriteFile(dir / "file", file);
  d88::FileReader reader;
  ASSERT_TRUE(reader.Open((dir / "file").string().c_str()));
  std::uint8_t byte = 0;
  reader.Seek(10);
  ASSERT_EQ(reader.Read(&byte, 1).bytes, 1);
  reader.Skip(500);
  ASSERT_EQ(reader.Read(&byte, 1).bytes, 1);
  EXPECT_EQ(byte, file[511]);
  reader.Close();
  EXPECT_FALSE(reader.IsOpen());
  EXPECT_EQ(reader.Read(&byte, 1).bytes, 0);
  EXPECT_FALSE(reader.ReadFailed());
}

// A reader that was never opened holds no file and reads nothing, without a failure.
TEST(FileReader, ANewReaderHoldsNoFile) {
  TempDir dir;
  WriteFile(dir / "file", Bytes(16, 1));
  const d88::FileReader reader;
  EXPECT_FALSE(reader.IsOpen());
  EXPECT_EQ(reader.Identity(), nullptr);
  EXPECT_FALSE(HoldsFile(reader, dir / "file"));
  d88::FileReader other;
  std::uint8_t byte = 0;
  const d88::ReadResult one = other.Read(&byte, 1);
  EXPECT_EQ(one.bytes, 0);
  EXPECT_EQ(one.outcome, d88::Outcome::kEnd);  // nothing there, not a failure
  EXPECT_EQ(other.Read(&byte, 0).outcome, d88::Outcome::kWhole);
  EXPECT_FALSE(other.ReadFailed());
}

TEST(FileReader, OnlyWhatReadsAsBytesOpens) {
  TempDir dir;
  d88::FileReader reader;
  EXPECT_FALSE(reader.Open((dir / "missing").string().c_str()));
  EXPECT_FALSE(reader.Open(dir.path().string().c_str()));
  EXPECT_FALSE(reader.IsOpen());
}

#if !defined(_WIN32)
std::string Quoted(const std::filesystem::path& path) {
  return "'" + path.string() + "'";
}

// Opening a second file forgets everything of the first: the position, the stream read whole,
// the file itself.
TEST(FileReader, ASecondOpenStartsAfresh) {
  TempDir dir;
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  WriteFile(dir / "sent", SectorPattern(1, 1, 1000));
  const int writer = StartShell("exec cat " + Quoted(dir / "sent") + " >" + Quoted(dir / "fifo"));
  d88::FileReader reader;
  ASSERT_TRUE(reader.Open((dir / "fifo").string().c_str()));
  EXPECT_EQ(WaitFor(writer), 0);
  std::uint8_t bytes[16];
  reader.Seek(500);
  ASSERT_EQ(reader.Read(bytes, 16).bytes, 16);

  Bytes file;
  for (int i = 0; i < 3; ++i) {
    Append(file, SectorPattern(i, 2, static_cast<std::size_t>(kBuffer)));
  }
  WriteFile(dir / "file", file);
  ASSERT_TRUE(reader.Open((dir / "file").string().c_str()));
  Bytes got(16);
  ASSERT_EQ(reader.Read(got.data(), 16).bytes, 16);  // from the first byte, with no seek
  EXPECT_TRUE(SameBytes(Bytes(file.begin(), file.begin() + 16), got));
  reader.Seek(2 * kBuffer + 5);  // beyond the first fill: read from the file, not from memory
  ASSERT_EQ(reader.Read(got.data(), 16).bytes, 16);
  EXPECT_TRUE(
      SameBytes(Bytes(file.begin() + 2 * kBuffer + 5, file.begin() + 2 * kBuffer + 21), got));
  struct stat fifo {};
  ASSERT_EQ(stat((dir / "fifo").c_str(), &fifo), 0);
  ASSERT_NE(reader.Identity(), nullptr);
  EXPECT_NE(reader.Identity()->index, static_cast<std::uint64_t>(fifo.st_ino));
  EXPECT_TRUE(HoldsFile(reader, dir / "file"));
}

// A signal that arrives while the reader waits for a stream (to open, for bytes) does not cut it
// short: the handler here is installed without SA_RESTART, as a program that embeds the reader
// may do, and a timer fires every 2 ms while the writer takes its time.
TEST(FileReader, ASignalDoesNotCutAStreamShort) {
  TempDir dir;
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  const Bytes sent = SectorPattern(2, 2, 100000);
  WriteFile(dir / "sent", sent);
  struct sigaction action {};
  action.sa_handler = [](int /*signal*/) {};
  sigemptyset(&action.sa_mask);
  struct sigaction saved_action {};
  ASSERT_EQ(sigaction(SIGALRM, &action, &saved_action), 0);
  const itimerval every{{0, 2000}, {0, 2000}};
  itimerval saved_timer{};
  ASSERT_EQ(setitimer(ITIMER_REAL, &every, &saved_timer), 0);

  const std::string from = Quoted(dir / "sent");
  const int writer =
      StartShell("sleep 0.05; exec >" + Quoted(dir / "fifo") + "; sleep 0.05; head -c 50000 " +
                 from + "; sleep 0.05; tail -c +50001 " + from);
  d88::FileReader reader;
  const bool opened = reader.Open((dir / "fifo").string().c_str());
  setitimer(ITIMER_REAL, &saved_timer, nullptr);
  sigaction(SIGALRM, &saved_action, nullptr);
  EXPECT_EQ(WaitFor(writer), 0);

  ASSERT_TRUE(opened);
  EXPECT_FALSE(reader.ReadFailed());
  Bytes got(sent.size() + 1);
  got.resize(static_cast<std::size_t>(
      reader.Read(got.data(), static_cast<std::int64_t>(got.size())).bytes));
  EXPECT_TRUE(SameBytes(sent, got));

  // An interrupted call leaves EINTR in errno; a later read that succeeds, or meets the end of a
  // file, must not take it for its own.
  WriteFile(dir / "file", sent);
  ASSERT_TRUE(reader.Open((dir / "file").string().c_str()));
  errno = EINTR;
  EXPECT_EQ(reader.Read(got.data(), 16).bytes, 16);
  reader.Seek(static_cast<std::int64_t>(sent.size()) + 16);
  errno = EINTR;
  EXPECT_EQ(reader.Read(got.data(), 16).bytes, 0);
  EXPECT_FALSE(reader.ReadFailed());
}
#endif

#if defined(__linux__) || defined(_WIN32)
#if defined(_WIN32)
// Whether a handle still holds `path` open: an open that shares nothing fails while one does.
bool HeldOpen(const std::filesystem::path& path) {
  const HANDLE handle = CreateFileW(path.wstring().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return GetLastError() == ERROR_SHARING_VIOLATION;
  }
  CloseHandle(handle);
  return false;
}
#else
std::size_t OpenDescriptors() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    ++count;
  }
  return count;
}
#endif

// Every descriptor (or handle) the reader opens is closed again: on Close, on a second Open,
// when the reader goes, when a path is refused (a directory, a stream beyond the bound), and
// after a look at what a name leads to.
TEST(FileReader, ClosesWhatItOpens) {
  TempDir dir;
  const auto one = dir / "one";
  const auto two = dir / "two";
  WriteFile(one, Bytes(100, 1));
  WriteFile(two, Bytes(100, 2));
#if defined(_WIN32)
  const auto holds_only = [](const std::filesystem::path& path,
                             const std::filesystem::path& other) {
    return HeldOpen(path) && !HeldOpen(other);
  };
  const auto holds_none = [&one, &two] { return !HeldOpen(one) && !HeldOpen(two); };
#else
  const std::size_t before = OpenDescriptors();
  const auto holds_only = [before](const std::filesystem::path& /*path*/,
                                   const std::filesystem::path& /*other*/) {
    return OpenDescriptors() == before + 1;
  };
  const auto holds_none = [before] { return OpenDescriptors() == before; };
#endif
  {
    d88::FileReader reader;
    EXPECT_FALSE(reader.Open(dir.path().string().c_str()));
    EXPECT_TRUE(holds_none());
    ASSERT_TRUE(reader.Open(one.string().c_str()));
    EXPECT_TRUE(holds_only(one, two));
    reader.Close();
    EXPECT_TRUE(holds_none());
    ASSERT_TRUE(reader.Open(one.string().c_str()));
    ASSERT_TRUE(reader.Open(two.string().c_str()));
    EXPECT_TRUE(HoldsFile(reader, two));
    EXPECT_FALSE(HoldsFile(reader, one));
    EXPECT_TRUE(holds_only(two, one));
    reader.Close();
    EXPECT_TRUE(holds_none());
#if !defined(_WIN32)
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    const int writer = StartShell("head -c " + std::to_string(d88::FileReader::kMaxStreamSize + 1) +
                                  " /dev/zero >" + Quoted(dir / "fifo"));
    EXPECT_FALSE(reader.Open((dir / "fifo").string().c_str()));
    EXPECT_EQ(WaitFor(writer), 0);
    EXPECT_FALSE(reader.IsOpen());
    EXPECT_TRUE(holds_none());
#endif
    ASSERT_TRUE(reader.Open(one.string().c_str()));
  }
  EXPECT_TRUE(holds_none());
}
#endif

#if defined(__linux__)
// The end of a file and a failed read both come back short; only the failure says so. Reads of
// /proc/self/mem read this process's memory at the address given as the position, and fail with
// EIO where nothing is mapped: here, one page mapped before one that is not.
TEST(FileReader, TellsAFailedReadFromTheEnd) {
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  void* const pages =
      mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(pages, MAP_FAILED);
  auto* const mapped = static_cast<std::uint8_t*>(pages);
  ASSERT_EQ(munmap(mapped + page, page), 0);
  const Bytes pattern = SectorPattern(3, 3, page);
  std::copy(pattern.begin(), pattern.end(), mapped);
  const auto address = static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(mapped));

  d88::FileReader memory;
  ASSERT_TRUE(memory.Open("/proc/self/mem"));
  Bytes got(page, 0);
  memory.Seek(address);
  if (memory.Read(got.data(), 16).bytes != 16 ||
      !std::equal(got.begin(), got.begin() + 16, pattern.begin())) {
    munmap(mapped, page);
    // Under an emulator the memory behind /proc/self/mem is the emulator's own.
    GTEST_SKIP() << "/proc/self/mem does not show this process's memory";
  }
  EXPECT_FALSE(memory.ReadFailed());
  memory.Seek(address + static_cast<std::int64_t>(page) - 8);
  d88::ReadResult read = memory.Read(got.data(), 16);
  EXPECT_EQ(read.bytes, 8);  // the mapped bytes, then the failure
  EXPECT_EQ(read.outcome, d88::Outcome::kReadFailed);
  EXPECT_TRUE(memory.ReadFailed());
  memory.Seek(address + static_cast<std::int64_t>(page));  // what failed stays unread
  read = memory.Read(got.data(), 16);
  EXPECT_EQ(read.bytes, 0);
  EXPECT_EQ(read.outcome, d88::Outcome::kReadFailed);
  munmap(mapped, page);

  // The end of a file is no failure, and a new file starts with none.
  TempDir dir;
  WriteFile(dir / "file", pattern);
  ASSERT_TRUE(memory.Open((dir / "file").string().c_str()));
  EXPECT_FALSE(memory.ReadFailed());
  memory.Seek(static_cast<std::int64_t>(page) - 8);
  read = memory.Read(got.data(), 16);
  EXPECT_EQ(read.bytes, 8);
  EXPECT_EQ(read.outcome, d88::Outcome::kEnd);
  EXPECT_FALSE(memory.ReadFailed());
}
#endif

}  // namespace
}  // namespace d88test
