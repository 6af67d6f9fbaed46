// D88Image: the images of a D88 file, their track tables, and the look-up of sectors in them.
#include "d88/d88_image.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

namespace d88 {

namespace {

// 128 << n must stay a positive int; larger size codes name no sector this reader can read.
constexpr int kMaxSizeCode = 23;

// The walk of a track, as the format has it: the records from the track's start in file order,
// each judged by its own sector count. A count of 0 ends the walk before its record is compared;
// the record at position i ends it, once compared, when i equals its count - 1; a header the file
// does not hold in full ends it too, and so does the 65,535th record (TrackIndex). Any other
// count ends nothing, a count below its record's position included, so a walk may run on into
// the records of the tracks after it.
bool EndsBefore(int sector_count) {
  return sector_count == 0;
}

bool EndsAfter(int index, int sector_count) {
  return index == sector_count - 1 || index + 1 == TrackIndex::kMaxWalkRecords;
}

std::uint32_t IdOf(int c, int h, int r, int n) {
  return static_cast<std::uint32_t>(c) | (static_cast<std::uint32_t>(h) << 8) |
         (static_cast<std::uint32_t>(r) << 16) | (static_cast<std::uint32_t>(n) << 24);
}

bool IsIdByte(int value) {
  return value >= 0 && value <= 0xFF;
}

// The outcome to answer with, where the caller asked for one.
void Answer(Outcome* outcome, Outcome value) {
  if (outcome != nullptr) {
    *outcome = value;
  }
}

}  // namespace

bool D88Image::Open(const char* path, Outcome* outcome) {
  Close();
  Answer(outcome, Outcome::kWhole);
  if (path == nullptr) {
    return true;
  }
  // Nothing of an earlier file may leak into this one's reads: with no disk size, every slot
  // reads empty until an image of this file is selected.
  ClearCurrentImage();
  Outcome met = Outcome::kWhole;
  if (!file_.Open(path, &met)) {
    Answer(outcome, met);
    return false;
  }
  std::int64_t position = 0;
  std::uint8_t header[kHeaderSize];
  while (image_count_ < kMaxImages) {
    image_offsets_[image_count_] = position;
    file_.Seek(position);
    const ReadResult got = file_.Read(header, kHeaderSize);
    // A read that got nothing says nothing of where the file ends.
    if (got.bytes > 0) {
      known_length_ = std::max(known_length_, position + got.bytes);
    }
    if (got.bytes < kHeaderSize) {
      // The chain ends at the end of the file; a failed read ends it too, and is said.
      Note(met, got.outcome);
      break;
    }
    // A disk size of 0 chains an image to itself; the walk then counts it up to the limit.
    position += Le32(header + kDiskSizeOffset);
    ++image_count_;
  }
  chain_end_ = position;
  Answer(outcome, Ended(true, met));
  return true;
}

void D88Image::Close() {
  file_.Close();
  image_count_ = 0;
  media_type_ = -1;
  known_length_ = 0;
  // Nothing is kept of a file once it is closed, its memory least of all.
  index_.Clear();
  size_probes_ = 0;
}

void D88Image::SetSectorRange(int first_sector, int last_sector) {
  first_sector_ = first_sector;
  last_sector_ = last_sector;
}

// With no disk size, TrackPosition finds no track whatever the offsets hold; with no offset
// either, HeldSize finds the 0 bytes of no image in whatever file is open, not a negative count
// from an image of the file before.
void D88Image::ClearCurrentImage() {
  media_type_ = -1;
  disk_size_ = 0;
  image_offset_ = 0;
  name_.fill('\0');
}

bool D88Image::SelectImage(int index, Outcome* outcome) {
  Answer(outcome, Outcome::kEnd);
  if (!file_.IsOpen()) {
    return false;
  }
  ClearCurrentImage();
  if (index < 0 || index >= image_count_) {
    return false;
  }
  std::uint8_t header[kHeaderSize];
  file_.Seek(image_offsets_[index]);
  const ReadResult got = file_.Read(header, kHeaderSize);
  if (got.bytes < kHeaderSize) {
    Answer(outcome, got.outcome);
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
  Answer(outcome, Outcome::kWhole);
  return true;
}

std::int64_t D88Image::UnreadFrom(Outcome* outcome) {
  Outcome met = Outcome::kWhole;
  const bool goes_on = file_.IsOpen() && image_count_ == kMaxImages &&
                       chain_end_ > image_offsets_[kMaxImages - 1] && ByteAt(chain_end_, met);
  Answer(outcome, Ended(true, met));
  return goes_on ? chain_end_ : -1;
}

bool D88Image::ByteAt(std::int64_t position, Outcome& met) {
  ++size_probes_;
  std::uint8_t byte = 0;
  file_.Seek(position);
  const ReadResult got = file_.Read(&byte, 1);
  Note(met, got.outcome);
  return got.bytes == 1;
}

std::int64_t D88Image::HeldSize(Outcome* outcome) {
  Outcome met = Outcome::kWhole;
  const std::int64_t held = LookForEnd(met);
  Answer(outcome, Ended(held == disk_size_, met));
  return held;
}

std::int64_t D88Image::LookForEnd(Outcome& met) {
  const std::int64_t end = image_offset_ + disk_size_;
  // Open's walk read every counted image's header whole, and saw the bytes up to known_length_.
  std::int64_t present = known_length_;
  if (end <= present || ByteAt(end - 1, met)) {
    return disk_size_;
  }
  // The file ends between `present`, the first byte not known to be there, and the image's last
  // byte, which is not: find where, by halves.
  std::int64_t absent = end - 1;
  while (present < absent) {
    const std::int64_t middle = present + (absent - present) / 2;
    if (ByteAt(middle, met)) {
      present = middle + 1;
    } else {
      absent = middle;
    }
  }
  return present - image_offset_;
}

ReaderStats D88Image::Stats() const {
  const IndexStats index = index_.Stats();
  ReaderStats stats;
  stats.track_walks = index.walks;
  stats.records_walked = index.records_read;
  stats.index_bytes = index.bytes;
  stats.copy_checks = index.copy_checks;
  stats.size_probes = size_probes_;
  return stats;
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

const std::uint8_t* D88Image::NextHeader(std::uint8_t* copy, Outcome& met) {
  const std::uint8_t* header = file_.Take(kRecordHeaderSize);
  if (header != nullptr) {
    return header;
  }
  const ReadResult got = file_.Read(copy, kRecordHeaderSize);
  if (got.bytes < kRecordHeaderSize) {
    Note(met, got.outcome);
    return nullptr;
  }
  return copy;
}

const IndexedRecord* D88Image::Locate(int slot, int c, int h, int r, int n, Outcome& met) {
  const std::int64_t position = TrackPosition(slot);
  if (position < 0 || !IsIdByte(c) || !IsIdByte(h) || !IsIdByte(r) || !IsIdByte(n)) {
    return nullptr;
  }
  return index_.Find(position, IdOf(c, h, r, n), met);
}

SectorHealth D88Image::Health(const IndexedRecord& record, Outcome& met) {
  SectorHealth health;
  health.status = record.status;
  health.deleted_mark = record.deleted_mark;
  // A comparison that met a failed read or ran out of memory proves nothing: it claims nothing,
  // and is made again next time.
  Outcome compared = Outcome::kWhole;
  const bool differ = index_.DifferingCopy(compared);
  health.differing_copy = differ && !Failed(compared);
  Note(met, compared);
  return health;
}

int D88Image::ReadSector(int slot, int c, int h, int r, int n, std::uint8_t* destination,
                         int maximum, SectorHealth* health, int* data_size, Outcome* outcome) {
  Outcome met = Outcome::kWhole;
  const int got = ReadSectorData(slot, c, h, r, n, destination, maximum, health, data_size, met);
  Answer(outcome, Ended(got == std::max(maximum, 0), met));
  return got;
}

int D88Image::ReadSectorData(int slot, int c, int h, int r, int n, std::uint8_t* destination,
                             int maximum, SectorHealth* health, int* data_size, Outcome& met) {
  if (health != nullptr) {
    *health = SectorHealth{};
  }
  if (data_size != nullptr) {
    *data_size = -1;
  }
  if (maximum <= 0) {
    return 0;
  }
  const IndexedRecord* record = Locate(slot, c, h, r, n, met);
  int got = 0;
  if (record != nullptr) {
    if (data_size != nullptr) {
      *data_size = record->data_size;
    }
    file_.Seek(record->data_position);
    const ReadResult read =
        file_.Read(destination, std::min(static_cast<int>(record->data_size), maximum));
    Note(met, read.outcome);
    got = static_cast<int>(read.bytes);
    if (health != nullptr && got > 0) {
      *health = Health(*record, met);
    }
  }
  index_.Settle();
  return got;
}

bool D88Image::FindSector(int slot, int c, int h, int r, int n, int* data_size,
                          SectorHealth* health, Outcome* outcome) {
  Outcome met = Outcome::kWhole;
  const IndexedRecord* record = Locate(slot, c, h, r, n, met);
  if (record != nullptr) {
    if (data_size != nullptr) {
      *data_size = record->data_size;
    }
    if (health != nullptr) {
      *health = Health(*record, met);
    }
  }
  index_.Settle();
  Answer(outcome, Ended(record != nullptr, met));
  return record != nullptr;
}

int D88Image::ReadSectors(int slot, int c, int h, int r, int n, std::uint8_t* destination,
                          int total, std::vector<SectorReport>* reports, Outcome* outcome) {
  Outcome met = Outcome::kWhole;
  const int done = ReadRun(slot, c, h, r, n, destination, total, reports, met);
  Answer(outcome, Ended(done == std::max(total, 0), met));
  return done;
}

int D88Image::ReadRun(int slot, int c, int h, int r, int n, std::uint8_t* destination, int total,
                      std::vector<SectorReport>* reports, Outcome& met) {
  if (reports != nullptr) {
    reports->clear();
  }
  if (n < 0 || n > kMaxSizeCode || total <= 0) {
    return 0;
  }
  const int sector_length = 128 << n;
  int done = 0;
  SectorHealth health;
  while (done < total) {
    const int piece = std::min(sector_length, total - done);
    int size = -1;
    const bool whole = ReadSectorData(slot, c, h, r, n, destination + done, piece,
                                      reports != nullptr ? &health : nullptr, &size, met) == piece;
    if (reports != nullptr && !Allocated(met, [reports, slot, c, h, r, n, size, whole, &health] {
          reports->push_back({slot, c, h, r, n, size >= 0, std::max(size, 0), whole, health});
        })) {
      return done;
    }
    if (!whole) {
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

// The records of the track's walk, the ones every look-up there can reach, and no other. The
// listing walks by itself, as far as its room goes: a listing of a few records costs no walk of
// 65,535, nor an index that the look-ups after it would have to make again.
int D88Image::ListSectorIds(int slot, std::uint8_t* destination, int capacity, Outcome* outcome) {
  Answer(outcome, Outcome::kWhole);
  const std::int64_t position = TrackPosition(slot);
  if (position < 0 || capacity < 4) {
    return 0;
  }
  file_.Seek(position);
  std::uint8_t copy[kRecordHeaderSize];
  int written = 0;
  // Only a header cut short ends the listing with an outcome other than whole: the end of the
  // file inside it, or a failed read.
  Outcome met = Outcome::kWhole;
  for (int i = 0; capacity - written >= 4; ++i) {
    const std::uint8_t* header = NextHeader(copy, met);
    if (header == nullptr) {
      break;
    }
    const int sector_count = Le16(header + kRecordCountOffset);
    if (EndsBefore(sector_count)) {
      break;
    }
    std::memcpy(destination + written, header + kRecordCOffset, 4);
    written += 4;
    if (EndsAfter(i, sector_count)) {
      break;
    }
    file_.Skip(Le16(header + kRecordDataSizeOffset));
  }
  Answer(outcome, met);
  return written;
}

}  // namespace d88
