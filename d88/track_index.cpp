// TrackIndex: the chains of records that walks take, and the look-ups along them.
#include "d88/track_index.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "d88/d88_image.h"

namespace d88 {

namespace {

// A key holds its value above a record's place in its chain, which the chain's size keeps below
// 2^32.
constexpr int kPlaceBits = 32;
constexpr std::uint64_t kPlaceMask = 0xFFFFFFFF;
// Places that end walks are kept as the place of the walk's start, which may lie up to 65,534
// places before the chain's first: raised by this much, they stay positive.
constexpr std::int64_t kEndBias = TrackIndex::kMaxWalkRecords;
constexpr int kDigits = 4;
// Up to this many keys a comparison sort is quicker than four counting passes.
constexpr std::size_t kSmallBatch = 256;
constexpr std::uint16_t kMostSteps = std::numeric_limits<std::uint16_t>::max();

std::uint64_t Key(std::int64_t value, std::uint32_t place) {
  return (static_cast<std::uint64_t>(value) << kPlaceBits) | place;
}

std::uint16_t Steps(std::int64_t steps) {
  return static_cast<std::uint16_t>(std::min<std::int64_t>(steps, kMostSteps));
}

std::int64_t HeaderOf(const IndexedRecord& record) {
  return record.data_position - kRecordHeaderSize;
}

template <typename T>
void Free(std::vector<T>& vector) {
  std::vector<T>().swap(vector);
}

// The first record of a chain whose header is not before `position`; the ends are looked at
// first, as most chains lie wholly before or after it.
std::vector<IndexedRecord>::const_iterator FirstFrom(const std::vector<IndexedRecord>& records,
                                                     std::int64_t position) {
  if (records.empty() || HeaderOf(records.back()) < position) {
    return records.end();
  }
  if (HeaderOf(records.front()) >= position) {
    return records.begin();
  }
  return std::lower_bound(
      records.begin(), records.end(), position,
      [](const IndexedRecord& record, std::int64_t at) { return HeaderOf(record) < at; });
}

// Keys added together come in place order, so ordering them by value alone, stably, orders them
// in full. A large batch is sorted by four counting passes over the value's bytes, lowest first:
// a cost that grows with the keys alone, whatever values a file chooses.
void SortBatch(std::vector<std::uint64_t>& keys, std::vector<std::uint64_t>& scratch) {
  // The places that end walks mostly come in order already: every count the same.
  if (std::is_sorted(keys.begin(), keys.end())) {
    return;
  }
  if (keys.size() <= kSmallBatch) {
    std::sort(keys.begin(), keys.end());
    return;
  }
  scratch.resize(keys.size());
  std::array<std::array<std::size_t, 256>, kDigits> starts{};
  for (const std::uint64_t key : keys) {
    for (int digit = 0; digit < kDigits; ++digit) {
      ++starts[digit][(key >> (kPlaceBits + 8 * digit)) & 0xFF];
    }
  }
  for (int digit = 0; digit < kDigits; ++digit) {
    const int shift = kPlaceBits + 8 * digit;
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
      scratch[digit_starts[(key >> shift) & 0xFF]++] = key;
    }
    keys.swap(scratch);
  }
}

}  // namespace

void TrackIndex::SortedRuns::Add(std::vector<std::uint64_t>& keys,
                                 std::vector<std::uint64_t>& scratch) {
  if (keys.empty()) {
    return;
  }
  SortBatch(keys, scratch);
  // Room first, so that memory running out leaves the runs as they were.
  starts_.reserve(starts_.size() + 1);
  // Room grows by half again at least, so that a chain read on by small steps is not copied
  // whole at each.
  if (keys_.capacity() < keys_.size() + keys.size()) {
    keys_.reserve(std::max(keys_.size() + keys.size(), keys_.capacity() + keys_.capacity() / 2));
  }
  starts_.push_back(keys_.size());
  keys_.insert(keys_.end(), keys.begin(), keys.end());
  while (starts_.size() >= 2) {
    const std::size_t last = starts_.back();
    const std::size_t before = starts_[starts_.size() - 2];
    if (last - before >= 2 * (keys_.size() - last)) {
      break;
    }
    const auto from = keys_.begin() + static_cast<std::ptrdiff_t>(before);
    const auto middle = keys_.begin() + static_cast<std::ptrdiff_t>(last);
    scratch.resize(keys_.size() - before);
    std::merge(from, middle, middle, keys_.end(), scratch.begin());
    std::copy(scratch.begin(), scratch.end(), from);
    starts_.pop_back();
  }
}

