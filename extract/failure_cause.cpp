// The causes' words for the run's account, and the look-up of each system's table of errors.
#include "extract/failure_cause.h"

#include <algorithm>

#include "extract/failure_cause_system.h"

namespace extract {

namespace {

const ErrorRow* RowOf(int error) {
  // The table's rows are static: a pointer to one outlives the table's description.
  const ErrorTable table = SystemErrors();
  const ErrorRow* const end = table.rows + table.count;
  const ErrorRow* const row =
      std::find_if(table.rows, end, [error](const ErrorRow& r) { return r.error == error; });
  return row == end ? nullptr : row;
}

}  // namespace

Cause CauseOfError(int error) {
  const ErrorRow* row = RowOf(error);
  return row == nullptr ? Cause::kSystem : row->cause;
}

const char* ErrorName(int error) {
  const ErrorRow* row = RowOf(error);
  return row == nullptr ? nullptr : row->name;
}

const char* CauseWord(Cause cause) {
  switch (cause) {
    case Cause::kNone:
      return "none";
    case Cause::kMissing:
      return "missing";
    case Cause::kFolder:
      return "folder";
    case Cause::kFifo:
      return "fifo";
    case Cause::kSocket:
      return "socket";
    case Cause::kDevice:
      return "device";
    case Cause::kTheD88File:
      return "the_d88_file";
    case Cause::kReadOnly:
      return "read_only";
    case Cause::kTooLong:
      return "too_long";
    case Cause::kReadOnlyFileSystem:
      return "read_only_file_system";
    case Cause::kNoSpace:
      return "no_space";
    case Cause::kFileTooLarge:
      return "file_too_large";
    case Cause::kNoPermission:
      return "no_permission";
    case Cause::kNameTooLong:
      return "name_too_long";
    case Cause::kSystem:
      break;
  }
  return "system";
}

}  // namespace extract
