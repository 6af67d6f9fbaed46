// The extraction run: each image recognised by its label, the files of the known disks cut, and
// the account of it all kept as it goes.
#include "extract/extract.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "d88/d88_header.h"
#include "extract/failure_cause.h"
#include "extract/messages.h"
#include "extract/output_file.h"
#include "extract/sha1.h"

namespace extract {

namespace {

// One slot's records are listed up to this many for the map; a track with more is listed in part.
constexpr int kMaxRecordsListed = 1024;

std::size_t FileCount(const DiskKind& disk) {
  std::size_t count = disk.fixed.count;
  for (const ExtentTable& table : disk.tables) {
    count += table.rows.count;
  }
  return count;
}

// Room made in advance spares a copy as the account grows; without it the account still grows,
// and says so when that fails.
template <typename T>
void Reserve(std::vector<T>& vector, std::size_t count) {
  try {
    vector.reserve(count);
  } catch (const std::bad_alloc&) {
  }
}

WriteOutcome FromWriteResult(WriteResult result) {
  switch (result) {
    case WriteResult::kWritten:
      return WriteOutcome::kWritten;
    case WriteResult::kNotAFile:
      return WriteOutcome::kNotAFile;
    case WriteResult::kProtected:
      return WriteOutcome::kTheD88File;
    case WriteResult::kCannotWrite:
      break;
  }
  return WriteOutcome::kCannotWrite;
}

// Whether a cut that stopped so is written: one that a failed read or memory made short is not
// the disk's truth, and must not replace what the name holds, perhaps a whole copy from an
// earlier run.
WriteOutcome Decide(StopReason stop) {
  switch (stop) {
    case StopReason::kReadFailed:
      return WriteOutcome::kNotWrittenAfterReadFailure;
    case StopReason::kOutOfMemory:
      return WriteOutcome::kOutOfMemory;
    case StopReason::kNone:
    case StopReason::kMissing:
    case StopReason::kShort:
      break;
  }
  return WriteOutcome::kWritten;
}

// Why an output was not written: what the name is, or what the system said.
FailureCause WriteCause(const WrittenFile& written) {
  using Kind = NameFacts::Kind;
  switch (written.result) {
    case WriteResult::kWritten:
      return {};
    case WriteResult::kProtected:
      return {Cause::kTheD88File, 0};
    case WriteResult::kNotAFile:
      switch (written.facts.kind) {
        case Kind::kFolder:
          return {Cause::kFolder, 0};
        case Kind::kFifo:
          return {Cause::kFifo, 0};
        case Kind::kSocket:
          return {Cause::kSocket, 0};
        default:
          return {Cause::kDevice, 0};
      }
    case WriteResult::kCannotWrite:
      break;
  }
  if (written.error == 0) {
    return {};
  }
  const Cause said = CauseOfError(written.error);
  // A file there that the look found the user may not write is read-only; a read-only file
  // system, or another error of that look, is said as itself.
  if (AsksWhetherWritable(written.facts) && !written.facts.writable &&
      said == Cause::kNoPermission) {
    return {Cause::kReadOnly, written.error};
  }
  return {said, written.error};
}

FailureCause OpenCause(const d88::OpenFailure& failure) {
  switch (failure.kind) {
    case d88::OpenFailure::Kind::kNone:
      break;
    case d88::OpenFailure::Kind::kSystem:
      return {CauseOfError(failure.error), failure.error};
    case d88::OpenFailure::Kind::kFolder:
      return {Cause::kFolder, 0};
    case d88::OpenFailure::Kind::kTooLong:
      return {Cause::kTooLong, 0};
  }
  return {};
}

}  // namespace

const char* ProgramName(int argc, const char* const argv[]) {
  if (argc > 0 && argv != nullptr && argv[0] != nullptr && argv[0][0] != '\0') {
    return argv[0];
  }
  return kDefaultProgramName;
}

void Run::AccountFailed() {
  account_.out_of_memory = true;
}

d88::Outcome Run::RecordFailure(d88::Outcome outcome) {
  if (outcome == d88::Outcome::kReadFailed) {
    account_.read_failed = true;
  } else if (outcome == d88::Outcome::kOutOfMemory) {
    account_.out_of_memory = true;
  }
  return outcome;
}

bool Run::Open(const char* path) {
  account_.opened = false;
  // From the reader's allocator, which answers memory that runs out with null rather than with
  // an exception that an address-space limit may leave no room for.
  buffer_.reset(static_cast<std::uint8_t*>(platform::allocate_buffer(kWorkBufferSize)));
  if (buffer_ == nullptr) {
    AccountFailed();
    printer_.NotOpened(path);
    return false;
  }
  d88::Outcome opened = d88::Outcome::kWhole;
  if (!reader_.Open(path, &opened)) {
    RecordFailure(opened);
    // A question that was meant, answered alone.
    account_.version_answered = version_answer_ != nullptr && !account_.out_of_memory;
    account_.help_answered = help_answer_ && !account_.out_of_memory;
    if (account_.version_answered) {
      printer_.Version(version_answer_);
    } else if (account_.help_answered) {
      printer_.Help(program_);
    } else {
      account_.open_cause = OpenCause(reader_.WhyNotOpened());
      printer_.NotOpened(path);
    }
    return false;
  }
  account_.opened = true;
  account_.images_looked_at = reader_.ImageCount();
  reader_.SetSectorRange(kFirstSector, kLastSector);
  RecordFailure(opened);
  printer_.Failures();
  account_.not_a_d88_file = !CanBeD88File();
  d88::Outcome looked = d88::Outcome::kWhole;
  account_.unread_from = reader_.UnreadFrom(&looked);
  RecordFailure(looked);
  Reserve(account_.images, static_cast<std::size_t>(reader_.ImageCount()));
  return true;
}

// Whether the file can be a D88 file at all: it is, when its first image's header reads as one,
// when any image's label is known (a known disk is cut whatever its header says), or when a read
// failed and left the question open. Otherwise a text or an archive would be said to be a D88
// file cut short, its disk size being whatever its bytes spell. The labels are read here only
// for a file whose first header fails.
bool Run::CanBeD88File() {
  const int count = reader_.ImageCount();
  if (count > 0 && SelectInReader(0) && d88::PlausibleHeader(reader_)) {
    return true;
  }
  for (int i = 0; i < count; ++i) {
    SelectInReader(i);
    if (Recognise(ReadLabel(nullptr)) != nullptr) {
      return true;
    }
  }
  return account_.read_failed || account_.out_of_memory;
}

bool Run::SelectInReader(int index) {
  d88::Outcome outcome = d88::Outcome::kWhole;
  const bool selected = reader_.SelectImage(index, &outcome);
  RecordFailure(outcome);
  return selected;
}

// Reads the current image's label sector into the buffer; the bytes read. With `size`, the
// record's data size, or -1 when no record has the label's ID.
int Run::ReadLabel(int* size) {
  d88::Outcome outcome = d88::Outcome::kWhole;
  const int got = reader_.ReadSector(kLabelSlot, 0, 0, kLabelSectorR, kLabelSectorN, buffer_.get(),
                                     kLabelSectorMaximum, nullptr, size, &outcome);
  RecordFailure(outcome);
  return got;
}

// The disk whose label the buffer starts with, or none. Decided before any cut, which fills the
// same buffer.
const DiskKind* Run::Recognise(int label_bytes) const {
  if (label_bytes < kLabelLength) {
    return nullptr;
  }
  for (const DiskKind& disk : kDiskKinds) {
    if (std::memcmp(buffer_.get(), disk.label.data(), kLabelLength) == 0) {
      return &disk;
    }
  }
  return nullptr;
}

void Run::SelectImage(int index) {
  image_ = ImageAccount{};
  image_.index = index;
  SelectInReader(index);
  std::memcpy(image_.name.data(), reader_.Name(), image_.name.size());
  image_.media_type = reader_.MediaType();
  image_.disk_size = reader_.DiskSize();
  // A read that fails while the end is looked for could pass for it: the failure is said instead.
  d88::Outcome outcome = d88::Outcome::kWhole;
  const std::int64_t held = reader_.HeldSize(&outcome);
  image_.held = d88::Failed(RecordFailure(outcome)) ? image_.disk_size : held;
  printer_.ImageSelected(image_);

  int size = -1;
  const int label = ReadLabel(&size);
  image_.label = {kLabelSlot,
                  0,
                  0,
                  kLabelSectorR,
                  kLabelSectorN,
                  size >= 0,
                  std::max(size, 0),
                  label >= kLabelLength,
                  {}};
  printer_.Failures();
  image_.kind = Recognise(label);
  if (image_.kind != nullptr) {
    account_.known = true;
    printer_.Recognised(image_);
    Reserve(image_.files, FileCount(*image_.kind));
  }
}

const FileAccount& Run::Keep(FileAccount&& file) {
  try {
    image_.files.push_back(std::move(file));
    return image_.files.back();
  } catch (const std::bad_alloc&) {
    // The push moved nothing: the file is whole.
    AccountFailed();
    return Unkept(std::move(file));
  }
}

const FileAccount& Run::Unkept(FileAccount&& file) {
  unkept_ = std::move(file);
  return unkept_;
}

Run::CutRead Run::ReadCut(const Extent& extent, int skip) {
  CutRead read;
  const int total = skip + extent.length;
  constexpr int kSectorLength = 128 << kSizeCode;
  Reserve(read.sectors, static_cast<std::size_t>(total / kSectorLength) + 2);
  d88::Outcome outcome = d88::Outcome::kWhole;
  const SectorId first = FirstSector(extent);
  const int got = reader_.ReadSectors(extent.slot, first.c, first.h, first.r, first.n,
                                      buffer_.get(), total, &read.sectors, &outcome);
  RecordFailure(outcome);
  // Only what this cut read goes into the file: the rest of the buffer belongs to other cuts.
  read.kept = std::max(0, got - skip);
  switch (outcome) {
    case d88::Outcome::kWhole:
      break;
    case d88::Outcome::kEnd:
      read.stop = !read.sectors.empty() && read.sectors.back().found ? StopReason::kShort
                                                                     : StopReason::kMissing;
      break;
    case d88::Outcome::kReadFailed:
      read.stop = StopReason::kReadFailed;
      break;
    case d88::Outcome::kOutOfMemory:
      read.stop = StopReason::kOutOfMemory;
      break;
  }
  return read;
}

Run::CutWrite Run::WriteCut(const char* name, int skip, int kept) {
  CutWrite write;
  const std::uint8_t* bytes = buffer_.get() + skip;
  // The D88 file is never replaced, under any name that leads to it: the rest of the run still
  // reads it, and it is the user's.
  WrittenFile written =
      WriteOutputFile(name, bytes, static_cast<std::size_t>(kept), reader_.Identity());
  write.write = FromWriteResult(written.result);
  write.cause = WriteCause(written);
  write.left_behind = written.left.any;
  write.left_behind_name = std::move(written.left.name);
  if (write.write == WriteOutcome::kWritten) {
    write.sha1 = Sha1(bytes, static_cast<std::size_t>(kept));
  }
  return write;
}

const FileAccount& Run::CutFile(const char* name, const Extent& extent, int skip) {
  // Made afresh by this cut: nothing of an earlier cut's account carries over.
  FileAccount file;
  file.extent = extent;
  file.skip = skip;
  file.length = extent.length;
  try {
    file.name = name;
  } catch (const std::bad_alloc&) {
    file.write = WriteOutcome::kOutOfMemory;
    AccountFailed();
    return Unkept(std::move(file));
  }
  if (skip < 0 || extent.length < 0 || extent.length > kWorkBufferSize - skip) {
    file.write = WriteOutcome::kCannotWrite;
    return Unkept(std::move(file));
  }
  CutRead read = ReadCut(extent, skip);
  file.kept = read.kept;
  file.stop = read.stop;
  file.sectors = std::move(read.sectors);
  file.write = Decide(file.stop);
  printer_.FileRead(file);
  if (file.write == WriteOutcome::kWritten) {
    CutWrite write = WriteCut(name, skip, file.kept);
    file.write = write.write;
    file.left_behind = write.left_behind;
    file.left_behind_name = std::move(write.left_behind_name);
    file.sha1 = write.sha1;
    file.cause = write.cause;
    printer_.FileWritten(file);
  }
  return Keep(std::move(file));
}

void Run::DescribeTracks() {
  try {
    std::vector<std::uint8_t> ids(std::size_t{kMaxRecordsListed} * 4);
    for (int slot = 0; slot < d88::kTrackSlots; ++slot) {
      d88::Outcome listed = d88::Outcome::kWhole;
      const int bytes =
          reader_.ListSectorIds(slot, ids.data(), static_cast<int>(ids.size()), &listed);
      RecordFailure(listed);
      TrackRecords track;
      track.slot = slot;
      for (int at = 0; at + 4 <= bytes; at += 4) {
        TrackRecord record{ids[at], ids[at + 1], ids[at + 2], ids[at + 3], {}, false};
        // The first record of an ID is the one every look-up gets; a later one is only marked
        // as such, and only when a look-up reaches the first.
        const auto same_id = [&record](const TrackRecord& earlier) {
          return earlier.c == record.c && earlier.h == record.h && earlier.r == record.r &&
                 earlier.n == record.n;
        };
        record.later_copy = std::any_of(track.records.begin(), track.records.end(), same_id);
        if (record.later_copy || Found(slot, record)) {
          track.records.push_back(record);
        }
      }
      if (!track.records.empty()) {
        image_.tracks.push_back(std::move(track));
      }
    }
  } catch (const std::bad_alloc&) {
    AccountFailed();
  }
}

bool Run::Found(int slot, TrackRecord& record) {
  d88::Outcome outcome = d88::Outcome::kWhole;
  const bool found = reader_.FindSector(slot, record.c, record.h, record.r, record.n, nullptr,
                                        &record.health, &outcome);
  RecordFailure(outcome);
  return found;
}

void Run::FinishImage() {
  if (describe_tracks_) {
    DescribeTracks();
  }
  try {
    account_.images.push_back(std::move(image_));
  } catch (const std::bad_alloc&) {
    AccountFailed();
  }
}

const RunAccount& Run::Extract(int argc, const char* const argv[]) {
  if (argc != 2 || argv == nullptr || argv[1] == nullptr) {
    account_.usage_error = true;
    printer_.Usage(ProgramName(argc, argv));
    return account_;
  }
  program_ = ProgramName(argc, argv);
  if (!Open(argv[1])) {
    return account_;
  }
  for (int i = 0; i < reader_.ImageCount(); ++i) {
    SelectImage(i);
    if (image_.kind != nullptr) {
      ForEachFile(*image_.kind,
                  [this](const char* name, const Extent& extent) { CutFile(name, extent); });
    }
    FinishImage();
  }
  printer_.End();
  return account_;
}

}  // namespace extract
