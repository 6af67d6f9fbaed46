// What the account says of a run as a whole: which sectors went into a file, whether a file is
// sound, and the exit status.
#include "extract/run_account.h"

#include <algorithm>

namespace extract {

bool InFile(const FileAccount& file, std::size_t i) {
  const SectorUse& sector = file.sectors[i];
  const std::int64_t sector_length = std::int64_t{128} << sector.n;
  return sector.whole && static_cast<std::int64_t>(i + 1) * sector_length > file.skip;
}

CameOut HowItCameOut(const FileAccount& file) {
  if (file.write != WriteOutcome::kWritten) {
    return CameOut::kNotWritten;
  }
  if (file.kept != file.length) {
    return file.kept == 0 ? CameOut::kEmpty : CameOut::kShort;
  }
  // Deleted data is the disk's own, read without error: not a flaw of the dump.
  for (std::size_t i = 0; i < file.sectors.size(); ++i) {
    const d88::SectorHealth& health = file.sectors[i].health;
    if (InFile(file, i) && (health.ReadError() || health.differing_copy)) {
      return CameOut::kFlagged;
    }
  }
  return CameOut::kWhole;
}

bool Sound(const FileAccount& file) {
  return HowItCameOut(file) == CameOut::kWhole && !file.left_behind;
}

int ExitStatus(const RunAccount& account) {
  if (account.version_answered || account.help_answered) {
    return kExitOk;
  }
  if (account.usage_error || !account.opened) {
    return kExitFailure;
  }
  // Even with every file whole, a failed read may have hidden images or sectors.
  if (account.read_failed || account.out_of_memory) {
    return kExitIncomplete;
  }
  // The images past the last one read may hold a disk that goes uncut.
  if (account.unread_from >= 0 && !account.not_a_d88_file) {
    return kExitIncomplete;
  }
  const bool sound = std::all_of(
      account.images.begin(), account.images.end(), [&account](const ImageAccount& image) {
        return (!image.CutShort() || account.not_a_d88_file) &&
               std::all_of(image.files.begin(), image.files.end(),
                           [](const FileAccount& file) { return Sound(file); });
      });
  return sound ? kExitOk : kExitIncomplete;
}

}  // namespace extract