std::uint64_t TrackIndex::SortedRuns::First(std::uint64_t low, std::uint64_t high,
                                            std::uint64_t* second) const {
  std::uint64_t first = high;
  std::uint64_t next = high;
  for (std::size_t run = 0; run < starts_.size(); ++run) {
    const auto begin = keys_.begin() + static_cast<std::ptrdiff_t>(starts_[run]);
    const auto end = run + 1 < starts_.size()
                         ? keys_.begin() + static_cast<std::ptrdiff_t>(starts_[run + 1])
                         : keys_.end();
    const auto found = std::lower_bound(begin, end, low);
    if (found == end) {
      continue;
    }
    const std::uint64_t after = found + 1 != end ? *(found + 1) : high;
    if (*found < first) {
      next = std::min(first, after);
      first = *found;
    } else {
      next = std::min(next, *found);
    }
  }
  if (second != nullptr) {
    *second = std::min(next, high);
  }
  return first;
}

void TrackIndex::SortedRuns::Clear() {
  Free(keys_);
  Free(starts_);
}

void TrackIndex::SortedRuns::Empty() {
  keys_.clear();
  starts_.clear();
}

std::size_t TrackIndex::SortedRuns::Bytes() const {
  return keys_.capacity() * sizeof(std::uint64_t) + starts_.capacity() * sizeof(std::size_t);
}

void TrackIndex::Clear() {
  Free(chains_);
  Free(pieces_);
  Free(same_copies_);
  Free(cursors_);
  Free(keys_);
  Free(scratch_);
  Free(first_data_);
  Free(copy_data_);
  Free(aside_);
  Free(aside_slots_);
  next_aside_ = 0;
  walk_valid_ = false;
  found_ = false;
  failed_ = false;
  stats_ = {};
}

IndexStats TrackIndex::Stats() const {
  IndexStats stats = stats_;
  stats.bytes = (keys_.capacity() + scratch_.capacity()) * sizeof(std::uint64_t) +
                pieces_.capacity() * sizeof(Piece) + chains_.capacity() * sizeof(Chain) +
                same_copies_.capacity() * sizeof(SameCopy) + cursors_.capacity() * sizeof(Cursor) +
                first_data_.capacity() + copy_data_.capacity() + aside_.capacity() +
                aside_slots_.capacity() * sizeof(Aside);
  for (const Chain& chain : chains_) {
    stats.bytes += chain.records.capacity() * sizeof(IndexedRecord) + chain.by_id.Bytes() +
                   chain.by_end.Bytes();
  }
  return stats;
}

void TrackIndex::Release(int c) {
  Chain& chain = chains_[static_cast<std::size_t>(c)];
  chain.live = false;
  // The room of a short chain is kept for the next: most tracks are short, and the room of a
  // long one goes back at once.
  if (chain.records.capacity() > kShortChain) {
    Free(chain.records);
    chain.by_id.Clear();
    chain.by_end.Clear();
  } else {
    chain.records.clear();
    chain.by_id.Empty();
    chain.by_end.Empty();
  }
  chain.next = Next::kUnread;
  for (Chain& other : chains_) {
    if (other.live && other.next == Next::kLinked && other.link == c) {
      other.next = Next::kUnread;
    }
  }
  walk_valid_ = false;
}

int TrackIndex::Oldest() const {
  int oldest = -1;
  for (std::size_t c = 0; c < chains_.size(); ++c) {
    const Chain& chain = chains_[c];
    // A chain the walk being laid out has used was used after it began.
    const bool in_walk = chain.last_use > walk_began_;
    if (chain.live && !in_walk && static_cast<int>(c) != extending_ &&
        (oldest < 0 || chain.last_use < chains_[static_cast<std::size_t>(oldest)].last_use)) {
      oldest = static_cast<int>(c);
    }
  }
  return oldest;
}

