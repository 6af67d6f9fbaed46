// The reader's rules as a plain walk over a D88 file held in memory: every look-up walks its
// track from the first record and stops at the first record with the wanted ID, as the reader
// did before it kept an index of each track. A walk takes the records in file order until a
// header the file does not hold in full, a count of 0 (before its record), the record at
// position i whose count is i + 1, or the 65,535th record. Tests and the fuzzer check the reader
// against it.
#ifndef D88CUT_TESTS_SUPPORT_PLAIN_WALK_H_
#define D88CUT_TESTS_SUPPORT_PLAIN_WALK_H_

#include <cstdint>
#include <vector>

#include "d88/d88_image.h"
#include "d88_writer.h"

namespace d88test {

class PlainWalk {
 public:
  explicit PlainWalk(Bytes file);

  int ImageCount() const { return static_cast<int>(image_offsets_.size()); }
  void SetSectorRange(int first_sector, int last_sector);
  bool SelectImage(int index);
  std::uint32_t DiskSize() const { return disk_size_; }
  std::int64_t HeldSize() const;

  // The bytes that ReadSector copies, and the health of the sector they come from.
  Bytes ReadSector(int slot, int c, int h, int r, int n, int maximum,
                   d88::SectorHealth* health = nullptr) const;
  // The bytes of the whole pieces before the first sector missing or short, and a report of
  // every sector looked for, that one included.
  Bytes ReadSectors(int slot, int c, int h, int r, int n, int total,
                    std::vector<d88::SectorReport>* reports = nullptr) const;
  bool FindSector(int slot, int c, int h, int r, int n, int* data_size,
                  d88::SectorHealth* health) const;
  // The C, H, R, N bytes that ListSectorIds stores with room for `capacity` bytes.
  Bytes ListSectorIds(int slot, int capacity) const;

 private:
  // The record that a look-up of the ID stops at: the position of its header, or -1, and its
  // index in the walk.
  std::int64_t Walk(int slot, int c, int h, int r, int n, int* index = nullptr) const;
  // Where the slot's track starts in the file, or -1 when the slot holds none.
  std::int64_t TrackStart(int slot) const;
  // The header positions of the records that the walk from `start` reaches, in walk order.
  std::vector<std::int64_t> Records(std::int64_t start) const;
  // The bytes of a record's data that the file holds.
  Bytes Data(std::int64_t header, std::size_t maximum) const;
  d88::SectorHealth Health(int slot, std::int64_t found, int index) const;
  // The header at `position`, or false when the file ends inside it.
  bool Header(std::int64_t position, const std::uint8_t*& header) const;

  Bytes file_;
  std::vector<std::int64_t> image_offsets_;
  int first_sector_ = 1;
  int last_sector_ = 16;
  bool selected_ = false;
  std::int64_t image_offset_ = 0;
  std::uint32_t disk_size_ = 0;
  std::vector<std::uint32_t> track_offsets_;
};

}  // namespace d88test

#endif  // D88CUT_TESTS_SUPPORT_PLAIN_WALK_H_
