// The records of a track's walk, found by ID: what every sector look-up asks of a track, answered
// without walking it again.
//
// Every record has one successor, 16 + its data size bytes on, so walks that come to the same
// record go on together from there: a walk is a stretch of a chain of records. The index keeps a
// few chains, each walked once, and answers a walk from any record of them by look-ups along the
// chain instead of a step per record:
//   - the record at chain place m with count c ends the walks that reach it as their record
//     c - 1, those that start, in the chain's terms, at place m - c + 1: the walk from place v
//     ends at the first record on from it keyed v, or at its 65,535th record;
//   - the first record of an ID in a walk is the first place of that ID on from its start.
// A chain that runs into another links to it, and a walk goes on in the other chain; a walk that
// comes to the end of what its chain has read reads on from there, as far as the walk goes.
//
// The index prints nothing, and reads only through the FileReader it is given.
#ifndef D88CUT_D88_TRACK_INDEX_H_
#define D88CUT_D88_TRACK_INDEX_H_

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "d88/file_reader.h"
#include "d88/outcome.h"

namespace d88 {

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

// What the index knows of one record, as its header says.
struct IndexedRecord {
  std::int64_t data_position = 0;
  std::uint32_t id = 0;  // C, H, R, N from the low byte up
  std::uint16_t data_size = 0;
  std::uint16_t count = 0;  // the record's sector count
  std::uint8_t status = 0;
  std::uint8_t deleted_mark = 0;
  // What the comparison of copies has learnt, in records along the chain from this one: every
  // later record with this ID within `same_steps` has this record's data, and the one at
  // `differ_steps` has other data (0: none known).
  std::uint16_t same_steps = 0;
  std::uint16_t differ_steps = 0;
};

// What the index has cost since it was last cleared.
struct IndexStats {
  std::int64_t walks = 0;         // look-ups that read records from the file
  std::int64_t records_read = 0;  // record headers those reads took
  std::int64_t copy_checks = 0;   // records whose data were compared with a copy's
  std::size_t bytes = 0;          // memory the index holds now
};

class TrackIndex {
 public:
  // Past its 65,535th record no 16-bit count can end a walk, and the format's walk would go on
  // through the rest of the file: the walk ends there, so that a crafted file cannot cost a walk
  // over the whole file per look-up.
  static constexpr int kMaxWalkRecords = 65535;
  // Records a chain holds at most before a chain linked to it takes over, and records all the
  // chains hold before the one used longest ago is let go; a walk may take more, for a while.
  static constexpr std::size_t kChainRecords = 32768;
  static constexpr std::size_t kKeptRecords = 2 * kChainRecords;
  // Chains kept at most, unless a walk runs through more.
  static constexpr std::size_t kChains = 16;
  // Records of a chain whose memory a chain let go keeps for the next.
  static constexpr std::size_t kShortChain = 256;

  explicit TrackIndex(FileReader& file) : file_(file) {}

  // The first record with `id` in the walk from the record header at `start`, or null. What the
  // reads and the memory met goes into `met`. The record stays valid until the next call.
  const IndexedRecord* Find(std::int64_t start, std::uint32_t id, Outcome& met);
  // Whether a later record of the walk that Find last searched has the ID and other data of the
  // one it found, as far as the file holds them. A comparison cut short by a failed read or by
  // memory claims nothing (false, the failure in `met`) and is made again next time.
  bool DifferingCopy(Outcome& met);
  // After a look-up: what a failed read or memory cut short is read again by the next.
  void Settle();
  // Forgets everything, its memory included.
  void Clear();
  IndexStats Stats() const;

 private:
  // Keys kept in a few sorted runs, each sorted when it is added and merged with the runs
  // before it while they are not at least twice as long: a chain that grows by small steps
  // keeps a few runs, not one per step.
  class SortedRuns {
   public:
    // Adds keys that `scratch` may hold meanwhile: sorts them, then merges.
    void Add(std::vector<std::uint64_t>& keys, std::vector<std::uint64_t>& scratch);
    // The least key in [low, high), or `high` when there is none; with `second`, the next
    // least, or `high`.
    std::uint64_t First(std::uint64_t low, std::uint64_t high,
                        std::uint64_t* second = nullptr) const;
    // Clear lets the memory go, Empty keeps it.
    void Clear();
    void Empty();
    std::size_t Bytes() const;

   private:
    std::vector<std::uint64_t> keys_;
    std::vector<std::size_t> starts_;  // where each run begins in keys_
  };

  enum class Next : std::uint8_t {
    kUnread,  // the successor of the last record has not been read
    kEnded,   // a header cut short or a count of 0 follows, which ends every walk there
    kLinked,  // the successor is a record of another chain
    kFailed,  // a read failed, or memory ran out, where the chain goes on
  };
  struct Chain {
    bool live = false;
    std::vector<IndexedRecord> records;  // in chain order, at rising file positions
    SortedRuns by_id;                    // ID << 32 | place
    SortedRuns by_end;                   // (place - count + 1 + kEndBias) << 32 | place
    Next next = Next::kUnread;
    Outcome failure = Outcome::kWhole;  // with kFailed
    int link = -1;                      // with kLinked: the chain and the place there
    std::uint32_t link_place = 0;
    std::int64_t start = 0;  // file position of the first record's header
    std::uint64_t last_use = 0;
  };
  // A stretch of one chain that a walk takes: places [from, to], the first at walk position
  // `walk_index`.
  struct Piece {
    int chain;
    std::uint32_t from;
    std::uint32_t to;
    std::int64_t walk_index;
  };

