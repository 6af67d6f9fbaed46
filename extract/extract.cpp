#include "extract/extract.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ios>

#include "d88/d88_image.h"
#include "extract/console.h"
#include "extract/messages.h"

namespace extract {

namespace {

// The one reader and the one buffer of the run. The reader's stream stays open until the
// program exits.
d88::D88Image image;
std::array<std::uint8_t, kWorkBufferSize> work_buffer;

// Writes the whole file or nothing that passes for it: a file that could not be written in full
// is removed, unless it is not a regular file (a device, say), which is left alone. A name that
// leads to the D88 file itself, under any link or spelling, is never opened: writing it would
// destroy the disk images that the rest of the run still reads.
bool WriteFile(const char* name, const std::uint8_t* data, int size) {
  if (image.IsOpenFile(name)) {
    return false;
  }
  std::ofstream out(name, std::ios::out | std::ios::binary | std::ios::trunc);
  if (!out.is_open()) {
    return false;
  }
  out.write(reinterpret_cast<const char*>(data), size);
  out.flush();
  bool written = out.good();
  out.close();
  written = written && !out.fail();
  if (!written) {
    std::error_code error;
    if (std::filesystem::is_regular_file(name, error)) {
      std::filesystem::remove(name, error);
    }
  }
  return written;
}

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

bool HasLabel(const DiskLabel& label) {
  return std::memcmp(work_buffer.data(), label.data(), kLabelLength) == 0;
}

// A failed read of the D88 file is said once a run, however many look-ups it spoils.
bool read_failure_reported = false;
void ReportReadFailure() {
  if (image.ReadFailed() && !read_failure_reported) {
    read_failure_reported = true;
    Print(stderr, kCannotRead);
  }
}

}  // namespace

bool CutFile(const char* name, int slot, int c, int h, int r, int n, int skip, int length) {
  if (skip < 0 || length < 0 || length > kWorkBufferSize - skip) {
    return false;
  }
  const int got = image.ReadSectors(slot, c, h, r, n, work_buffer.data(), skip + length);
  // Only what this run read goes into the file: the rest of the buffer belongs to other cuts.
  const int kept = std::max(0, got - skip);
  Print(stdout, kCuttingFormat, name);
  ReportReadFailure();
  const bool written = WriteFile(name, work_buffer.data() + skip, kept);
  if (kept < length) {
    Print(stderr, kShortReadFormat, name, length, kept);
  }
  if (!written) {
    Print(stderr, kCannotWriteFormat, name);
  }
  return written && kept == length;
}

int ExtractionRun(int argc, const char* const argv[]) {
  if (argc != 2 || argv == nullptr || argv[1] == nullptr) {
    const char* program = kDefaultProgramName;
    if (argc > 0 && argv != nullptr && argv[0] != nullptr && argv[0][0] != '\0') {
      program = argv[0];
    }
    Print(stderr, kUsageFormat, program);
    return kExitFailure;
  }
  if (!image.Open(argv[1])) {
    Print(stderr, kCannotOpen);
    return kExitFailure;
  }
  read_failure_reported = false;
  ReportReadFailure();
  const int count = image.ImageCount();
  image.SetSectorRange(kFirstSector, kLastSector);
  bool complete = true;
  for (int i = 0; i < count; ++i) {
    image.SelectImage(i);
    if (image.ReadSector(kLabelSlot, 0, 0, kLabelSectorR, kLabelSectorN, work_buffer.data(),
                         kLabelSectorMaximum) < kLabelLength) {
      ReportReadFailure();
      continue;
    }
    for (const DiskKind& disk : kDiskKinds) {
      if (HasLabel(disk.label)) {
        Print(stdout, disk.recognised);
        complete = CutDisk(disk) && complete;
        break;
      }
    }
  }
  // Even with every file whole, a failed read may have hidden images or sectors.
  return complete && !image.ReadFailed() ? kExitOk : kExitIncomplete;
}

}  // namespace extract