void TrackIndex::MakeRoom() {
  for (;;) {
    std::size_t held = 0;
    std::size_t live = 0;
    for (const Chain& chain : chains_) {
      held += chain.records.size();
      live += chain.live ? 1 : 0;
    }
    if (held <= kKeptRecords && live <= kChains) {
      return;
    }
    const int oldest = Oldest();
    if (oldest < 0) {
      return;
    }
    Release(oldest);
  }
}

int TrackIndex::NewChain(std::int64_t start, Outcome& met) {
  std::size_t free = chains_.size();
  for (std::size_t c = 0; c < chains_.size() && free == chains_.size(); ++c) {
    if (!chains_[c].live) {
      free = c;
    }
  }
  if (free == chains_.size()) {
    try {
      chains_.emplace_back();
    } catch (const std::bad_alloc&) {
      Note(met, Outcome::kOutOfMemory);
      return -1;
    }
  }
  Chain& chain = chains_[free];
  chain.live = true;
  chain.next = Next::kUnread;
  chain.failure = Outcome::kWhole;
  chain.start = start;
  chain.last_use = ++uses_;
  return static_cast<int>(free);
}

bool TrackIndex::Locate(std::int64_t position, int& chain, std::uint32_t& place) const {
  for (std::size_t c = 0; c < chains_.size(); ++c) {
    const std::vector<IndexedRecord>& records = chains_[c].records;
    if (!chains_[c].live || records.empty()) {
      continue;
    }
    const auto found = FirstFrom(records, position);
    if (found != records.end() && HeaderOf(*found) == position) {
      chain = static_cast<int>(c);
      place = static_cast<std::uint32_t>(found - records.begin());
      return true;
    }
  }
  return false;
}

void TrackIndex::IndexNew(Chain& chain, std::size_t from) {
  keys_.clear();
  for (std::size_t place = from; place < chain.records.size(); ++place) {
    keys_.push_back(Key(chain.records[place].id, static_cast<std::uint32_t>(place)));
  }
  chain.by_id.Add(keys_, scratch_);
  keys_.clear();
  for (std::size_t place = from; place < chain.records.size(); ++place) {
    const std::int64_t ends = static_cast<std::int64_t>(place) - chain.records[place].count + 1;
    keys_.push_back(Key(ends + kEndBias, static_cast<std::uint32_t>(place)));
  }
  chain.by_end.Add(keys_, scratch_);
}

bool TrackIndex::MeetsChain(int c, std::int64_t position, std::int64_t& next) {
  next = std::numeric_limits<std::int64_t>::max();
  for (std::size_t k = 0; k < cursors_.size();) {
    Cursor& cursor = cursors_[k];
    const std::vector<IndexedRecord>& records =
        chains_[static_cast<std::size_t>(cursor.chain)].records;
    while (cursor.at < records.size() && HeaderOf(records[cursor.at]) < position) {
      ++cursor.at;
    }
    if (cursor.at == records.size()) {
      // Passed: the chain is met no more.
      cursor = cursors_.back();
      cursors_.pop_back();
      continue;
    }
    if (HeaderOf(records[cursor.at]) == position) {
      Chain& chain = chains_[static_cast<std::size_t>(c)];
      chain.next = Next::kLinked;
      chain.link = cursor.chain;
      chain.link_place = static_cast<std::uint32_t>(cursor.at);
      return true;
    }
    next = std::min(next, HeaderOf(records[cursor.at]));
    ++k;
  }
  return false;
}