  // Lays out the walk from `start` as pieces of chains, reading on where it must.
  void Resolve(std::int64_t start, Outcome& met);
  // Reads records after the end of chain `c` as far as the walk that is at place `v` there
  // needs, into another chain where it runs into one or this one is full.
  void Extend(int c, std::int64_t v, Outcome& met);
  // The chain and place whose record header lies at `position`; false when no chain holds one.
  bool Locate(std::int64_t position, int& chain, std::uint32_t& place) const;
  // A chain for the records from `start`, or -1 when memory runs out (noted in `met`).
  int NewChain(std::int64_t start, Outcome& met);
  void Release(int c);
  // Lets chains go, the ones used longest ago first, until at most kKeptRecords records and
  // kChains chains are held; never one that the walk laid out runs through.
  void MakeRoom();
  // The live chain used longest ago that neither the walk being laid out nor Extend uses, or -1.
  int Oldest() const;
  // Whether the record header at `position` is one of another chain's than `c`, which `c` then
  // links to. cursors_ holds, for each other chain not yet passed, its first record not before
  // the position asked before, and `next` gets the least of their positions from `position` on:
  // no chain is met before it.
  bool MeetsChain(int c, std::int64_t position, std::int64_t& next);
  void IndexNew(Chain& chain, std::size_t from);
  // The first place with `id` in the pieces from `piece` on, at walk position `at` or later;
  // with `alone`, whether no later place of the walk has the ID.
  bool FindIn(std::uint32_t id, std::size_t piece, std::int64_t at, std::size_t& found_piece,
              std::uint32_t& found_place, bool* alone = nullptr) const;
  IndexedRecord& RecordAt(std::size_t piece, std::uint32_t place) {
    return chains_[static_cast<std::size_t>(pieces_[piece].chain)].records[place];
  }
  std::int64_t WalkIndex(std::size_t piece, std::uint32_t place) const {
    return pieces_[piece].walk_index + (place - pieces_[piece].from);
  }
  // Reads the data of a record that the file holds into `data`, `got` bytes of it; false, with
  // the failure in `met`, when a read fails or memory runs out.
  bool ReadData(const IndexedRecord& record, std::vector<std::uint8_t>& data, std::int64_t& got,
                Outcome& met);
  // The same for a copy: `data` points at its bytes, which stay until the next call.
  bool CopyData(const IndexedRecord& record, const std::uint8_t*& data, std::int64_t& got,
                Outcome& met);

  FileReader& file_;
  std::vector<Chain> chains_;
  int extending_ = -1;          // the chain Extend reads into, which MakeRoom keeps
  std::int64_t walk_end_ = -1;  // the place where Extend found the walk's end, or -1
  bool out_of_memory_ = false;  // the walk being laid out ran out of memory
  bool failed_ = false;         // a chain has been left kFailed
  std::uint64_t uses_ = 0;
  std::uint64_t walk_began_ = 0;  // uses_ when the walk being laid out began
  // The walk last laid out, from `walk_start`, and what Find found in it.
  bool walk_valid_ = false;
  std::int64_t walk_start_ = -1;
  std::vector<Piece> pieces_;
  bool found_ = false;
  std::size_t found_piece_ = 0;
  std::uint32_t found_place_ = 0;
  bool found_alone_ = false;  // no later record of the walk has the found one's ID
  struct Cursor {
    int chain;
    std::size_t at;
  };
  std::vector<Cursor> cursors_;
  // A copy that DifferingCopy found to hold the data of the record it looked up, `steps` on.
  struct SameCopy {
    std::size_t piece;
    std::uint32_t place;
    std::int64_t steps;
  };
  std::vector<SameCopy> same_copies_;
  std::vector<std::uint64_t> keys_;
  std::vector<std::uint64_t> scratch_;
  std::vector<std::uint8_t> first_data_;
  std::vector<std::uint8_t> copy_data_;
  // Bytes of the file that CopyData read, kAsideBytes from each `start` or to the end of the
  // file, kept in turn.
  struct Aside {
    std::int64_t start = 0;
    std::int64_t length = 0;
    bool ends_file = false;
  };
  static constexpr std::size_t kAsideSlots = 64;
  static constexpr std::size_t kAsideBytes = 4096;
  std::vector<std::uint8_t> aside_;
  std::vector<Aside> aside_slots_;
  std::size_t next_aside_ = 0;
  IndexStats stats_;
};

}  // namespace d88

#endif  // D88CUT_D88_TRACK_INDEX_H_
