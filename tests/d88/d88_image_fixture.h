// What the tests of D88Image (d88_image_test.cpp) and of its track index (track_index_test.cpp)
// share: records and tracks made to order, and a reader opened on bytes written to a file.
#ifndef D88CUT_TESTS_D88_D88_IMAGE_FIXTURE_H_
#define D88CUT_TESTS_D88_D88_IMAGE_FIXTURE_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <utility>
#include <vector>

#include "d88/d88_image.h"
#include "d88_writer.h"
#include "test_util.h"

namespace d88test {

inline Record Sector(int c, int h, int r, int n, Bytes data) {
  Record record;
  record.c = static_cast<std::uint8_t>(c);
  record.h = static_cast<std::uint8_t>(h);
  record.r = static_cast<std::uint8_t>(r);
  record.n = static_cast<std::uint8_t>(n);
  record.data = std::move(data);
  return record;
}

inline Bytes Filled(std::size_t size, std::uint8_t value) {
  return Bytes(size, value);
}

// Tracks in slots 0, 1, ..., one after the other in the file, with a record for each count given:
// IDs C 0 H 0 N 1 and R 1, 2, ... across all of them, and SectorPattern(0, R, data) as data.
// `end` gets the R after the last.
inline Image CountedTracks(const std::vector<std::vector<int>>& counts, std::size_t data,
                           int& end) {
  Image disk;
  end = 1;
  for (std::size_t slot = 0; slot < counts.size(); ++slot) {
    for (const int count : counts[slot]) {
      Record record = Sector(0, 0, end, 1, SectorPattern(0, end, data));
      record.sector_count = static_cast<std::uint16_t>(count);
      disk.tracks[static_cast<int>(slot)].push_back(record);
      ++end;
    }
  }
  return disk;
}

// Each test writes its D88 bytes to a file of its own and opens it. The reader is declared after
// the folder so that its stream is closed before the folder goes.
class D88ImageTest : public ::testing::Test {
 protected:
  void OpenBytes(const Bytes& bytes) {
    WriteFile(path_, bytes);
    ASSERT_TRUE(image_.Open(path_.string().c_str()));
  }
  void OpenImage(const Image& disk) {
    OpenBytes(disk.Build());
    ASSERT_TRUE(image_.SelectImage(0));
  }
  Bytes Read(int slot, int c, int h, int r, int n, int maximum) {
    Bytes out(static_cast<std::size_t>(maximum > 0 ? maximum : 0) + 16, 0xEE);
    const int got = image_.ReadSector(slot, c, h, r, n, out.data(), maximum);
    out.resize(static_cast<std::size_t>(got));
    return out;
  }

  TempDir dir_;
  std::filesystem::path path_ = dir_ / "disk.d88";
  d88::D88Image image_;
};

}  // namespace d88test

#endif  // D88CUT_TESTS_D88_D88_IMAGE_FIXTURE_H_
