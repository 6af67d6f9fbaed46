#include "d88/d88_image.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace d88 {

namespace {

// 128 << n must stay a positive int; larger size codes name no sector this reader can read.
constexpr int kMaxSizeCode = 23;

// A record's sector count says how many records the track has. Counts are not always kept
// consistent by the tools that wrote the file, so the walk ends at the first record whose own
// count says the track has no record after it; that also bounds every walk to 65,535 records.
bool IsLastRecord(int index, int sector_count) {
  return index + 1 >= sector_count;
}

}  // namespace

bool D88Image::Open(const char* path) {
  Close();
  if (path == nullptr) {
    return true;
  }
  // Nothing of an earlier file may leak into this one's reads: with no disk size, every slot
  // reads empty until an image of this file is selected.
  ClearCurrentImage();
  if (!file_.Open(path)) {
    return false;
  }
  std::int64_t position = 0;
  std::uint8_t header[kHeaderSize];
  while (image_count_ < kMaxImages) {
    image_offsets_[image_count_] = position;
    file_.Seek(position);
    if (file_.Read(header, kHeaderSize) < kHeaderSize) {
      break;
    }
    // A disk size of 0 chains an image to itself; the walk then counts it up to the limit.
    position += Le32(header + kDiskSizeOffset);
    ++image_count_;
  }
  return true;
}

void D88Image::Close() {
  file_.Close();
  image_count_ = 0;
  media_type_ = -1;
}

void D88Image::SetSectorRange(int first_sector, int last_sector) {
  first_sector_ = first_sector;
  last_sector_ = last_sector;
}

// With no disk size, TrackPosition finds no track whatever the offsets hold.
void D88Image::ClearCurrentImage() {
  media_type_ = -1;
  disk_size_ = 0;
  name_.fill('\0');
}

bool D88Image::SelectImage(int index) {
  if (!file_.IsOpen()) {
    return false;
  }
  ClearCurrentImage();
  if (index < 0 || index >= image_count_) {
    return false;
  }
  std::uint8_t header[kHeaderSize];
  file_.Seek(image_offsets_[index]);
  if (file_.Read(header, kHeaderSize) < kHeaderSize) {
    return false;
  }
  for (int slot = 0; slot < kTrackSlots; ++slot) {
    const std::size_t entry = kTrackTableOffset + 4 * static_cast<std::size_t>(slot);
    track_offsets_[slot] = Le32(header + entry);
  }
  media_type_ = header[kMediaTypeOffset];
  disk_size_ = Le32(header + kDiskSizeOffset);
  for (int i = 0; i < kNameLength && header[kNameOffset + i] != 0; ++i) {
    name_[i] = static_cast<char>(header[kNameOffset + i]);
  }
  image_offset_ = image_offsets_[index];
  return true;
}

std::int64_t D88Image::TrackPosition(int slot) const {
  if (!file_.IsOpen() || slot < 0 || slot >= kTrackSlots) {
    return -1;
  }
  const std::uint32_t offset = track_offsets_[slot];
  // An offset equal to the disk size still names a track; only one beyond it is empty.
  if (offset == 0 || offset > disk_size_) {
    return -1;
  }
  return image_offset_ + offset;
}

int D88Image::ReadSector(int slot, int c, int h, int r, int n, std::uint8_t* destination,
                         int maximum) {
  const std::int64_t position = TrackPosition(slot);
  if (position < 0 || maximum <= 0) {
    return 0;
  }
  file_.Seek(position);
  std::uint8_t header[kRecordHeaderSize];
  for (int i = 0;; ++i) {
    if (file_.Read(header, kRecordHeaderSize) < kRecordHeaderSize) {
      return 0;
    }
    const int sector_count = Le16(header + kRecordCountOffset);
    const int data_size = Le16(header + kRecordDataSizeOffset);
    if (sector_count == 0) {
      return 0;
    }
    if (header[kRecordCOffset] == c && header[kRecordHOffset] == h && header[kRecordROffset] == r &&
        header[kRecordNOffset] == n) {
      return static_cast<int>(file_.Read(destination, std::min(data_size, maximum)));
    }
    file_.Skip(data_size);
    if (IsLastRecord(i, sector_count)) {
      return 0;
    }
  }
}

int D88Image::ReadSectors(int slot, int c, int h, int r, int n, std::uint8_t* destination,
                          int total) {
  if (n < 0 || n > kMaxSizeCode || total <= 0) {
    return 0;
  }
  const int sector_length = 128 << n;
  int done = 0;
  while (done < total) {
    const int piece = std::min(sector_length, total - done);
    if (ReadSector(slot, c, h, r, n, destination + done, piece) < piece) {
      return done;
    }
    done += piece;
    if (r == last_sector_) {
      ++slot;
      if (h == 0) {
        h = 1;
      } else {
        h = 0;
        ++c;
      }
      r = first_sector_;
    } else {
      // IDs are bytes: a sector was just found at r, c and slot, so none of them is past 255
      // here and the run ends at the next look-up once one is.
      ++r;
    }
  }
  return done;
}

int D88Image::ListSectorIds(int slot, std::uint8_t* destination, int capacity) {
  const std::int64_t position = TrackPosition(slot);
  if (position < 0 || capacity < 4) {
    return 0;
  }
  file_.Seek(position);
  std::uint8_t header[kRecordHeaderSize];
  int written = 0;
  for (int i = 0; capacity - written >= 4; ++i) {
    if (file_.Read(header, kRecordHeaderSize) < kRecordHeaderSize) {
      break;
    }
    std::memcpy(destination + written, header + kRecordCOffset, 4);
    written += 4;
    file_.Skip(Le16(header + kRecordDataSizeOffset));
    // A count of 0 gives no end to run to: the listing stops after that record.
    if (IsLastRecord(i, Le16(header + kRecordCountOffset))) {
      break;
    }
  }
  return written;
}

}  // namespace d88
