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

}  // namespace

void RunPrinter::SaySectors(const FileAccount& file) {
  const char* name = file.name.c_str();
  for (std::size_t i = 0; i < file.sectors.size(); ++i) {
    if (!InFile(file, i)) {
      continue;
    }
    const SectorUse& sector = file.sectors[i];
    const d88::SectorHealth& health = sector.health;
    if (health.ReadError()) {
      console_.Print(stderr, ReadErrorFormat(health.status), name, sector.c, sector.h, sector.r,
                     health.status);
    }
    if (health.Deleted()) {
      console_.Print(stderr, kSectorDeletedFormat, name, sector.c, sector.h, sector.r);
    }
    if (health.differing_copy) {
      console_.Print(stderr, kSectorDifferingCopyFormat, name, sector.c, sector.h, sector.r);
    }
  }
}

void RunPrinter::Usage(const char* program) {
  console_.Print(stderr, kUsageFormat, program);
}

void RunPrinter::NotOpened(const RunAccount& account) {
  console_.Print(stderr, account.out_of_memory ? kOutOfMemory : kCannotOpen);
}

void RunPrinter::Failures(const RunAccount& account) {
  if (account.out_of_memory && !memory_failure_said_) {
    memory_failure_said_ = true;
    console_.Print(stderr, kOutOfMemory);
  }
  if (account.read_failed && !read_failure_said_) {
    read_failure_said_ = true;
    console_.Print(stderr, kCannotRead);
  }
}

void RunPrinter::Version(const char* version) {
  console_.Print(stdout, kVersionFormat, version);
}

void RunPrinter::ImageSelected(const RunAccount& account, const ImageAccount& image) {
  if (image.CutShort() && !account.not_a_d88_file) {
    console_.Print(stderr, kImageCutShortFormat, "", image.index + 1, image.disk_size, image.held);
  }
}

void RunPrinter::Recognised(const ImageAccount& image) {
  console_.Print(stdout, image.kind->recognised);
}

void RunPrinter::FileRead(const RunAccount& account, const FileAccount& file) {
  console_.Print(stdout, kCuttingFormat, file.name.c_str());
  Failures(account);
  SaySectors(file);
  if (file.write == WriteOutcome::kNotWrittenAfterReadFailure) {
    console_.Print(stderr, kNotWrittenAfterReadFailureFormat, file.name.c_str());
  } else if (file.write == WriteOutcome::kOutOfMemory) {
    // Memory that ran out has been said as such; the file could not be written, not read.
    console_.Print(stderr, kCannotWriteFormat, file.name.c_str());
  }
}

void RunPrinter::FileWritten(const FileAccount& file) {
  if (file.kept < file.length) {
    console_.Print(stderr, kShortReadFormat, file.name.c_str(), file.length, file.kept);
  }
  if (file.write != WriteOutcome::kWritten) {
    console_.Print(stderr, kCannotWriteFormat, file.name.c_str());
  }
  // Whatever stays under a hidden name is said by that name, never left in silence.
  if (file.left_behind) {
    console_.Print(stderr, kLeftBehindFormat, file.left_behind_name.c_str());
  }
}

void RunPrinter::End(const RunAccount& account) {
  Failures(account);
  // A failed read may have hidden the disk; the failure has been said.
  if (!account.known && !account.read_failed && !account.out_of_memory) {
    console_.Print(stderr, account.not_a_d88_file ? kNotD88File : kNoKnownDiskFormat, "",
                   account.images_looked_at);
  }
}

}  // namespace extract