// The format's walk, as far as this walk needs it: a header the file does not hold in full or a
// count of 0 ends every walk that gets there; a record at the place its count names for this
// walk, or its 65,535th, ends this walk only, and the chain may be read on by another.
void TrackIndex::Extend(int c, std::int64_t v, Outcome& met) {
  extending_ = c;
  walk_end_ = -1;
  Chain& chain = chains_[static_cast<std::size_t>(c)];
  std::int64_t position = chain.start;
  if (!chain.records.empty()) {
    const IndexedRecord& last = chain.records.back();
    position = last.data_position + last.data_size;
  }
  const std::size_t first_new = chain.records.size();
  bool full = false;
  file_.Seek(position);
  std::uint8_t copy[kRecordHeaderSize];
  try {
    // The first record of each other chain not before `position`: records of a chain lie at
    // rising positions, and so do the ones read here.
    cursors_.clear();
    for (std::size_t d = 0; d < chains_.size(); ++d) {
      const std::vector<IndexedRecord>& records = chains_[d].records;
      const auto first = FirstFrom(records, position);
      if (static_cast<int>(d) != c && chains_[d].live && first != records.end()) {
        cursors_.push_back(
            {static_cast<int>(d), static_cast<std::size_t>(first - records.begin())});
      }
    }
    std::int64_t next_meeting = position;
    for (;;) {
      if (chain.records.size() >= kChainRecords) {
        full = true;
        break;
      }
      if (position >= next_meeting && MeetsChain(c, position, next_meeting)) {
        break;
      }
      const std::uint8_t* header = file_.Take(kRecordHeaderSize);
      if (header == nullptr) {
        const ReadResult got = file_.Read(copy, kRecordHeaderSize);
        if (got.bytes < kRecordHeaderSize) {
          Note(met, got.outcome);
          chain.next = Failed(got.outcome) ? Next::kFailed : Next::kEnded;
          chain.failure = got.outcome;
          failed_ = failed_ || Failed(got.outcome);
          break;
        }
        header = copy;
      }
      ++stats_.records_read;
      const int count = Le16(header + kRecordCountOffset);
      if (count == 0) {
        chain.next = Next::kEnded;
        break;
      }
      const std::int64_t place = static_cast<std::int64_t>(chain.records.size());
      // Filled in place: a record put together on the stack and then copied whole made the walk
      // wait on the copy, as long again as the rest of it.
      IndexedRecord& record = chain.records.emplace_back();
      record.data_position = position + kRecordHeaderSize;
      record.id = Le32(header);
      record.data_size = Le16(header + kRecordDataSizeOffset);
      record.count = static_cast<std::uint16_t>(count);
      record.status = header[kRecordStatusOffset];
      record.deleted_mark = header[kRecordDeletedMarkOffset];
      position = record.data_position + record.data_size;
      file_.Skip(record.data_size);
      if (place - count + 1 == v || place - v == kMaxWalkRecords - 1) {
        walk_end_ = place;
        break;
      }
    }
    IndexNew(chain, first_new);
  } catch (const std::bad_alloc&) {
    // What memory cannot hold is found by no look-up: the chain goes, and the walk with it.
    Note(met, Outcome::kOutOfMemory);
    extending_ = -1;
    Release(c);
    out_of_memory_ = true;
    return;
  }
  if (full) {
    const int next = NewChain(position, met);
    if (next < 0) {
      extending_ = -1;
      out_of_memory_ = true;
      return;
    }
    Chain& linking = chains_[static_cast<std::size_t>(c)];
    linking.next = Next::kLinked;
    linking.link = next;
    linking.link_place = 0;
  }
  extending_ = -1;
}

void TrackIndex::Resolve(std::int64_t start, Outcome& met) {
  if (walk_valid_ && walk_start_ == start) {
    return;
  }
  pieces_.clear();
  walk_valid_ = false;
  out_of_memory_ = false;
  walk_began_ = uses_;
  int c = -1;
  std::uint32_t place = 0;
  if (!Locate(start, c, place)) {
    c = NewChain(start, met);
    if (c < 0) {
      return;
    }
  }
  bool read = false;
  std::int64_t walk_index = 0;
  for (;;) {
    Chain& chain = chains_[static_cast<std::size_t>(c)];
    chain.last_use = ++uses_;
    // The chain's place where this walk would start, were it all in this chain.
    const std::int64_t v = static_cast<std::int64_t>(place) - walk_index;
    const std::uint32_t held = static_cast<std::uint32_t>(chain.records.size());
    if (place < held) {
      const std::uint64_t ends = Key(v + kEndBias, 0);
      const std::uint64_t none = ends + kPlaceMask + 1;
      const std::uint64_t end = chain.by_end.First(ends | place, none);
      std::int64_t last = v + kMaxWalkRecords - 1;
      if (end != none) {
        last = std::min<std::int64_t>(last, static_cast<std::int64_t>(end & kPlaceMask));
      }
      if (last < held) {
        if (!Allocated(met, [this, c, place, last, walk_index] {
              pieces_.push_back({c, place, static_cast<std::uint32_t>(last), walk_index});
            })) {
          pieces_.clear();
          return;
        }
        break;
      }
    }
    if (chain.next == Next::kUnread) {
      if (!read) {
        read = true;
        ++stats_.walks;
      }
      Extend(c, v, met);
      if (out_of_memory_) {
        pieces_.clear();
        MakeRoom();
        return;
      }
      // The first record that ends the walk is one just read, when any is: the ones before
      // ended nothing.
      if (walk_end_ >= 0) {
        if (!Allocated(met, [this, c, place, walk_index] {
              pieces_.push_back({c, place, static_cast<std::uint32_t>(walk_end_), walk_index});
            })) {
          pieces_.clear();
          return;
        }
        break;
      }
      continue;
    }
    if (place < held) {
      if (!Allocated(met, [this, c, place, held, walk_index] {
            pieces_.push_back({c, place, held - 1, walk_index});
          })) {
        pieces_.clear();
        return;
      }
      walk_index += held - place;
    }
    if (chain.next != Next::kLinked) {
      if (chain.next == Next::kFailed) {
        Note(met, chain.failure);
      }
      break;
    }
    place = chain.link_place;
    c = chain.link;
  }
  // Only now is it known which chains the walk runs through, which stay.
  MakeRoom();
  walk_valid_ = true;
  walk_start_ = start;
}

