// The causes that errno names on POSIX systems, and its values' own names.
#include <cerrno>

#include "extract/failure_cause_system.h"

namespace extract {

namespace {

// The errors an open, a look at a name, a write, a link or a rename can give, by name; the
// first five the tool says in words of its own.
constexpr ErrorRow kErrors[] = {
    {"ENOENT", ENOENT, Cause::kMissing},
    {"EROFS", EROFS, Cause::kReadOnlyFileSystem},
    {"ENOSPC", ENOSPC, Cause::kNoSpace},
    {"EFBIG", EFBIG, Cause::kFileTooLarge},
    {"EACCES", EACCES, Cause::kNoPermission},
    {"EPERM", EPERM, Cause::kNoPermission},
    {"ENAMETOOLONG", ENAMETOOLONG, Cause::kNameTooLong},
    {"EISDIR", EISDIR, Cause::kFolder},
    {"EIO", EIO, Cause::kSystem},
    {"EDQUOT", EDQUOT, Cause::kSystem},
    {"ENOTDIR", ENOTDIR, Cause::kSystem},
    {"ELOOP", ELOOP, Cause::kSystem},
    {"EMFILE", EMFILE, Cause::kSystem},
    {"ENFILE", ENFILE, Cause::kSystem},
    {"ENOMEM", ENOMEM, Cause::kSystem},
    {"EBUSY", EBUSY, Cause::kSystem},
    {"ETXTBSY", ETXTBSY, Cause::kSystem},
    {"EEXIST", EEXIST, Cause::kSystem},
    {"EXDEV", EXDEV, Cause::kSystem},
    {"EINVAL", EINVAL, Cause::kSystem},
    {"ENXIO", ENXIO, Cause::kSystem},
    {"ENODEV", ENODEV, Cause::kSystem},
    {"EAGAIN", EAGAIN, Cause::kSystem},
    {"EINTR", EINTR, Cause::kSystem},
    {"EOVERFLOW", EOVERFLOW, Cause::kSystem},
    {"ESTALE", ESTALE, Cause::kSystem},
    {"EOPNOTSUPP", EOPNOTSUPP, Cause::kSystem},
    {"EBADF", EBADF, Cause::kSystem},
    {"EFAULT", EFAULT, Cause::kSystem},
    {"EMLINK", EMLINK, Cause::kSystem},
    {"ENOSYS", ENOSYS, Cause::kSystem},
    {"ETIMEDOUT", ETIMEDOUT, Cause::kSystem},
};

}  // namespace

ErrorTable SystemErrors() {
  return {kErrors, sizeof kErrors / sizeof kErrors[0]};
}

}  // namespace extract
