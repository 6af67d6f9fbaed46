// RunPrinter: the account turned into the console's messages (messages.h), through Print.
#include "extract/run_printer.h"

#include <cstdint>
#include <cstdio>

#include "extract/console.h"
#include "extract/messages.h"

namespace extract {

namespace {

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

// Once for each sector whose bytes went into the file, what the dump says of it.
void SaySectors(const FileAccount& file) {
  const char* name = file.name.c_str();
  for (std::size_t i = 0; i < file.sectors.size(); ++i) {
    if (!InFile(file, i)) {
      continue;
    }
    const SectorUse& sector = file.sectors[i];
    const d88::SectorHealth& health = sector.health;
    if (health.ReadError()) {
      Print(stderr, ReadErrorFormat(health.status), name, sector.c, sector.h, sector.r,
            health.status);
    }
    if (health.Deleted()) {
      Print(stderr, kSectorDeletedFormat, name, sector.c, sector.h, sector.r);
    }
    if (health.differing_copy) {
      Print(stderr, kSectorDifferingCopyFormat, name, sector.c, sector.h, sector.r);
    }
  }
}

}  // namespace

void RunPrinter::Usage(const char* program) {
  Print(stderr, kUsageFormat, program);
}

void RunPrinter::NotOpened(const RunAccount& account) {
  Print(stderr, account.out_of_memory ? kOutOfMemory : kCannotOpen);
}

void RunPrinter::Failures(const RunAccount& account) {
  if (account.out_of_memory && !memory_failure_said_) {
    memory_failure_said_ = true;
    Print(stderr, kOutOfMemory);
  }
  if (account.read_failed && !read_failure_said_) {
    read_failure_said_ = true;
    Print(stderr, kCannotRead);
  }
}

void RunPrinter::Version(const char* version) {
  Print(stdout, kVersionFormat, version);
}

void RunPrinter::ImageSelected(const RunAccount& account, const ImageAccount& image) {
  if (image.CutShort() && !account.not_a_d88_file) {
    Print(stderr, kImageCutShortFormat, "", image.index + 1, image.disk_size, image.held);
  }
}

void RunPrinter::Recognised(const ImageAccount& image) {
  Print(stdout, image.kind->recognised);
}

void RunPrinter::FileRead(const RunAccount& account, const FileAccount& file) {
  Print(stdout, kCuttingFormat, file.name.c_str());
  Failures(account);
  SaySectors(file);
  if (file.write == WriteOutcome::kNotWrittenAfterReadFailure) {
    Print(stderr, kNotWrittenAfterReadFailureFormat, file.name.c_str());
  } else if (file.write == WriteOutcome::kOutOfMemory) {
    // Memory that ran out has been said as such; the file could not be written, not read.
    Print(stderr, kCannotWriteFormat, file.name.c_str());
  }
}

void RunPrinter::FileWritten(const FileAccount& file) {
  if (file.kept < file.length) {
    Print(stderr, kShortReadFormat, file.name.c_str(), file.length, file.kept);
  }
  if (file.write != WriteOutcome::kWritten) {
    Print(stderr, kCannotWriteFormat, file.name.c_str());
  }
  // Whatever stays under a hidden name is said by that name, never left in silence.
  if (file.left_behind) {
    Print(stderr, kLeftBehindFormat, file.left_behind_name.c_str());
  }
}

void RunPrinter::End(const RunAccount& account) {
  Failures(account);
  // A failed read may have hidden the disk; the failure has been said.
  if (!account.known && !account.read_failed && !account.out_of_memory) {
    Print(stderr, account.not_a_d88_file ? kNotD88File : kNoKnownDiskFormat, "",
          account.images_looked_at);
  }
}

}  // namespace extract
