// The account of one run: what it found in each image, what it cut, where each cut stopped and
// why, what became of each file, which failures the D88 file met, and every message the run
// said, in the order said. The run writes it as it goes; the exit status and the web page are
// read from it, and the console writes its messages.
#ifndef D88CUT_EXTRACT_RUN_ACCOUNT_H_
#define D88CUT_EXTRACT_RUN_ACCOUNT_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "d88/d88_image.h"
#include "extract/catalogue.h"
#include "extract/console.h"
#include "extract/failure_cause.h"
#include "extract/sha1.h"

namespace extract {

// Where a cut stopped short of its length, if it did.
enum class StopReason {
  kNone,
  kMissing,      // no record has the ID of the sector that was to come next
  kShort,        // the next sector's record holds less data than the cut wants of it
  kReadFailed,   // a read of the D88 file failed during the cut
  kOutOfMemory,  // memory ran out during the cut
};

// What became of a file.
enum class WriteOutcome {
  kWritten,
  kCannotWrite,                 // the system refused or failed
  kNotAFile,                    // the name is, or leads to, a folder, a FIFO, a socket or a device
  kTheD88File,                  // the name leads to the D88 file being read
  kOutOfMemory,                 // memory ran out during the cut: not written
  kNotWrittenAfterReadFailure,  // a read of the D88 file failed during the cut: not written
};

// One sector a cut looked for, in run order, the one it stopped at included: its slot and ID,
// whether a record has that ID and its data size, whether the cut got all it wanted of it, and
// what the dump says of it.
using SectorUse = d88::SectorReport;

struct FileAccount {
  std::string name;
  Extent extent{};
  int skip = 0;                         // bytes of the run's start left out of the file
  int length = 0;                       // bytes the file should hold
  int kept = 0;                         // bytes it holds
  StopReason stop = StopReason::kNone;  // where: the last of `sectors` when not kNone
  std::vector<SectorUse> sectors;
  WriteOutcome write = WriteOutcome::kWritten;
  // The write left something under a hidden name beside the file's that it could neither remove
  // nor put back (see Leftover in output_file.h), and that name; empty where memory ran out.
  bool left_behind = false;
  std::string left_behind_name;
  std::optional<Sha1Digest> sha1;  // of the bytes written; none when the file was not written
  // Why it was not written, when it could not be (kCannotWrite, kNotAFile, kTheD88File).
  FailureCause cause;
};

// Whether sector `i` of the file's run went into the file: read whole, and not wholly inside the
// bytes skipped.
bool InFile(const FileAccount& file, std::size_t i);

// How a file came out.
enum class CameOut {
  kWhole,    // written whole, from sectors the dump read without error
  kFlagged,  // written whole, with a sector the dump flags as unread or as differing
  kShort,    // written, with fewer bytes than it should hold
  kEmpty,    // written, with none of them
  kNotWritten,
};
CameOut HowItCameOut(const FileAccount& file);

// Whether the file came out whole and written, from sectors the dump read without error, and
// its write left nothing behind.
bool Sound(const FileAccount& file);

// One record of a track as a look-up reaches it.
struct TrackRecord {
  int c = 0;
  int h = 0;
  int r = 0;
  int n = 0;
  d88::SectorHealth health;  // the first record of an ID's; a later copy's is not read
  bool later_copy = false;   // an earlier record of the track has the same ID: no read gets it
};

// The records of one slot, in file order.
struct TrackRecords {
  int slot = 0;
  std::vector<TrackRecord> records;
};

struct ImageAccount {
  int index = 0;  // from 0; messages count from 1
  std::array<char, d88::kNameLength + 1> name{};
  int media_type = 0;
  const DiskKind* kind = nullptr;  // null: not recognised
  std::uint32_t disk_size = 0;
  // The bytes of the image the file holds; fewer than disk_size when the file ends inside it.
  // A look for the end that a failed read spoiled claims nothing: disk_size.
  std::int64_t held = 0;
  SectorUse label;  // the label sector's look-up
  std::vector<FileAccount> files;
  // Only when the run describes tracks: every slot with records a look-up reaches.
  std::vector<TrackRecords> tracks;

  bool CutShort() const { return held < disk_size; }
};

struct RunAccount {
  bool usage_error = false;
  bool opened = false;  // false: the D88 file could not be opened
  // Why not, when the system refused or the reader found what it cannot read (not for memory).
  FailureCause open_cause;
  // Failures of the D88 file during the run: a read that failed, memory that ran out (for the
  // reader or for the account itself).
  bool read_failed = false;
  bool out_of_memory = false;
  // A path that could not be opened, answered with the version or the help instead (see Run).
  bool version_answered = false;
  bool help_answered = false;
  // Neither the first image's header nor any label says the file is a D88 file (and no failed
  // read left it open): its images' sizes are whatever its bytes spell, and go unsaid.
  bool not_a_d88_file = false;
  bool known = false;  // an image was recognised
  int images_looked_at = 0;
  // Where the file goes on past the most images the tool reads (d88::kMaxImages), unread; -1
  // where it does not.
  std::int64_t unread_from = -1;
  std::vector<ImageAccount> images;
  // What the run said, in the order said.
  std::vector<MessageEntry> messages;
  // Messages said that memory left no room to keep here.
  int messages_lost = 0;
};

inline constexpr int kExitOk = 0;
// A usage error, or a D88 file that cannot be opened.
inline constexpr int kExitFailure = 1;
// The run completed, but a file came out short or could not be written, a read of the D88 file
// failed, memory ran out, the dump flags a sector that went into a file, an image is cut short,
// the file goes on past the most images the tool reads, or a message could not be written.
inline constexpr int kExitIncomplete = 2;

// The exit status of the run the account tells of; a message that could not be written is the
// console's to add (RunCommandLine).
int ExitStatus(const RunAccount& account);

}  // namespace extract

#endif  // D88CUT_EXTRACT_RUN_ACCOUNT_H_