bool TrackIndex::FindIn(std::uint32_t id, std::size_t piece, std::int64_t at,
                        std::size_t& found_piece, std::uint32_t& found_place, bool* alone) const {
  for (; piece < pieces_.size(); ++piece) {
    const Piece& stretch = pieces_[piece];
    const std::int64_t last = stretch.walk_index + (stretch.to - stretch.from);
    if (at > last) {
      continue;
    }
    const std::uint32_t from = static_cast<std::uint32_t>(
        stretch.from + std::max<std::int64_t>(0, at - stretch.walk_index));
    const std::uint64_t high = Key(id, stretch.to) + 1;
    std::uint64_t second = high;
    const std::uint64_t key = chains_[static_cast<std::size_t>(stretch.chain)].by_id.First(
        Key(id, from), high, alone != nullptr ? &second : nullptr);
    if (key != high) {
      found_piece = piece;
      found_place = static_cast<std::uint32_t>(key & kPlaceMask);
      if (alone != nullptr) {
        *alone = second == high && piece + 1 == pieces_.size();
      }
      return true;
    }
  }
  return false;
}

const IndexedRecord* TrackIndex::Find(std::int64_t start, std::uint32_t id, Outcome& met) {
  found_ = false;
  Resolve(start, met);
  if (!FindIn(id, 0, 0, found_piece_, found_place_, &found_alone_)) {
    return nullptr;
  }
  found_ = true;
  return &RecordAt(found_piece_, found_place_);
}

bool TrackIndex::ReadData(const IndexedRecord& record, std::vector<std::uint8_t>& data,
                          std::int64_t& got, Outcome& met) {
  if (!Allocated(met, [&data, &record] { data.resize(record.data_size); })) {
    return false;
  }
  file_.Seek(record.data_position);
  const ReadResult read = file_.Read(data.data(), record.data_size);
  Note(met, read.outcome);
  got = read.bytes;
  return !Failed(read.outcome);
}

// A copy lies further on than the record it is compared with, mostly in the tracks of later
// images, where the copies of the other sectors of its track lie too, which the look-ups after
// it compare. So the reader's buffer, which the record's look-up and the next one's read from,
// stays there, and the bytes around each copy are kept aside, for the next copies compared.
bool TrackIndex::CopyData(const IndexedRecord& record, const std::uint8_t*& data, std::int64_t& got,
                          Outcome& met) {
  // No data is no read, as the reader would make none.
  if (record.data_size == 0) {
    data = nullptr;
    got = 0;
    return true;
  }
  if (record.data_size > kAsideBytes) {
    if (!ReadData(record, copy_data_, got, met)) {
      return false;
    }
    data = copy_data_.data();
    return true;
  }
  std::size_t slot = kAsideSlots;
  for (std::size_t s = 0; s < aside_slots_.size() && slot == kAsideSlots; ++s) {
    const Aside& aside = aside_slots_[s];
    const std::int64_t from = record.data_position - aside.start;
    if (from >= 0 &&
        (from + record.data_size <= aside.length || (aside.ends_file && from <= aside.length))) {
      slot = s;
    }
  }
  if (slot == kAsideSlots) {
    if (!Allocated(met, [this] {
          aside_.resize(kAsideSlots * kAsideBytes);
          aside_slots_.resize(kAsideSlots);
        })) {
      return false;
    }
    slot = next_aside_;
    next_aside_ = (next_aside_ + 1) % kAsideSlots;
    Aside& aside = aside_slots_[slot];
    aside.length = 0;
    file_.Seek(record.data_position);
    const ReadResult read =
        file_.Read(aside_.data() + (slot * kAsideBytes), static_cast<std::int64_t>(kAsideBytes));
    if (Failed(read.outcome)) {
      Note(met, read.outcome);
      return false;
    }
    aside.start = record.data_position;
    aside.length = read.bytes;
    aside.ends_file = read.outcome == Outcome::kEnd;
  }
  const Aside& aside = aside_slots_[slot];
  const std::int64_t at = record.data_position - aside.start;
  data = aside_.data() + (slot * kAsideBytes) + at;
  got = std::min<std::int64_t>(record.data_size, aside.length - at);
  return true;
}

