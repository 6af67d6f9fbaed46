#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <new>
#include <string>

#include "d88/system_calls.h"
#include "extract/output_file.h"

namespace extract {

namespace {

// The new file in progress, for a signal handler to remove; null when there is none.
std::atomic<const char*> pending_file{nullptr};
static_assert(std::atomic<const char*>::is_always_lock_free, "a signal handler reads it");

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Removes the new file in progress, then ends the process as the signal would have: by the
// system's default action, raised again once the handler returns.
void EndOnSignal(int signal_number) {
  const char* file = pending_file.load();
  if (file != nullptr) {
    ::unlink(file);
  }
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(signal_number, &default_action, nullptr);
  raise(signal_number);
}

// Once, before the first file: a signal that the process was started with ignored (nohup, a
// background job) stays ignored.
void CatchEndingSignals() {
  static bool caught = false;
  if (caught) {
    return;
  }
  caught = true;
  struct sigaction action {};
  action.sa_handler = EndOnSignal;
  sigfillset(&action.sa_mask);  // one handler at a time
  for (const int signal_number : kEndingSignals) {
    struct sigaction old {};
    if (sigaction(signal_number, nullptr, &old) == 0 && old.sa_handler != SIG_IGN) {
      sigaction(signal_number, &action, nullptr);
    }
  }
}

// Read once, as the run never changes it: a file that is replaced by one with the bits it
// would get anyway then needs no fchmod.
mode_t CurrentUmask() {
  static const mode_t mask = [] {
    const mode_t current = umask(0);
    umask(current);
    return current;
  }();
  return mask;
}

constexpr mode_t kNewFileMode = 0666;
constexpr mode_t kPermissionBits = 0777;

bool SameFile(const struct stat& status, const d88::FileIdentity* keep) {
  return keep != nullptr && static_cast<std::uint64_t>(status.st_dev) == keep->device &&
         static_cast<std::uint64_t>(status.st_ino) == keep->index;
}

// What may be done with the final name: kWritten when it may be replaced. `exists` says whether
// the name is there; `mode` is set to the permission bits of the regular file it replaces, and
// left alone otherwise.
WriteResult LookAt(const char* name, const d88::FileIdentity* keep, bool& exists, mode_t& mode) {
  const d88::SystemCalls& calls = d88::system_calls;
  struct stat status {};
  exists = calls.lstat(name, &status) == 0;
  if (!exists) {
    return errno == ENOENT ? WriteResult::kWritten : WriteResult::kCannotWrite;
  }
  if (S_ISLNK(status.st_mode)) {
    // The link is replaced, so what it leads to matters only where it must not be lost.
    if (calls.stat(name, &status) != 0) {
      return errno == ENOENT ? WriteResult::kWritten : WriteResult::kCannotWrite;
    }
    if (SameFile(status, keep)) {
      return WriteResult::kProtected;
    }
    return S_ISREG(status.st_mode) ? WriteResult::kWritten : WriteResult::kNotAFile;
  }
  if (!S_ISREG(status.st_mode)) {
    return WriteResult::kNotAFile;
  }
  if (SameFile(status, keep)) {
    return WriteResult::kProtected;
  }
  // As a write in place would have been refused.
  if (calls.access(name, W_OK) != 0) {
    return WriteResult::kCannotWrite;
  }
  mode = status.st_mode & kPermissionBits;
  return WriteResult::kWritten;
}

// Creates the new file, a fresh name for each attempt that meets a file of the same name.
int CreateNew(const char* name, std::string& temporary) {
  static const auto process = static_cast<std::uint64_t>(getpid());
  const auto stamp =
      process << 32 ^
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  constexpr int kAttempts = 100;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    // A name takes memory; where there is none left, no file is made and none is left behind.
    try {
      temporary = TemporaryName(name, stamp, attempt);
    } catch (const std::bad_alloc&) {
      return -1;
    }
    int descriptor = -1;
    do {
      descriptor = d88::system_calls.open(
          temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
          kNewFileMode);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor >= 0) {
      // Only once the file is this run's own: a signal just before leaves it, as a kill would,
      // but never removes a file of the same name that another run made.
      pending_file.store(temporary.c_str());
      return descriptor;
    }
    if (errno != EEXIST) {
      return -1;
    }
  }
  return -1;
}

bool WriteAll(int descriptor, const std::uint8_t* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t wrote = d88::system_calls.write(descriptor, data + done, size - done);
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

// Puts the new file in the final name's place. Over a name that is there, exchanging the two
// names and removing the old file under the new one's is the same as a rename to anyone who looks
// at the folder, and on ext4 several times quicker: a rename over a file makes ext4 write the new
// data out first. Where the system cannot exchange names, a rename.
bool TakePlace(const char* temporary, const char* name, bool exists) {
  const d88::SystemCalls& calls = d88::system_calls;
  if (exists && calls.exchange(temporary, name) == 0) {
    // Should the old file not go, it stays under the hidden name; the final name is whole and
    // new all the same.
    calls.unlink(temporary);
    return true;
  }
  return calls.rename(temporary, name) == 0;
}

}  // namespace

WriteResult WriteOutputFile(const char* name, const std::uint8_t* data, std::size_t size,
                            const d88::FileIdentity* keep) {
  const d88::SystemCalls& calls = d88::system_calls;
  CatchEndingSignals();
  std::string temporary;
  const int descriptor = CreateNew(name, temporary);
  if (descriptor < 0) {
    return WriteResult::kCannotWrite;
  }
  const mode_t created = kNewFileMode & ~CurrentUmask();
  mode_t mode = created;
  bool exists = false;
  WriteResult result = WriteAll(descriptor, data, size) ? LookAt(name, keep, exists, mode)
                                                        : WriteResult::kCannotWrite;
  // The new file was made with 0666 less the umask; a file it replaces keeps its own bits.
  if (result == WriteResult::kWritten && mode != created && calls.fchmod(descriptor, mode) != 0) {
    result = WriteResult::kCannotWrite;
  }
  // A failed close may be the first word of a failed write (NFS, a full quota).
  if (calls.close(descriptor) != 0 && result == WriteResult::kWritten) {
    result = WriteResult::kCannotWrite;
  }
  if (result == WriteResult::kWritten && !TakePlace(temporary.c_str(), name, exists)) {
    result = WriteResult::kCannotWrite;
  }
  if (result != WriteResult::kWritten) {
    calls.unlink(temporary.c_str());
  }
  pending_file.store(nullptr);
  return result;
}

}  // namespace extract
