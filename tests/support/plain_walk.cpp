// The reader's look-up rules as a plain walk of each track, the reference for its index.
#include "plain_walk.h"

#include <algorithm>
#include <utility>

namespace d88test {

namespace {

std::uint16_t Le16At(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t Le32At(const std::uint8_t* p) {
  // Each byte is widened before its shift: as an int, a top byte of 0x80 or more would not fit
  // after a shift by 24.
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace

// Finds the images by stepping from each header to the next by the disk size at 0x1C, until less
// than a full header is left. A size of 0 finds the same header again, and the cap of 64 ends that
// loop.
PlainWalk::PlainWalk(Bytes file) : file_(std::move(file)) {
  std::int64_t position = 0;
  while (image_offsets_.size() < 64 && position + static_cast<std::int64_t>(kHeaderBytes) <=
                                           static_cast<std::int64_t>(file_.size())) {
    image_offsets_.push_back(position);
    position += Le32At(file_.data() + position + 0x1C);
  }
}

void PlainWalk::SetSectorRange(int first_sector, int last_sector) {
  first_sector_ = first_sector;
  last_sector_ = last_sector;
}

// Must succeed before any look-up. A bad index also drops the earlier selection, after which every
// look-up finds nothing.
bool PlainWalk::SelectImage(int index) {
  selected_ = false;
  disk_size_ = 0;
  if (index < 0 || index >= ImageCount()) {
    return false;
  }
  selected_ = true;
  image_offset_ = image_offsets_[static_cast<std::size_t>(index)];
  // The constructor took only offsets with a full header behind them, so the reads up to 0x2AF
  // stay inside the file.
  const std::uint8_t* header = file_.data() + image_offset_;
  disk_size_ = Le32At(header + 0x1C);
  track_offsets_.assign(164, 0);
  for (std::size_t slot = 0; slot < 164; ++slot) {
    track_offsets_[slot] = Le32At(header + 0x20 + 4 * slot);
  }
  return true;
}

std::int64_t PlainWalk::HeldSize() const {
  const std::int64_t held = static_cast<std::int64_t>(file_.size()) - image_offset_;
  // An image that states 5000 bytes in a file with 4000 left holds 4000. With no image selected
  // the stated size is 0, and so is the result.
  return std::min<std::int64_t>(disk_size_, held);
}

bool PlainWalk::Header(std::int64_t position, const std::uint8_t*& header) const {
  if (position + 16 > static_cast<std::int64_t>(file_.size())) {
    return false;
  }
  header = file_.data() + position;
  return true;
}

std::int64_t PlainWalk::TrackStart(int slot) const {
  if (!selected_ || slot < 0 || slot >= 164) {
    return -1;
  }
  const std::uint32_t offset = track_offsets_[static_cast<std::size_t>(slot)];
  // An offset equal to the disk size passes. The start may even lie past the end of the file;
  // Header then refuses it, and the track has no records.
  if (offset == 0 || offset > disk_size_) {
    return -1;
  }
  return image_offset_ + offset;
}

// The records of the walk from `start`: each header the file holds in full, up to one with a
// count of 0 (not taken), the one at position i with a count of i + 1, or the 65,535th.
std::vector<std::int64_t> PlainWalk::Records(std::int64_t start) const {
  std::vector<std::int64_t> records;
  std::int64_t position = start;
  const std::uint8_t* header = nullptr;
  for (int i = 0; i < 65535 && Header(position, header); ++i) {
    const int count = Le16At(header + 4);
    if (count == 0) {
      break;
    }
    records.push_back(position);
    // Only an exact match ends the walk: counts of 3, 3, 3 end it after the third record, but a
    // count of 2 in the sixth record does not stop it.
    if (i == count - 1) {
      break;
    }
    // Steps by the stated data size even if the file ends inside the data; that record is kept and
    // the next header fails. The step is at least 16, so the walk always moves on.
    position += 16 + Le16At(header + 0x0E);
  }
  return records;
}

std::int64_t PlainWalk::Walk(int slot, int c, int h, int r, int n, int* index) const {
  const std::int64_t start = TrackStart(slot);
  if (start < 0) {
    return -1;
  }
  const std::vector<std::int64_t> records = Records(start);
  for (std::size_t i = 0; i < records.size(); ++i) {
    const std::uint8_t* header = file_.data() + records[i];
    // The wanted values are compared as ints, so one outside 0 to 255 matches no record.
    if (header[0] == c && header[1] == h && header[2] == r && header[3] == n) {
      if (index != nullptr) {
        *index = static_cast<int>(i);
      }
      return records[i];
    }
  }
  return -1;
}

Bytes PlainWalk::ListSectorIds(int slot, int capacity) const {
  Bytes ids;
  const std::int64_t start = TrackStart(slot);
  if (start < 0) {
    return ids;
  }
  for (const std::int64_t record : Records(start)) {
    // Only whole IDs are stored: room for 10 bytes gives two IDs, 8 bytes.
    if (static_cast<int>(ids.size()) + 4 > capacity) {
      break;
    }
    ids.insert(ids.end(), file_.begin() + record, file_.begin() + record + 4);
  }
  return ids;
}

Bytes PlainWalk::Data(std::int64_t header, std::size_t maximum) const {
  const std::size_t start = static_cast<std::size_t>(header) + 16;
  const std::size_t size = std::min<std::size_t>(Le16At(file_.data() + header + 0x0E), maximum);
  // Header made sure of the 16 header bytes, so the start is never past the end of the file; data
  // cut off by that end comes back short.
  const std::size_t end = std::min(start + size, file_.size());
  return Bytes(file_.begin() + static_cast<long>(start), file_.begin() + static_cast<long>(end));
}

// The walk goes on past the sector found to the records a look-up never reached: any with the
// same ID and other data makes a differing copy.
d88::SectorHealth PlainWalk::Health(int slot, std::int64_t found, int index) const {
  const std::uint8_t* header = file_.data() + found;
  d88::SectorHealth health;
  health.status = header[8];
  health.deleted_mark = header[7];
  const Bytes data = Data(found, 0xFFFF);
  const std::vector<std::int64_t> records = Records(TrackStart(slot));
  // Starts after the sector found, since Walk stops at the first match and no earlier record can
  // have the same ID. Copies are compared by the bytes the file holds, so a shorter one differs
  // too.
  for (std::size_t i = static_cast<std::size_t>(index) + 1; i < records.size(); ++i) {
    const std::uint8_t* at = file_.data() + records[i];
    if (std::equal(at, at + 4, header) && Data(records[i], 0xFFFF) != data) {
      health.differing_copy = true;
    }
  }
  return health;
}

Bytes PlainWalk::ReadSector(int slot, int c, int h, int r, int n, int maximum,
                            d88::SectorHealth* health) const {
  if (health != nullptr) {
    *health = {};
  }
  int index = 0;
  const std::int64_t found = maximum > 0 ? Walk(slot, c, h, r, n, &index) : -1;
  if (found < 0) {
    return {};
  }
  Bytes data = Data(found, static_cast<std::size_t>(maximum));
  // With no bytes copied the health stays cleared, although the sector was found; FindSector
  // reports it in that case.
  if (health != nullptr && !data.empty()) {
    *health = Health(slot, found, index);
  }
  return data;
}

// Gives the stated data size, which can be more than the file holds. Both results are left
// untouched when the sector is missing.
bool PlainWalk::FindSector(int slot, int c, int h, int r, int n, int* data_size,
                           d88::SectorHealth* health) const {
  int index = 0;
  const std::int64_t found = Walk(slot, c, h, r, n, &index);
  if (found < 0) {
    return false;
  }
  *data_size = Le16At(file_.data() + found + 0x0E);
  *health = Health(slot, found, index);
  return true;
}

Bytes PlainWalk::ReadSectors(int slot, int c, int h, int r, int n, int total,
                             std::vector<d88::SectorReport>* reports) const {
  if (reports != nullptr) {
    reports->clear();
  }
  Bytes out;
  // 128 << 23 is the largest sector length that fits an int.
  if (n < 0 || n > 23 || total <= 0) {
    return out;
  }
  const int length = 128 << n;
  while (static_cast<int>(out.size()) < total) {
    // A total of 600 with N 1 is read as 256, 256 and 88 bytes.
    const int piece = std::min(length, total - static_cast<int>(out.size()));
    d88::SectorHealth health;
    const Bytes got = ReadSector(slot, c, h, r, n, piece, &health);
    const bool whole = static_cast<int>(got.size()) == piece;
    if (reports != nullptr) {
      int size = 0;
      d88::SectorHealth found_health;
      // Looked up again because ReadSector returns no bytes both for a missing sector and for one
      // without data.
      const bool found = FindSector(slot, c, h, r, n, &size, &found_health);
      reports->push_back({slot, c, h, r, n, found, found ? size : 0, whole, health});
    }
    // The bytes of a short piece are dropped, after its report has been made.
    if (!whole) {
      return out;
    }
    Append(out, got);
    // After the last sector the walk goes to the next slot and the other side, and C rises when H
    // returns to 0: slot 0, C 0 H 0 R 16 leads to slot 1, C 0 H 1 R 1, and the end of that track
    // to slot 2, C 1 H 0 R 1. A start above the last sector never matches and counts on until a
    // sector is missing or the total is reached.
    if (r == last_sector_) {
      ++slot;
      h = h == 0 ? 1 : 0;
      c += h == 0 ? 1 : 0;
      r = first_sector_;
    } else {
      ++r;
    }
  }
  return out;
}

}  // namespace d88test
