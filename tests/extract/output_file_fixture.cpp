// The bytes and the write that the tests of the output writer share.
#include "output_file_fixture.h"

#include <gtest/gtest.h>

#include "test_util.h"

namespace d88test {

namespace fs = std::filesystem;

// Wraps one call of the writer and the bytes its tests compare. Write goes through WriteAndSee and
// keeps just the result, so a test that also checks what was left behind calls WriteAndSee itself.
const Bytes kOld = ToBytes("what the name held before");
const Bytes kNew = SectorPattern(3, 4, 3000);
const Bytes kKept = ToBytes("the file that must be kept, whatever name leads to it");

extract::WrittenFile WriteAndSee(const fs::path& path, const Bytes& bytes,
                                 const platform::FileIdentity* keep) {
  return extract::WriteOutputFile(path.u8string().c_str(), bytes.data(), bytes.size(), keep);
}

extract::WriteResult Write(const fs::path& path, const Bytes& bytes,
                           const platform::FileIdentity* keep) {
  return WriteAndSee(path, bytes, keep).result;
}

void ExpectUntouched(const fs::path& out, const fs::file_status& before, const Bytes& bytes) {
  // Looks at the entry without following it, so a planted link must still be a link. Bytes are
  // read just for a regular file, as opening a FIFO could block.
  const fs::file_status now = fs::symlink_status(out);
  EXPECT_EQ(now.type(), before.type());
  if (now.type() == fs::file_type::regular) {
    EXPECT_TRUE(SameBytes(bytes, ReadFile(out)));
  }
}

bool PlantFile(const fs::path& path, const Bytes& bytes) {
  WriteFile(path, bytes);
  return true;
}

}  // namespace d88test
