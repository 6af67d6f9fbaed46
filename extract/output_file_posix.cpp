// The output writer on POSIX systems: a new file made beside the name, then put in its place.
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

const char kPathSeparators[] = "/";

namespace {

// The new file in progress, for a signal handler to remove; null when there is none.
std::atomic<const char*> pending_file{nullptr};
static_assert(std::atomic<const char*>::is_always_lock_free, "a signal handler reads it");

// Every signal whose default action ends the process, but those that a fault of the program's
// own raises (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT): a crash is not to be
// run on from. The real-time signals are added at run time, where the system numbers them.
constexpr int kEndingSignals[] = {
    SIGHUP,    SIGINT,  SIGQUIT,   SIGTERM, SIGALRM, SIGUSR1,
    SIGUSR2,   SIGXCPU, SIGVTALRM, SIGPROF, SIGPIPE, SIGXFSZ,
#if defined(SIGPOLL)
    SIGPOLL,
#endif
#if defined(SIGPWR)
    SIGPWR,
#endif
#if defined(SIGSTKFLT)
    SIGSTKFLT,
#endif
};

template <typename Each>
void ForEachEndingSignal(Each each) {
  for (const int signal_number : kEndingSignals) {
    each(signal_number);
  }
#if defined(SIGRTMIN)
  for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
    each(signal_number);
  }
#endif
}

// The ending signals as a set, for the writer to hold back while a new file is made and named.
const sigset_t& EndingSignals() {
  static const sigset_t set = [] {
    sigset_t signals;
    sigemptyset(&signals);
    ForEachEndingSignal([&signals](int signal_number) { sigaddset(&signals, signal_number); });
    return signals;
  }();
  return set;
}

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
  ForEachEndingSignal([&action](int signal_number) {
    struct sigaction old {};
    if (sigaction(signal_number, nullptr, &old) == 0 && old.sa_handler != SIG_IGN) {
      sigaction(signal_number, &action, nullptr);
    }
  });
}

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
constexpr mode_t kPermissionBits = 0777;
// What the new file has while it is written: the file it replaces may be private, and until it
// takes that file's place nobody else may read it.
constexpr mode_t kPrivateMode = 0600;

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

// Gives the new file, made with the bits `made_with`, the bits `mode`. A file system that holds
// no permission bits (FAT, exFAT, some network shares) gives every file the same ones and may
// refuse any change (ENOSYS, EPERM): the file then has what that file system gives, and the
// refusal is no failure. Only a file that kept the bits it was made with, and so would stay
// private, is one.
bool SetMode(int descriptor, mode_t mode, mode_t made_with) {
  const d88::SystemCalls& calls = d88::system_calls;
  if (calls.fchmod(descriptor, mode) == 0) {
    return true;
  }
  struct stat status {};
  return calls.fstat(descriptor, &status) == 0 &&
         (status.st_mode & kPermissionBits) != (made_with & ~CurrentUmask());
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
    // The ending signals wait while the file is made and named for their handler: one that
    // came between the two would leave the file behind, and making a file is slow enough for
    // that to be common. A file of the same name that another run made is never removed.
    sigset_t saved;
    sigprocmask(SIG_BLOCK, &EndingSignals(), &saved);
    int descriptor = -1;
    do {
      descriptor = d88::system_calls.open(
          temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
          kPrivateMode);
    } while (descriptor < 0 && errno == EINTR);
    const int open_error = errno;
    if (descriptor >= 0) {
      pending_file.store(temporary.c_str());
    }
    sigprocmask(SIG_SETMASK, &saved, nullptr);
    if (descriptor >= 0) {
      return descriptor;
    }
    if (open_error != EEXIST) {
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
//
// What the exchange took out of the final name is looked at again before it goes: whatever was
// put under the name since the first look (a folder, the D88 file) is put back, and the new file
// is not written.
WriteResult TakePlace(const char* temporary, const char* name, bool exists,
                      const d88::FileIdentity* keep) {
  const d88::SystemCalls& calls = d88::system_calls;
  if (exists && calls.exchange(temporary, name) == 0) {
    bool still_there = false;
    mode_t unused = 0;
    const WriteResult taken = LookAt(temporary, keep, still_there, unused);
    if (taken == WriteResult::kWritten) {
      // Should the old file not go, it stays under the hidden name; the final name is whole
      // and new all the same.
      calls.unlink(temporary);
      return WriteResult::kWritten;
    }
    if (calls.exchange(temporary, name) == 0) {
      return taken;
    }
    // What could not be put back is kept whole under the hidden name; the final name is new.
    return WriteResult::kWritten;
  }
  return calls.rename(temporary, name) == 0 ? WriteResult::kWritten : WriteResult::kCannotWrite;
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
  mode_t mode = kNewFileMode & ~CurrentUmask();
  bool exists = false;
  WriteResult result = WriteAll(descriptor, data, size) ? LookAt(name, keep, exists, mode)
                                                        : WriteResult::kCannotWrite;
  // A new name gets 0666 less the umask; a file it replaces keeps its own bits.
  if (result == WriteResult::kWritten && !SetMode(descriptor, mode, kPrivateMode)) {
    result = WriteResult::kCannotWrite;
  }
  // A failed close may be the first word of a failed write (NFS, a full quota).
  if (calls.close(descriptor) != 0 && result == WriteResult::kWritten) {
    result = WriteResult::kCannotWrite;
  }
  if (result == WriteResult::kWritten) {
    result = TakePlace(temporary.c_str(), name, exists, keep);
  }
  if (result != WriteResult::kWritten) {
    calls.unlink(temporary.c_str());
  }
  pending_file.store(nullptr);
  return result;
}

}  // namespace extract
