// The output writer on POSIX systems: a new file made beside the name, then put in its place
// (placing_posix.cpp) once the name has been looked at (name_look_posix.cpp).
//
// Where the file system has O_TMPFILE (Linux: ext4, tmpfs, XFS, Btrfs) a new name's file has no
// name until it is whole, and is given the name by a link that replaces nothing, so that a kill
// leaves nothing behind and an append-only folder (chattr +a) takes it. A file that replaces one,
// and every file elsewhere (FUSE, NFS), is ".NAME.d88cut-XXXXXX" from the start: the exchange of
// names needs a name, and ext4 makes and names a file without one at a greater cost.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <new>
#include <string>

#include "extract/output_file.h"
#include "extract/output_file_posix.h"
#include "extract/output_signals.h"
#include "platform/system_calls.h"

namespace extract {

const char kPathSeparators[] = "/";

namespace {

// Read once, as the run never changes it.
mode_t CurrentUmask() {
  static const mode_t mask = [] {
    const mode_t current = umask(0);
    umask(current);
    return current;
  }();
  return mask;
}

constexpr mode_t kNewFileMode = 0666;

// Gives the new file, made with the bits `made_with`, the bits `mode`. A file system that holds
// no permission bits (FAT, exFAT, some network shares) gives every file the same ones and may
// refuse any change (ENOSYS, EPERM): the file then has what that file system gives, and the
// refusal is no failure. Only a file that kept the bits it was made with, and so would stay
// private, is one.
bool SetMode(int descriptor, mode_t mode, mode_t made_with) {
  const platform::SystemCalls& calls = platform::system_calls;
  if (calls.fchmod(descriptor, mode) == 0) {
    return true;
  }
  struct stat status {};
  return calls.fstat(descriptor, &status) == 0 &&
         (status.st_mode & kPermissionBits) != (made_with & ~CurrentUmask());
}

// Makes the hidden name beside `name` by `make` (which fails with EEXIST where the name is
// taken), a fresh name for each attempt that meets one of the same name; the handler of the
// ending signals knows of it from the moment it is there. A file of the same name that another
// run made is never touched. False, with nothing made, where no name could be made.
template <typename Make>
bool MakeHiddenName(const char* name, std::string& hidden, Make make) {
  static const auto process = static_cast<std::uint64_t>(getpid());
  const auto stamp =
      process << 32 ^
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  constexpr int kAttempts = 100;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    // A name takes memory; where there is none left, no file is made and none is left behind.
    try {
      hidden = TemporaryName(name, stamp, attempt);
    } catch (const std::bad_alloc&) {
      return false;
    }
    const EndingHold hold;
    if (make(hidden.c_str())) {
      SetFileInProgress(hidden.c_str());
      return true;
    }
    if (errno != EEXIST) {
      return false;
    }
  }
  return false;
}

bool WriteAll(int descriptor, const std::uint8_t* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t wrote = platform::system_calls.write(descriptor, data + done, size - done);
    if (wrote < 0 && errno == EINTR) {
      continue;
    }
    if (wrote <= 0) {
      return false;
    }
    done += static_cast<std::size_t>(wrote);
  }
  return true;
}

