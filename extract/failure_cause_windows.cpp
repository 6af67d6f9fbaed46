// The causes that GetLastError names on Windows, and its values' own names.
#include <windows.h>

#include "extract/failure_cause_system.h"

namespace extract {

namespace {

// The errors a CreateFileW, a WriteFile or a MoveFileExW can give, by name.
constexpr ErrorRow kErrors[] = {
    {"ERROR_FILE_NOT_FOUND", ERROR_FILE_NOT_FOUND, Cause::kMissing},
    {"ERROR_PATH_NOT_FOUND", ERROR_PATH_NOT_FOUND, Cause::kMissing},
    {"ERROR_WRITE_PROTECT", ERROR_WRITE_PROTECT, Cause::kReadOnlyFileSystem},
    {"ERROR_DISK_FULL", ERROR_DISK_FULL, Cause::kNoSpace},
    {"ERROR_HANDLE_DISK_FULL", ERROR_HANDLE_DISK_FULL, Cause::kNoSpace},
    {"ERROR_FILE_TOO_LARGE", ERROR_FILE_TOO_LARGE, Cause::kFileTooLarge},
    {"ERROR_ACCESS_DENIED", ERROR_ACCESS_DENIED, Cause::kNoPermission},
    {"ERROR_FILENAME_EXCED_RANGE", ERROR_FILENAME_EXCED_RANGE, Cause::kNameTooLong},
    {"ERROR_SHARING_VIOLATION", ERROR_SHARING_VIOLATION, Cause::kSystem},
    {"ERROR_LOCK_VIOLATION", ERROR_LOCK_VIOLATION, Cause::kSystem},
    {"ERROR_INVALID_NAME", ERROR_INVALID_NAME, Cause::kSystem},
    {"ERROR_BAD_NETPATH", ERROR_BAD_NETPATH, Cause::kSystem},
    {"ERROR_NOT_READY", ERROR_NOT_READY, Cause::kSystem},
    {"ERROR_CRC", ERROR_CRC, Cause::kSystem},
    {"ERROR_IO_DEVICE", ERROR_IO_DEVICE, Cause::kSystem},
    {"ERROR_GEN_FAILURE", ERROR_GEN_FAILURE, Cause::kSystem},
    {"ERROR_NOT_ENOUGH_MEMORY", ERROR_NOT_ENOUGH_MEMORY, Cause::kSystem},
    {"ERROR_TOO_MANY_OPEN_FILES", ERROR_TOO_MANY_OPEN_FILES, Cause::kSystem},
    {"ERROR_ALREADY_EXISTS", ERROR_ALREADY_EXISTS, Cause::kSystem},
    {"ERROR_FILE_EXISTS", ERROR_FILE_EXISTS, Cause::kSystem},
    {"ERROR_NOT_SAME_DEVICE", ERROR_NOT_SAME_DEVICE, Cause::kSystem},
    {"ERROR_INVALID_PARAMETER", ERROR_INVALID_PARAMETER, Cause::kSystem},
    {"ERROR_DIRECTORY", ERROR_DIRECTORY, Cause::kSystem},
};

}  // namespace

// Hands CauseOfError and ErrorName the rows they search from the top, where the first row with a
// matching code wins, so a second row for the same code would never be reached. A code with no row
// gives kSystem and a null name, while a kSystem row such as ERROR_SHARING_VIOLATION gives the
// same cause but keeps its name.
ErrorTable SystemErrors() {
  // The count comes from the array itself, 23 rows here, so a row added or removed needs no other
  // change. It has to be taken where kErrors is still an array, since sizeof on the `rows` pointer
  // would measure only the pointer.
  return {kErrors, sizeof kErrors / sizeof kErrors[0]};
}

}  // namespace extract
