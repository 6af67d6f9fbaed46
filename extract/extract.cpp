// The extraction run: each image recognised by its label, the files of the known disks cut.
#include "extract/extract.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "d88/d88_image.h"
#include "extract/command_line.h"
#include "extract/console.h"
#include "extract/messages.h"
#include "extract/output_file.h"

namespace extract {

namespace {

// The run's state, all of it. The one reader and the one buffer of the run; the reader's stream
// stays open until the program exits.
d88::D88Image image;
std::array<std::uint8_t, kWorkBufferSize> work_buffer;
// Whether this run has said that a read of the D88 file failed, and that memory ran out.
bool read_failure_reported = false;
bool memory_failure_reported = false;
// What the dump says of the sectors of the cut in progress.
std::vector<d88::SectorReport> sector_reports;

// Cuts every file of the disk; true when all came out whole. The rest of a file's first sector
// ID follows from its slot: C = slot / 2, H = slot % 2.
bool CutDisk(const DiskKind& disk) {
  bool complete = true;
  ForEachFile(disk, [&complete](const char* name, const Extent& row) {
    complete = CutFile(name, row.slot, row.slot >> 1, row.slot & 1, row.first_sector, kSizeCode, 0,
                       row.length) &&
               complete;
  });
  return complete;
}

// The disk whose label the work buffer starts with, or none. Decided before any cut, which
// fills the same buffer.
const DiskKind* Recognise() {
  for (const DiskKind& disk : kDiskKinds) {
    if (std::memcmp(work_buffer.data(), disk.label.data(), kLabelLength) == 0) {
      return &disk;
    }
  }
  return nullptr;
}

// A failed read of the D88 file is said once a run, however many look-ups it spoils; so is a
// look-up that memory ran out for, which the reader counts among its failed reads.
void ReportReadFailure() {
  if (image.OutOfMemory() && !memory_failure_reported) {
    memory_failure_reported = true;
    Print(stderr, kOutOfMemory);
  }
  if (image.ReadFailures() > image.MemoryFailures() && !read_failure_reported) {
    read_failure_reported = true;
    Print(stderr, kCannotRead);
  }
}

// Whether the run has met a sector or an image that the dump itself says is not what the disk
// held: the files are cut as the dump has them, and the status says they may be wrong.
bool dump_flawed = false;

// What the controller said of a sector it could not read, by its status byte.
struct StatusMessage {
  std::uint8_t status;
  const char* format;
};
constexpr StatusMessage kStatusMessages[] = {
    {d88::kStatusIdCrcError, kSectorIdCrcErrorFormat},
    {d88::kStatusDataCrcError, kSectorDataCrcErrorFormat},
    {d88::kStatusNoAddressMark, kSectorNoAddressMarkFormat},
    {d88::kStatusNoDataMark, kSectorNoDataMarkFormat},
};

const char* ReadErrorFormat(std::uint8_t status) {
  for (const StatusMessage& row : kStatusMessages) {
    if (row.status == status) {
      return row.format;
    }
  }
  return kSectorErrorFormat;
}

// Says, once for each sector whose bytes went into the file `name`, what the dump says of it.
// A sector wholly inside the skipped bytes is not in the file, and not named.
void ReportSectors(const char* name, int n, int skip) {
  const int sector_length = 128 << n;
  for (std::size_t i = 0; i < sector_reports.size(); ++i) {
    if (static_cast<std::int64_t>(i + 1) * sector_length <= skip) {
      continue;
    }
    const d88::SectorReport& sector = sector_reports[i];
    const d88::SectorHealth& health = sector.health;
    if (health.ReadError()) {
      Print(stderr, ReadErrorFormat(health.status), name, sector.c, sector.h, sector.r,
            health.status);
      dump_flawed = true;
    }
    // Deleted data is a state the disk's own software writes, read without error: worth a
    // note, not a flaw of the dump.
    if (health.Deleted()) {
      Print(stderr, kSectorDeletedFormat, name, sector.c, sector.h, sector.r);
    }
    if (health.differing_copy) {
      Print(stderr, kSectorDifferingCopyFormat, name, sector.c, sector.h, sector.r);
      dump_flawed = true;
    }
  }
}

// An image whose disk size reaches past the end of the file: its cuts take what is there. A read
// that fails while the end is looked for could pass for it: the failure is said instead.
void ReportCutShort(int index) {
  const std::int64_t failures = image.ReadFailures();
  const std::int64_t held = image.HeldSize();
  if (held < image.DiskSize() && image.ReadFailures() == failures) {
    Print(stderr, kImageCutShortFormat, "", index + 1, image.DiskSize(), held);
    dump_flawed = true;
  }
}

}  // namespace

bool CutFile(const char* name, int slot, int c, int h, int r, int n, int skip, int length) {
  if (skip < 0 || length < 0 || length > kWorkBufferSize - skip) {
    return false;
  }
  const std::int64_t failures = image.ReadFailures();
  const std::int64_t memory_failures = image.MemoryFailures();
  const int got =
      image.ReadSectors(slot, c, h, r, n, work_buffer.data(), skip + length, &sector_reports);
  // Only what this run read goes into the file: the rest of the buffer belongs to other cuts.
  const int kept = std::max(0, got - skip);
  Print(stdout, kCuttingFormat, name);
  ReportReadFailure();
  ReportSectors(name, n, skip);
  // A cut that a failed read made short is not the disk's truth, and must not replace what the
  // name holds, perhaps a whole copy from an earlier run. The reader's failures are counted over
  // the run, so only this cut's own count.
  if (image.ReadFailures() != failures) {
    // Memory that ran out has been said as such; the file could not be written, not read.
    const bool read_failed =
        image.ReadFailures() - failures > image.MemoryFailures() - memory_failures;
    Print(stderr, read_failed ? kNotWrittenAfterReadFailureFormat : kCannotWriteFormat, name);
    return false;
  }
  // The D88 file is never replaced, under any name that leads to it: the rest of the run still
  // reads it, and it is the user's.
  const WriteResult result = WriteOutputFile(name, work_buffer.data() + skip,
                                             static_cast<std::size_t>(kept), image.Identity());
  if (kept < length) {
    Print(stderr, kShortReadFormat, name, length, kept);
  }
  if (result != WriteResult::kWritten) {
    Print(stderr, kCannotWriteFormat, name);
  }
  // Whatever stays under a hidden name is said by that name, never left in silence.
  const std::string* left = LeftBehind();
  if (left != nullptr) {
    Print(stderr, kLeftBehindFormat, left->c_str());
  }
  return result == WriteResult::kWritten && kept == length && left == nullptr;
}

int ExtractionRun(int argc, const char* const argv[]) {
  const char* program = kDefaultProgramName;
  if (argc > 0 && argv != nullptr && argv[0] != nullptr && argv[0][0] != '\0') {
    program = argv[0];
  }
  if (argc != 2 || argv == nullptr || argv[1] == nullptr) {
    Print(stderr, kUsageFormat, program);
    return kExitFailure;
  }
  if (!image.Open(argv[1])) {
    Print(stderr, image.OutOfMemory() ? kOutOfMemory : kCannotOpen);
    // --help, -h and the like are paths too (a D88 file may have such a name), but one that
    // cannot be opened was most likely meant as a question.
    if (LooksLikeAnOption(argv[1])) {
      Print(stderr, kUsageFormat, program);
    }
    return kExitFailure;
  }
  read_failure_reported = false;
  memory_failure_reported = false;
  dump_flawed = false;
  ReportReadFailure();
  const int count = image.ImageCount();
  image.SetSectorRange(kFirstSector, kLastSector);
  bool complete = true;
  bool known = false;
  for (int i = 0; i < count; ++i) {
    image.SelectImage(i);
    ReportCutShort(i);
    const int label = image.ReadSector(kLabelSlot, 0, 0, kLabelSectorR, kLabelSectorN,
                                       work_buffer.data(), kLabelSectorMaximum);
    ReportReadFailure();
    const DiskKind* disk = label >= kLabelLength ? Recognise() : nullptr;
    if (disk != nullptr) {
      known = true;
      Print(stdout, disk->recognised);
      complete = CutDisk(*disk) && complete;
    }
  }
  // A failed read may have hidden the disk; the failure has been said.
  if (!known && !image.ReadFailed()) {
    Print(stderr, kNoKnownDiskFormat, "", count);
  }
  // Even with every file whole, a failed read may have hidden images or sectors.
  return complete && !dump_flawed && !image.ReadFailed() ? kExitOk : kExitIncomplete;
}

}  // namespace extract
