// The catalogue's compile-time check that every cut fits the work buffer.
#include "extract/catalogue.h"

#include <gtest/gtest.h>

namespace d88test {
namespace {

using extract::kWorkBufferSize;

// Whether a catalogue whose second disk has one named cut and one table row of the lengths given,
// each after a cut that fits, would build.
bool Fits(int named_length, int row_length) {
  const extract::NamedExtent named[] = {{"F", {1, 1, 256}}, {"G", {1, 2, named_length}}};
  const extract::Extent rows[] = {{2, 1, 256}, {2, 2, row_length}};
  const extract::ExtentTable tables[] = {{"T", rows}};
  const extract::DiskKind disks[] = {
      {"U", extract::kUserDiskLabel, "", {}, {}},
      {"A", extract::kDiskALabel, "", named, tables},
  };
  return extract::EveryCutFitsWorkBuffer(disks);
}

// A disk whose cut is empty or longer than the work buffer must not build: every cut is read
// whole into that buffer.
TEST(Catalogue, EveryCutMustFitTheWorkBuffer) {
  struct Case {
    const char* what;
    int named_length;
    int row_length;
    bool fits;
  };
  for (const Case& c : {
           Case{"small cuts", 256, 768, true},
           Case{"one-byte cuts", 1, 1, true},
           Case{"both as long as the buffer", kWorkBufferSize, kWorkBufferSize, true},
           Case{"a named cut one byte over", kWorkBufferSize + 1, 256, false},
           Case{"a table row one byte over", 256, kWorkBufferSize + 1, false},
           Case{"an empty named cut", 0, 256, false},
           Case{"an empty table row", 256, 0, false},
           Case{"a negative length", -256, 256, false},
       }) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Fits(c.named_length, c.row_length), c.fits);
  }
}

}  // namespace
}  // namespace d88test
