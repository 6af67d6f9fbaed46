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
// does not hold in full ends it too. Any other count ends nothing, a count below its record's
// position included, so a walk may run on into the records of the tracks after it.
//
// Past position 65,534 no 16-bit count can end a walk, and the format's walk would go on through
// the rest of the file: the walk ends at its 65,535th record, so that a crafted file cannot cost
// a walk over the whole file per look-up.
constexpr int kMaxWalkRecords = 65535;

bool EndsBefore(int sector_count) {
  return sector_count == 0;
}

bool EndsAfter(int index, int sector_count) {
  return index == sector_count - 1 || index + 1 == kMaxWalkRecords;
}

// A record's place in `by_id`: its ID above the index of the record, which the walk's bound keeps
// below 65,535.
constexpr int kIdShift = 16;
constexpr int kIdBytes = 4;
constexpr std::uint64_t kIndexMask = 0xFFFF;

std::uint64_t IdKey(int c, int h, int r, int n) {
  return (static_cast<std::uint64_t>(c) | (static_cast<std::uint64_t>(h) << 8) |
          (static_cast<std::uint64_t>(r) << 16) | (static_cast<std::uint64_t>(n) << 24))
         << kIdShift;
}

bool IsIdByte(int value) {
  return value >= 0 && value <= 0xFF;
}

// Up to this many records a comparison sort is quicker than four counting passes.
constexpr std::size_t kSmallTrack = 256;

// Nothing is kept of a file once it is closed, its memory least of all.
template <typename T>
void Release(std::vector<T>& vector) {
  std::vector<T>().swap(vector);
}

// Every allocation of a look-up goes through here: false, with the look-up's outcome noted as
// memory run out, when memory runs out.
template <typename Allocation>
bool Allocated(Outcome& met, Allocation allocation) {
  try {
    allocation();
    return true;
  } catch (const std::bad_alloc&) {
    Note(met, Outcome::kOutOfMemory);
    return false;
  }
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
  ForgetTracks();
}

