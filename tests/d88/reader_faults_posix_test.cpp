// The reader on a D88 file that opens as descriptor 0, where standard input is closed (POSIX
// systems).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>

#include "d88/file_reader.h"
#include "d88_writer.h"
#include "test_util.h"

namespace d88test {
namespace {

// With standard input closed the D88 file opens as descriptor 0, and an interruption that an
// earlier call left in errno does not make that open look interrupted: it is the one descriptor
// the reader holds, and closing the reader gives it back.
TEST(ReaderFaults, AFileOnDescriptorZeroIsTheOneHeld) {
  TempDir dir;
  WriteFile(dir / "file", SectorPattern(1, 1, 1000));
  const int saved = dup(0);
  ASSERT_GE(saved, 0);
  close(0);
  errno = EINTR;
  bool opened = false;
  bool zero_held = false;
  bool zero_given_back = false;
  {
    d88::FileReader reader;
    opened = reader.Open((dir / "file").c_str());
    zero_held = fcntl(0, F_GETFD) >= 0;
    reader.Close();
    zero_given_back = fcntl(0, F_GETFD) < 0;
  }
  dup2(saved, 0);
  close(saved);
  EXPECT_TRUE(opened);
  EXPECT_TRUE(zero_held);
  EXPECT_TRUE(zero_given_back);
}

}  // namespace
}  // namespace d88test
