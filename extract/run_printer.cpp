// RunPrinter: the account turned into the console's messages (messages.h), each kept as an
// entry of the account and written by the console.
#include "extract/run_printer.h"

#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

#include "d88/file_reader.h"
#include "d88/sector_status.h"
#include "extract/console.h"
#include "extract/failure_cause.h"
#include "extract/messages.h"
#include "platform/memory.h"

namespace extract {

namespace {

constexpr MessageStream kOutput = MessageStream::kOutput;
constexpr MessageStream kError = MessageStream::kError;

// The entries the account's list first makes room for: a run that meets no trouble says fewer.
constexpr std::size_t kFirstRoom = 64;

// Room for one more entry in the account's list. The list grows only where a probe from the
// allocator that answers with null has found the memory: where an address-space limit is
// reached, the growth's exception could find no room either, and end the program on the spot.
bool RoomForOneMore(std::vector<MessageEntry>& list) {
  if (list.size() < list.capacity()) {
    return true;
  }
  const std::size_t wanted = list.capacity() == 0 ? kFirstRoom : list.capacity() * 2;
  if (wanted > list.max_size()) {
    return false;
  }
  void* const probe = platform::allocate_buffer(wanted * sizeof(MessageEntry));
  if (probe == nullptr) {
    return false;
  }
  std::free(probe);
  try {
    list.reserve(wanted);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// What the controller said of a sector it could not read, by its status byte.
const char* ReadErrorFormat(std::uint8_t status) {
  switch (status) {
    case d88::kStatusIdCrcError:
      return kSectorIdCrcErrorFormat;
    case d88::kStatusDataCrcError:
      return kSectorDataCrcErrorFormat;
    case d88::kStatusNoAddressMark:
      return kSectorNoAddressMarkFormat;
    case d88::kStatusNoDataMark:
      return kSectorNoDataMarkFormat;
    default:
      return kSectorErrorFormat;
  }
}

// What a cause reads as, for the D88 file that could not be opened and for an output that could
// not be written; null where the cause does not arise, or is said as the system's error.
struct CauseFormats {
  Cause cause;
  const char* opening;
  const char* writing;
};

constexpr CauseFormats kCauseFormats[] = {
    {Cause::kMissing, kOpenMissingFormat, kWriteMissingFormat},
    {Cause::kFolder, kFolderFormat, kFolderFormat},
    {Cause::kFifo, nullptr, kWriteFifoFormat},
    {Cause::kSocket, nullptr, kWriteSocketFormat},
    {Cause::kDevice, nullptr, kWriteDeviceFormat},
    {Cause::kTheD88File, nullptr, kWriteTheD88FileFormat},
    {Cause::kReadOnly, nullptr, kWriteReadOnlyFormat},
    {Cause::kTooLong, kOpenTooLongFormat, nullptr},
    {Cause::kReadOnlyFileSystem, nullptr, kWriteReadOnlyFileSystemFormat},
    {Cause::kNoSpace, nullptr, kWriteNoSpaceFormat},
    {Cause::kFileTooLarge, nullptr, kWriteFileTooLargeFormat},
    {Cause::kNoPermission, kOpenNoPermissionFormat, kWriteNoPermissionFormat},
    {Cause::kNameTooLong, kNameTooLongFormat, kNameTooLongFormat},
};

const char* CauseFormat(Cause cause, bool opening) {
  for (const CauseFormats& row : kCauseFormats) {
    if (row.cause == cause) {
      return opening ? row.opening : row.writing;
    }
  }
  return nullptr;
}

}  // namespace

// A message said, of which the account keeps no entry: the count tells of it.
void RunPrinter::Lost() {
  ++account_.messages_lost;
}

void RunPrinter::Say(MessageStream stream, const char* key, const char* format, const char* name,
                     const PrintNumbers& numbers, const MessageFields& fields, const char* word) {
  MessageEntry entry{stream, key, format, {}, numbers, fields};
  entry.word = word;
  try {
    entry.name = name;
  } catch (const std::bad_alloc&) {
    // No room for a copy of a long name (a hidden one, say): said all the same, without an entry.
    console_.Print(StreamFile(stream), format, name, numbers, word);
    Lost();
    return;
  }
  entry.reached = console_.Print(entry);
  if (RoomForOneMore(account_.messages)) {
    account_.messages.push_back(std::move(entry));
  } else {
    Lost();
  }
}

void RunPrinter::SaySectors(const FileAccount& file) {
  const char* name = file.name.c_str();
  for (std::size_t i = 0; i < file.sectors.size(); ++i) {
    if (!InFile(file, i)) {
      continue;
    }
    const SectorUse& sector = file.sectors[i];
    const d88::SectorHealth& health = sector.health;
    const MessageField file_field = NameField("file");
    const MessageField c = NumberField("c", sector.c);
    const MessageField h = NumberField("h", sector.h);
    const MessageField r = NumberField("r", sector.r);
    if (health.ReadError()) {
      Say(kError, "sector_read_error", ReadErrorFormat(health.status), name,
          {sector.c, sector.h, sector.r, health.status},
          {file_field, c, h, r, NumberField("status", health.status),
           WordField("status_word", d88::StatusWordOf(health.status))});
    }
    if (health.Deleted()) {
      Say(kError, "sector_deleted", kSectorDeletedFormat, name, {sector.c, sector.h, sector.r},
          {file_field, c, h, r});
    }
    if (health.differing_copy) {
      Say(kError, "sector_differing_copy", kSectorDifferingCopyFormat, name,
          {sector.c, sector.h, sector.r}, {file_field, c, h, r});
    }
  }
}

void RunPrinter::Usage(const char* program) {
  Say(kError, "usage", kUsageFormat, program, {}, {NameField("program")});
}

void RunPrinter::NotOpened(const char* path) {
  if (account_.out_of_memory) {
    Say(kError, "out_of_memory", kOutOfMemory);
    return;
  }
  Say(kError, "cannot_open", kCannotOpen);
  if (account_.open_cause.cause != Cause::kNone) {
    SayCause("open_failure_cause", path, account_.open_cause, true);
  }
}

void RunPrinter::SayCause(const char* key, const char* name, const FailureCause& cause,
                          bool opening) {
  const char* format = CauseFormat(cause.cause, opening);
  const MessageField file = NameField("file");
  if (format != nullptr) {
    const std::int64_t limit = cause.cause == Cause::kTooLong ? d88::FileReader::kMaxStreamSize : 0;
    Say(kError, key, format, name, {limit}, {file, WordField("cause", CauseWord(cause.cause))});
    return;
  }
  // The rest in the system's words: its name of the error, or its number.
  const char* error_name = ErrorName(cause.error);
  const MessageField error = NumberField("error", cause.error);
  if (error_name != nullptr) {
    Say(kError, opening ? "open_failure_system_error" : "write_failure_system_error",
        opening ? kOpenSystemErrorFormat : kWriteSystemErrorFormat, name, {},
        {file, error, WordField("error_name", error_name)}, error_name);
  } else {
    Say(kError, opening ? "open_failure_error_number" : "write_failure_error_number",
        opening ? kOpenSystemErrorNumberFormat : kWriteSystemErrorNumberFormat, name, {cause.error},
        {file, error});
  }
}

void RunPrinter::Help(const char* program) {
  Say(kOutput, "help", kHelpFormat, program, {}, {NameField("program")});
}

void RunPrinter::Failures() {
  if (account_.out_of_memory && !memory_failure_said_) {
    memory_failure_said_ = true;
    Say(kError, "out_of_memory", kOutOfMemory);
  }
  if (account_.read_failed && !read_failure_said_) {
    read_failure_said_ = true;
    Say(kError, "cannot_read", kCannotRead);
  }
}

void RunPrinter::Version(const char* version) {
  Say(kOutput, "version", kVersionFormat, version, {}, {NameField("version")});
}

void RunPrinter::ImageSelected(const ImageAccount& image) {
  if (image.CutShort() && !account_.not_a_d88_file) {
    const int number = image.index + 1;
    Say(kError, "image_cut_short", kImageCutShortFormat, "", {number, image.disk_size, image.held},
        {NumberField("image", number), NumberField("disk_size", image.disk_size),
         NumberField("held", image.held)});
  }
}

void RunPrinter::Recognised(const ImageAccount& image) {
  Say(kOutput, "recognised", image.kind->recognised, "", {},
      {NumberField("image", image.index + 1), WordField("disk", image.kind->name)});
}

void RunPrinter::FileRead(const FileAccount& file) {
  const char* name = file.name.c_str();
  Say(kOutput, "cutting", kCuttingFormat, name, {}, {NameField("file")});
  Failures();
  SaySectors(file);
  if (file.write == WriteOutcome::kNotWrittenAfterReadFailure) {
    Say(kError, "not_written_after_read_failure", kNotWrittenAfterReadFailureFormat, name, {},
        {NameField("file")});
  } else if (file.write == WriteOutcome::kOutOfMemory) {
    // Memory that ran out has been said as such; the file could not be written, not read.
    Say(kError, "cannot_write", kCannotWriteFormat, name, {}, {NameField("file")});
  }
}

void RunPrinter::FileWritten(const FileAccount& file) {
  const char* name = file.name.c_str();
  if (file.kept < file.length) {
    Say(kError, "short_read", kShortReadFormat, name, {file.length, file.kept},
        {NameField("file"), NumberField("length", file.length), NumberField("kept", file.kept)});
    SayStop(file);
  }
  if (file.write != WriteOutcome::kWritten) {
    Say(kError, "cannot_write", kCannotWriteFormat, name, {}, {NameField("file")});
    if (file.cause.cause != Cause::kNone) {
      SayCause("write_failure_cause", name, file.cause, false);
    }
  }
  // Whatever stays under a hidden name is said by that name, never left in silence.
  if (file.left_behind) {
    Say(kError, "left_behind", kLeftBehindFormat, file.left_behind_name.c_str(), {},
        {NameField("hidden_name")});
  }
}

void RunPrinter::SayStop(const FileAccount& file) {
  if (file.sectors.empty() ||
      (file.stop != StopReason::kMissing && file.stop != StopReason::kShort)) {
    return;
  }
  const SectorUse& at = file.sectors.back();
  const MessageField file_field = NameField("file");
  const MessageField c = NumberField("c", at.c);
  const MessageField h = NumberField("h", at.h);
  const MessageField r = NumberField("r", at.r);
  if (file.stop == StopReason::kMissing) {
    Say(kError, "stopped_at_missing_sector", kSectorMissingFormat, file.name.c_str(),
        {at.c, at.h, at.r}, {file_field, c, h, r});
  } else {
    Say(kError, "stopped_at_short_sector", kSectorShortFormat, file.name.c_str(),
        {at.c, at.h, at.r, at.data_size},
        {file_field, c, h, r, NumberField("data_size", at.data_size)});
  }
}

void RunPrinter::End() {
  Failures();
  if (account_.unread_from >= 0 && !account_.not_a_d88_file) {
    Say(kError, "images_past_limit", kImagesPastLimitFormat, "",
        {d88::kMaxImages, account_.unread_from},
        {NumberField("images", d88::kMaxImages), NumberField("unread_from", account_.unread_from)});
  }
  // A failed read may have hidden the disk; the failure has been said.
  if (!account_.known && !account_.read_failed && !account_.out_of_memory) {
    if (account_.not_a_d88_file) {
      Say(kError, "not_d88_file", kNotD88File);
    } else {
      Say(kError, "no_known_disk", kNoKnownDiskFormat, "", {account_.images_looked_at},
          {NumberField("images", account_.images_looked_at)});
    }
  }
}

}  // namespace extract