void D88Image::ForgetTracks() {
  for (TrackIndex& track : tracks_) {
    track.start = -1;
    Release(track.records);
    Release(track.by_id);
  }
  Release(sort_space_);
  Release(merge_space_);
  Release(first_data_);
  Release(copy_data_);
  stats_ = {};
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
  ++stats_.size_probes;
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
  ReaderStats stats = stats_;
  stats.index_bytes = ((sort_space_.capacity() + merge_space_.capacity()) * sizeof(std::uint64_t)) +
                      first_data_.capacity() + copy_data_.capacity();
  for (const TrackIndex& track : tracks_) {
    stats.index_bytes += (track.records.capacity() * sizeof(IndexedRecord)) +
                         (track.by_id.capacity() * sizeof(std::uint64_t));
  }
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

D88Image::TrackIndex& D88Image::Index(std::int64_t start, Outcome& met) {
  TrackIndex* oldest = tracks_.data();
  for (TrackIndex& track : tracks_) {
    if (track.start == start) {
      track.last_use = ++uses_;
      return track;
    }
    if (track.last_use < oldest->last_use) {
      oldest = &track;
    }
  }
  oldest->start = start;
  oldest->last_use = ++uses_;
  Outcome walked = Outcome::kWhole;
  Walk(*oldest, walked);
  oldest->whole = !Failed(walked);
  Note(met, walked);
  return *oldest;
}

// The walk that every look-up once made on its own, made once for all look-ups in the track.
void D88Image::Walk(TrackIndex& track, Outcome& met) {
  ++stats_.track_walks;
  track.records.clear();
  track.by_id.clear();
  // A track whose index memory cannot hold finds and lists nothing; as after a failed read, the
  // look-up keeps the index for no later one (Settle).
  if (!Allocated(met, [this, &track, &met] { WalkRecords(track, met); })) {
    track.records.clear();
    track.by_id.clear();
  }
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

void D88Image::AddRecord(TrackIndex& track, int index) {
  IndexedRecord& record = track.records.back();
  record.copies = Copies::kUnknown;
  track.by_id.push_back((static_cast<std::uint64_t>(record.id) << kIdShift) |
                        static_cast<std::uint64_t>(index));
}

// Walks that reach the same record at different positions go on alike from there, until a count
// or the bound ends one of them. So a walk that comes to a record that another kept walk holds
// takes that walk's records from there instead of reading them again, each still judged by its
// count at this walk's position, and reads on from the file only where the other walk ended by
// its position but this one does not. Tracks that run into one shared tail then read it once.
void D88Image::WalkRecords(TrackIndex& track, Outcome& met) {
  // The other kept walks, each with the first of its records not yet passed by this walk's
  // position: records of a walk lie at rising file positions.
  struct Other {
    const TrackIndex* walk;
    std::size_t at;
  };
  std::array<Other, kIndexedTracks> others{};
  std::size_t other_count = 0;
  for (const TrackIndex& other : tracks_) {
    if (&other != &track && other.start >= 0 && other.whole && !other.records.empty()) {
      others[other_count++] = {&other, 0};
    }
  }
  const auto header_of = [](const IndexedRecord& record) {
    return record.data_position - kRecordHeaderSize;
  };
  // The records taken from other walks, whose keys come from theirs, already in order; a walk
  // takes from each other walk once at most, its position having passed that walk's records.
  std::array<Taken, kIndexedTracks> taken{};
  std::size_t taken_count = 0;

  std::int64_t position = track.start;
  file_.Seek(position);
  std::uint8_t copy[kRecordHeaderSize];
  track.ended_by_position = false;
  for (int i = 0;;) {
    const Other* same = nullptr;
    for (std::size_t k = 0; k < other_count && same == nullptr; ++k) {
      Other& other = others[k];
      const std::vector<IndexedRecord>& records = other.walk->records;
      while (other.at < records.size() && header_of(records[other.at]) < position) {
        ++other.at;
      }
      if (other.at < records.size() && header_of(records[other.at]) == position) {
        same = &other;
      }
    }
    if (same != nullptr) {
      const std::vector<IndexedRecord>& records = same->walk->records;
      Taken& range = taken[taken_count++];
      range = {same->walk, same->at, same->at, 0};
      bool ended = false;
      while (range.to < records.size() && !ended) {
        ended = EndsAfter(i, records[range.to].count);
        ++range.to;
        ++i;
      }
      range.shift = i - static_cast<std::int64_t>(range.to);
      const std::size_t first = track.records.size();
      track.records.insert(track.records.end(), records.begin() + static_cast<long>(range.from),
                           records.begin() + static_cast<long>(range.to));
      for (std::size_t k = first; k < track.records.size(); ++k) {
        track.records[k].copies = Copies::kUnknown;
      }
      if (ended) {
        track.ended_by_position = true;
        break;
      }
      // What ended the other walk after its last record, a header cut short or a count of 0,
      // ends this one too; a count or the bound, at the other walk's position, does not.
      if (!same->walk->ended_by_position) {
        break;
      }
      const IndexedRecord& last = records.back();
      position = last.data_position + last.data_size;
      file_.Seek(position);
      continue;
    }

    const std::uint8_t* header = NextHeader(copy, met);
    if (header == nullptr) {
      break;
    }
    ++stats_.records_walked;
    const int sector_count = Le16(header + kRecordCountOffset);
    if (EndsBefore(sector_count)) {
      break;
    }
    position += kRecordHeaderSize;
    // Filled in place: a record put together on the stack and then copied whole made the walk
    // wait on the copy, as long again as the rest of it.
    IndexedRecord& record = track.records.emplace_back();
    record.data_position = position;
    record.id = Le32(header);
    record.data_size = Le16(header + kRecordDataSizeOffset);
    record.count = static_cast<std::uint16_t>(sector_count);
    record.status = header[kRecordStatusOffset];
    record.deleted_mark = header[kRecordDeletedMarkOffset];
    AddRecord(track, i);
    if (EndsAfter(i, sector_count)) {
      track.ended_by_position = true;
      break;
    }
    position += record.data_size;
    file_.Skip(record.data_size);
    ++i;
  }
  SortById(track);
  for (std::size_t k = 0; k < taken_count; ++k) {
    MergeTaken(track, taken[k]);
  }
}

// The keys of the records taken from another walk are that walk's keys for them, in the same
// order, each record's index moved to its place in this walk; merged with this walk's own keys.
void D88Image::MergeTaken(TrackIndex& track, const Taken& range) {
  sort_space_.clear();
  for (const std::uint64_t key : range.walk->by_id) {
    const std::size_t index = key & kIndexMask;
    if (index >= range.from && index < range.to) {
      sort_space_.push_back(
          (key & ~kIndexMask) |
          static_cast<std::uint64_t>(static_cast<std::int64_t>(index) + range.shift));
    }
  }
  merge_space_.resize(track.by_id.size() + sort_space_.size());
  std::merge(track.by_id.begin(), track.by_id.end(), sort_space_.begin(), sort_space_.end(),
             merge_space_.begin());
  track.by_id.swap(merge_space_);
}

// Each key ends in its record's index, so no two are equal and the order of one ID's records
// is file order. A large track is sorted by four counting passes over the ID's bytes, lowest
// first: a cost that grows with the records alone, whatever IDs a file chooses.
void D88Image::SortById(TrackIndex& track) {
  std::vector<std::uint64_t>& keys = track.by_id;
  if (keys.size() <= kSmallTrack) {
    std::sort(keys.begin(), keys.end());
    return;
  }
  sort_space_.resize(keys.size());
  // Every digit's counts in one pass over the keys.
  std::array<std::array<std::size_t, 256>, kIdBytes> starts{};
  for (const std::uint64_t key : keys) {
    for (int digit = 0; digit < kIdBytes; ++digit) {
      ++starts[digit][(key >> (kIdShift + 8 * digit)) & 0xFF];
    }
  }
  for (int digit = 0; digit < kIdBytes; ++digit) {
    const int shift = kIdShift + 8 * digit;
    std::array<std::size_t, 256>& digit_starts = starts[digit];
    // A digit that every key shares leaves their order as it is.
    if (digit_starts[(keys.front() >> shift) & 0xFF] == keys.size()) {
      continue;
    }
    std::size_t next = 0;
    for (std::size_t& start : digit_starts) {
      const std::size_t count = start;
      start = next;
      next += count;
    }
    for (const std::uint64_t key : keys) {
      sort_space_[digit_starts[(key >> shift) & 0xFF]++] = key;
    }
    keys.swap(sort_space_);
  }
}

std::int64_t D88Image::Find(const TrackIndex& track, int c, int h, int r, int n) {
  if (!IsIdByte(c) || !IsIdByte(h) || !IsIdByte(r) || !IsIdByte(n)) {
    return -1;
  }
  const std::uint64_t key = IdKey(c, h, r, n);
  const auto found = std::lower_bound(track.by_id.begin(), track.by_id.end(), key);
  if (found == track.by_id.end() || (*found >> kIdShift) != (key >> kIdShift)) {
    return -1;
  }
  return found - track.by_id.begin();
}

void D88Image::Settle(TrackIndex& track) {
  if (!track.whole) {
    track.start = -1;
  }
}

std::int64_t D88Image::Locate(int slot, int c, int h, int r, int n, TrackIndex*& track,
                              Outcome& met) {
  const std::int64_t position = TrackPosition(slot);
  if (position < 0) {
    return -1;
  }
  track = &Index(position, met);
  return Find(*track, c, h, r, n);
}

// Compares the data of the first record of an ID with that of each later one, as far as the
// file holds them, until one differs. A sector with no copy reads nothing more.
bool D88Image::CopiesDiffer(const TrackIndex& track, std::int64_t found, Outcome& met) {
  ++stats_.copy_checks;
  const std::uint64_t id = track.by_id[found] >> kIdShift;
  const auto is_copy = [&track, id](std::size_t at) {
    return at < track.by_id.size() && (track.by_id[at] >> kIdShift) == id;
  };
  std::size_t at = static_cast<std::size_t>(found) + 1;
  if (!is_copy(at)) {
    return false;
  }
  const IndexedRecord& first = track.records[track.by_id[found] & kIndexMask];
  if (!Allocated(met, [this, &first] { first_data_.resize(first.data_size); })) {
    return false;
  }
  file_.Seek(first.data_position);
  const ReadResult first_read = file_.Read(first_data_.data(), first.data_size);
  Note(met, first_read.outcome);
  const std::int64_t first_got = first_read.bytes;
  for (; is_copy(at); ++at) {
    const IndexedRecord& copy = track.records[track.by_id[at] & kIndexMask];
    if (!Allocated(met, [this, &copy] { copy_data_.resize(copy.data_size); })) {
      return false;
    }
    file_.Seek(copy.data_position);
    const ReadResult copy_read = file_.Read(copy_data_.data(), copy.data_size);
    Note(met, copy_read.outcome);
    const std::int64_t got = copy_read.bytes;
    if (got != first_got || (got > 0 && std::memcmp(first_data_.data(), copy_data_.data(),
                                                    static_cast<std::size_t>(got)) != 0)) {
      return true;
    }
  }
  return false;
}

SectorHealth D88Image::Health(TrackIndex& track, std::int64_t found, Outcome& met) {
  IndexedRecord& record = track.records[track.by_id[found] & kIndexMask];
  SectorHealth health;
  health.status = record.status;
  health.deleted_mark = record.deleted_mark;
  if (record.copies == Copies::kUnknown) {
    Outcome compared = Outcome::kWhole;
    const bool differ = CopiesDiffer(track, found, compared);
    // A comparison that met a failed read or ran out of memory proves nothing: it claims
    // nothing, and is made again next time.
    if (!Failed(compared)) {
      health.differing_copy = differ;
      record.copies = differ ? Copies::kDiffer : Copies::kSame;
    }
    Note(met, compared);
  } else {
    health.differing_copy = record.copies == Copies::kDiffer;
  }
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
  TrackIndex* track = nullptr;
  const std::int64_t found = Locate(slot, c, h, r, n, track, met);
  int got = 0;
  if (found >= 0) {
    const IndexedRecord& record = track->records[track->by_id[found] & kIndexMask];
    if (data_size != nullptr) {
      *data_size = record.data_size;
    }
    file_.Seek(record.data_position);
    const ReadResult read =
        file_.Read(destination, std::min(static_cast<int>(record.data_size), maximum));
    Note(met, read.outcome);
    got = static_cast<int>(read.bytes);
    if (health != nullptr && got > 0) {
      *health = Health(*track, found, met);
    }
  }
  if (track != nullptr) {
    Settle(*track);
  }
  return got;
}

bool D88Image::FindSector(int slot, int c, int h, int r, int n, int* data_size,
                          SectorHealth* health, Outcome* outcome) {
  Outcome met = Outcome::kWhole;
  TrackIndex* track = nullptr;
  const std::int64_t found = Locate(slot, c, h, r, n, track, met);
  if (found >= 0) {
    if (data_size != nullptr) {
      *data_size = track->records[track->by_id[found] & kIndexMask].data_size;
    }
    if (health != nullptr) {
      *health = Health(*track, found, met);
    }
  }
  if (track != nullptr) {
    Settle(*track);
  }
  Answer(outcome, Ended(found >= 0, met));
  return found >= 0;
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