int OpenUnnamed(const char* name, mode_t mode) {
#if defined(O_TMPFILE)
  std::string folder;
  try {
    folder = FolderOf(name);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  int descriptor = -1;
  do {
    descriptor =
        platform::system_calls.open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  } while (descriptor < 0 && errno == EINTR);
  return descriptor;
#else
  static_cast<void>(name);
  static_cast<void>(mode);
  errno = EOPNOTSUPP;
  return -1;
#endif
}

int OpenNamed(const char* hidden, mode_t mode) {
  int descriptor = -1;
  do {
    descriptor = platform::system_calls.open(
        hidden, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, mode);
  } while (descriptor < 0 && errno == EINTR);
  return descriptor;
}

// Whether an O_TMPFILE open failed only for want of the flag (EISDIR from a kernel that does not
// know it, EOPNOTSUPP from a file system that cannot).
bool NoUnnamedFiles(int error) {
  return error == EISDIR || error == EOPNOTSUPP || error == ENOTSUP || error == EINVAL;
}

// A new name's file, made without a name and linked under it once whole, with no replace.
WriteResult WriteUnnamed(int descriptor, const char* name, const std::uint8_t* data,
                         std::size_t size, const platform::FileIdentity* keep, Leftover& left) {
  const platform::SystemCalls& calls = platform::system_calls;
  if (!WriteAll(descriptor, data, size)) {
    calls.close(descriptor);
    return WriteResult::kCannotWrite;
  }
  if (calls.link_descriptor(descriptor, name) == 0) {
    // A failed close may be the first word of a failed write: the name goes again.
    if (calls.close(descriptor) != 0) {
      calls.unlink(name);
      return WriteResult::kCannotWrite;
    }
    return WriteResult::kWritten;
  }
  if (errno != EEXIST) {
    calls.close(descriptor);
    return WriteResult::kCannotWrite;
  }
  // A name appeared since the look: the way of a name that is there, whatever it is.
  std::string hidden;
  const bool named = MakeHiddenName(name, hidden, [descriptor](const char* each) {
    return platform::system_calls.link_descriptor(descriptor, each) == 0;
  });
  const bool closed = calls.close(descriptor) == 0;
  if (!named) {
    return WriteResult::kCannotWrite;
  }
  Look appeared;
  appeared.exists = true;
  return PlaceOrRemove(hidden.c_str(), name, closed, appeared, keep, left);
}

// The file under a hidden name from the start: over a name that is there, where a name is needed
// for the exchange anyway (a file without one would cost ext4 more to make and name), and where
// the file system has no files without a name.
WriteResult WriteNamed(const char* name, const std::uint8_t* data, std::size_t size,
                       const Look& first, mode_t mode, mode_t made_with,
                       const platform::FileIdentity* keep, Leftover& left) {
  const platform::SystemCalls& calls = platform::system_calls;
  std::string hidden;
  int descriptor = -1;
  if (!MakeHiddenName(name, hidden, [&descriptor, made_with](const char* each) {
        descriptor = OpenNamed(each, made_with);
        return descriptor >= 0;
      })) {
    return WriteResult::kCannotWrite;
  }
  bool whole = WriteAll(descriptor, data, size) &&
               (mode == (made_with & ~CurrentUmask()) || SetMode(descriptor, mode, made_with));
  // A failed close may be the first word of a failed write (NFS, a full quota).
  whole = calls.close(descriptor) == 0 && whole;
  return PlaceOrRemove(hidden.c_str(), name, whole, first, keep, left);
}

}  // namespace

WrittenFile WriteOutputFile(const char* name, const std::uint8_t* data, std::size_t size,
                            const platform::FileIdentity* keep) {
  CatchEndingSignals();
  WrittenFile written;
  Leftover& left = written.left;
  // The name is looked at before anything is made: what must be left alone costs no write, and
  // the new file is made with its final bits, a new name's 0666 less the umask or the bits of
  // the file it replaces, so that a private file's bytes are never open to others on the way.
  Look first;
  WriteResult& result = written.result;
  result = LookAt(name, keep, first);
  written.facts = first.facts;
  if (result != WriteResult::kWritten) {
    written.error = errno;
    return written;
  }
  result = WriteResult::kCannotWrite;
  const auto write_new_named = [&] {
    return WriteNamed(name, data, size, first, kNewFileMode & ~CurrentUmask(), kNewFileMode, keep,
                      left);
  };
  if (first.regular) {
    result = WriteNamed(name, data, size, first, first.mode, first.mode, keep, left);
  } else if (first.exists) {
    // A link goes, and what it led to keeps its bits: the new file's are a new one's.
    result = write_new_named();
  } else {
    const int descriptor = OpenUnnamed(name, kNewFileMode);
    if (descriptor >= 0) {
      result = WriteUnnamed(descriptor, name, data, size, keep, left);
    } else if (NoUnnamedFiles(errno)) {
      result = write_new_named();
    }
  }
  // What failed last said why, and what came after it, if anything, succeeded.
  written.error = result == WriteResult::kCannotWrite ? errno : 0;
  SetFileInProgress(nullptr);
  return written;
}

}  // namespace extract
