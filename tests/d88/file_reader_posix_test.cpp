// FileReader on FIFOs that a shell feeds: a second open after a stream, and signals while the
// reader waits for one (POSIX systems).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <string>

#include "d88/file_reader.h"
#include "d88_writer.h"
#include "file_reader_fixture.h"
#include "test_util_posix.h"

namespace d88test {
namespace {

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

}  // namespace
}  // namespace d88test