// The copies of a record lie on its chain, which is the same whatever walk reaches it: what one
// comparison learns holds for every walk, as far as each goes. And a copy with the same data
// knows as much of the copies after it as the record does, so a look-up compares a record with
// its next copy and takes on what that copy knows; the copies it found the same learn what it
// learnt, so that the look-ups of a run of copies compare each once.
bool TrackIndex::DifferingCopy(Outcome& met) {
  if (!found_) {
    return false;
  }
  IndexedRecord& first = RecordAt(found_piece_, found_place_);
  const std::int64_t from = WalkIndex(found_piece_, found_place_);
  const Piece& end = pieces_.back();
  const std::int64_t room = end.walk_index + (end.to - end.from) - from;
  const auto differs = [&first, room] {
    return first.differ_steps != 0 && first.differ_steps <= room;
  };
  if (differs() || first.same_steps >= room) {
    return differs();
  }
  // No later record of the walk has the ID: nothing to compare.
  if (found_alone_) {
    first.same_steps = Steps(room);
    return false;
  }
  same_copies_.clear();
  std::int64_t first_got = -1;
  while (!differs() && first.same_steps < room) {
    std::size_t piece = 0;
    std::uint32_t place = 0;
    if (!FindIn(first.id, found_piece_, from + first.same_steps + 1, piece, place)) {
      first.same_steps = Steps(room);
      break;
    }
    const IndexedRecord& copy = RecordAt(piece, place);
    const std::int64_t steps = WalkIndex(piece, place) - from;
    ++stats_.copy_checks;
    std::int64_t got = 0;
    const std::uint8_t* copy_data = nullptr;
    if ((first_got < 0 && !ReadData(first, first_data_, first_got, met)) ||
        !CopyData(copy, copy_data, got, met)) {
      break;
    }
    if (got != first_got || (got > 0 && std::memcmp(first_data_.data(), copy_data,
                                                    static_cast<std::size_t>(got)) != 0)) {
      first.differ_steps = Steps(steps);
      first.same_steps = Steps(steps - 1);
      break;
    }
    // Only a help to later look-ups: memory that cannot hold it loses nothing else.
    Allocated(met, [this, piece, place, steps] { same_copies_.push_back({piece, place, steps}); });
    first.same_steps = Steps(steps + copy.same_steps);
    if (copy.differ_steps != 0) {
      first.differ_steps = Steps(steps + copy.differ_steps);
    }
  }
  for (const SameCopy& same : same_copies_) {
    IndexedRecord& copy = RecordAt(same.piece, same.place);
    copy.same_steps = std::max(copy.same_steps, Steps(first.same_steps - same.steps));
    // A difference past the most steps is not known to be there, only that none is before.
    if (copy.differ_steps == 0 && first.differ_steps != 0 && first.differ_steps < kMostSteps) {
      copy.differ_steps = Steps(first.differ_steps - same.steps);
    }
  }
  return differs();
}

void TrackIndex::Settle() {
  if (!failed_) {
    return;
  }
  failed_ = false;
  for (Chain& chain : chains_) {
    if (chain.live && chain.next == Next::kFailed) {
      chain.next = Next::kUnread;
      walk_valid_ = false;
    }
  }
}

}  // namespace d88
