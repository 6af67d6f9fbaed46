// The output writer on POSIX systems: a new file made beside the name, then put in its place.
//
// Where the file system has O_TMPFILE (Linux: ext4, tmpfs, XFS, Btrfs) a new name's file has no
// name until it is whole, and is given the name by a link that replaces nothing, so that a kill
// leaves nothing behind and an append-only folder (chattr +a) takes it. A file that replaces one,
// and every file elsewhere (FUSE, NFS), is ".NAME.d88cut-XXXXXX" from the start: the exchange of
// names needs a name, and ext4 makes and names a file without one at a greater cost. It goes in
// by a call that replaces nothing where the system has one (RENAME_NOREPLACE, or a hard link);
// only where it has neither (FAT, exFAT) by a plain rename, which replaces what appears under
// the name after the look.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <new>
#include <string>

#include "extract/output_file.h"
#include "platform/system_calls.h"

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

// While the writer makes a hidden name or puts it in place, an ending signal waits: its handler
// notes it and returns, and the end of the hold ends the process once the names and what the
// handler knows agree again. A flag rather than the signal mask, which would cost two system
// calls a hold, a fifth of what writing a file costs beyond the fewest calls it can take.
std::atomic<int> holding{0};
std::atomic<int> held_signal{0};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler reads it");

// Removes the new file in progress, then ends the process as the signal would have: by the
// system's default action, raised again once the handler returns (or at once, where the end of a
// hold calls it).
void EndOnSignal(int signal_number) {
  if (holding.load() != 0) {
    int none = 0;
    held_signal.compare_exchange_strong(none, signal_number);
    return;
  }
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

// Only a signal at its default action is taken. One that the process
// was started with ignored (nohup, a background job) stays ignored, and one that a program the
// run is part of handles itself (a fuzzer's timer, say) stays its own.
void InstallEndingSignalHandlers() {
  struct sigaction action {};
  action.sa_handler = EndOnSignal;
  sigfillset(&action.sa_mask);  // one handler at a time
  // A call that a held signal interrupts goes on, as if the signal had waited in the mask.
  action.sa_flags = SA_RESTART;
  ForEachEndingSignal([&action](int signal_number) {
    struct sigaction old {};
    if (sigaction(signal_number, nullptr, &old) == 0 && (old.sa_flags & SA_SIGINFO) == 0 &&
        old.sa_handler == SIG_DFL) {
      sigaction(signal_number, &action, nullptr);
    }
  });
}

// Once, before the first file, by the first call's initialisation of a constant.
void CatchEndingSignals() {
  static const bool caught = [] {
    InstallEndingSignalHandlers();
    return true;
  }();
  static_cast<void>(caught);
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

bool SameFile(const struct stat& status, const platform::FileIdentity* keep) {
  return keep != nullptr && static_cast<std::uint64_t>(status.st_dev) == keep->device &&
         static_cast<std::uint64_t>(status.st_ino) == keep->index;
}

// What a look at a name saw.
struct Look {
  bool exists = false;
  mode_t mode = 0;       // the permission bits of the regular file it replaces
  bool regular = false;  // a regular file of its own, not a link, which may be replaced
  NameFacts facts;
  dev_t device = 0;
  ino_t index = 0;
};

// The kind of file that `mode` says.
NameFacts::Kind KindOf(mode_t mode) {
  if (S_ISREG(mode)) {
    return NameFacts::Kind::kFile;
  }
  if (S_ISDIR(mode)) {
    return NameFacts::Kind::kFolder;
  }
  if (S_ISFIFO(mode)) {
    return NameFacts::Kind::kFifo;
  }
  return S_ISSOCK(mode) ? NameFacts::Kind::kSocket : NameFacts::Kind::kDevice;
}

// What may be done with the final name: kWritten when it may be replaced.
WriteResult LookAt(const char* name, const platform::FileIdentity* keep, Look& look) {
  const platform::SystemCalls& calls = platform::system_calls;
  struct stat status {};
  look = Look();
  NameFacts facts;
  look.exists = calls.lstat(name, &status) == 0;
  facts.link = look.exists && S_ISLNK(status.st_mode);
  // A link is followed to what it leads to, which matters only where it must not be lost.
  const bool seen = look.exists && (!facts.link || calls.stat(name, &status) == 0);
  if (!seen) {
    facts.kind = errno == ENOENT ? NameFacts::Kind::kAbsent : NameFacts::Kind::kUnknown;
    look.facts = facts;
    return MayReplace(facts);
  }
  facts.kind = KindOf(status.st_mode);
  facts.keep = SameFile(status, keep);
  if (AsksWhetherWritable(facts)) {
    facts.writable = calls.access(name, W_OK) == 0;
  }
  const WriteResult result = MayReplace(facts);
  look.facts = facts;
  if (result == WriteResult::kWritten && !facts.link) {
    look.mode = status.st_mode & kPermissionBits;
    look.regular = true;
    look.device = status.st_dev;
    look.index = status.st_ino;
  }
  return result;
}

// The look at what an exchange of names took out: the very file the first look passed needs no
// second one; anything else is looked at in full.
WriteResult LookAgain(const char* hidden, const platform::FileIdentity* keep, const Look& first) {
  struct stat status {};
  if (platform::system_calls.lstat(hidden, &status) != 0) {
    return errno == ENOENT ? WriteResult::kWritten : WriteResult::kCannotWrite;
  }
  if (first.regular && S_ISREG(status.st_mode) && status.st_dev == first.device &&
      status.st_ino == first.index) {
    return WriteResult::kWritten;
  }
  Look unused;
  return LookAt(hidden, keep, unused);
}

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

// Holds the ending signals back for as long as it lives: what the handler is to remove and what
// is there must never differ, so a name is made, or goes, and is noted in one step.
class HoldSignals {
 public:
  HoldSignals() { holding.fetch_add(1); }
  ~HoldSignals() {
    if (holding.fetch_sub(1) == 1) {
      const int signal_number = held_signal.exchange(0);
      if (signal_number != 0) {
        EndOnSignal(signal_number);
      }
    }
  }
  HoldSignals(const HoldSignals&) = delete;
  HoldSignals& operator=(const HoldSignals&) = delete;
};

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
    const HoldSignals hold;
    if (make(hidden.c_str())) {
      pending_file.store(hidden.c_str());
      return true;
    }
    if (errno != EEXIST) {
      return false;
    }
  }
  return false;
}

// Removes the hidden name, or, where it cannot go (an append-only folder, a folder that the
// exchange took out), notes it as left behind. With the ending signals held back.
void RemoveHidden(const char* hidden, Leftover& left) {
  if (platform::system_calls.unlink(hidden) != 0 && errno != ENOENT) {
    left.Note(hidden);
  }
  pending_file.store(nullptr);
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

// Whether a failed call says only that the system or the file system lacks it.
bool Unsupported(int error) {
  return error == ENOSYS || error == EINVAL || error == EOPNOTSUPP || error == ENOTSUP;
}

// What the exchange of names took out of the final name, now under the hidden one, is looked at
// again: a file that may be replaced goes; whatever was put under the name since the first look
// (a folder, a FIFO, the D88 file) goes back under its own name, with no replace, and the new
// file is not written. What can go neither way stays where it is and is noted.
WriteResult SortTakenOut(const char* hidden, const char* name, const platform::FileIdentity* keep,
                         const Look& first, Leftover& left) {
  const platform::SystemCalls& calls = platform::system_calls;
  const WriteResult taken = LookAgain(hidden, keep, first);
  if (taken == WriteResult::kWritten) {
    RemoveHidden(hidden, left);
    return WriteResult::kWritten;
  }
  if (calls.exchange(hidden, name) == 0) {
    // The hidden name now holds what the final name held the moment before: the new file, or,
    // in a race, what another process put there, which is judged as the first was.
    Look unused;
    const WriteResult again = LookAt(hidden, keep, unused);
    if (again == WriteResult::kWritten) {
      RemoveHidden(hidden, left);
    } else {
      pending_file.store(nullptr);
      left.Note(hidden);
    }
    return taken;
  }
  // The final name went (the new file removed by another process): back under it, replacing
  // nothing.
  if (calls.rename_no_replace(hidden, name) != 0) {
    left.Note(hidden);
  }
  pending_file.store(nullptr);
  return taken;
}

// Puts the file under the hidden name in the final name's place. Over a name that is there,
// exchanging the two names and removing the old file under the new one's is the same as a
// rename to anyone who looks at the folder, and on ext4 several times quicker: a rename over a
// file makes ext4 write the new data out first. A name that is absent gets the file by a call
// that replaces nothing; where one appeared meanwhile, the way of a name that is there. With the
// ending signals held back, so that the handler's name is always the hidden one's.
WriteResult PutInPlace(const char* hidden, const char* name, const Look& first,
                       const platform::FileIdentity* keep, Leftover& left) {
  const platform::SystemCalls& calls = platform::system_calls;
  bool exists = first.exists;
  // A name may come and go between the calls; each round follows what the last one found.
  constexpr int kRounds = 4;
  for (int round = 0; round < kRounds; ++round) {
    if (exists) {
      if (calls.exchange(hidden, name) == 0) {
        return SortTakenOut(hidden, name, keep, first, left);
      }
      if (errno == ENOENT) {
        exists = false;
        continue;
      }
      // No exchange here (FUSE, exFAT, an older kernel): a rename over the name, after one more
      // look.
      Look again;
      const WriteResult look = LookAt(name, keep, again);
      if (look != WriteResult::kWritten) {
        return look;
      }
      if (!again.exists) {
        exists = false;
        continue;
      }
      if (calls.rename(hidden, name) != 0) {
        return WriteResult::kCannotWrite;
      }
      pending_file.store(nullptr);
      return WriteResult::kWritten;
    }
    if (calls.rename_no_replace(hidden, name) == 0) {
      pending_file.store(nullptr);
      return WriteResult::kWritten;
    }
    if (errno == EEXIST) {
      exists = true;
      continue;
    }
    if (!Unsupported(errno)) {
      return WriteResult::kCannotWrite;
    }
    // A hard link replaces nothing either, then the hidden name goes.
    if (calls.link(hidden, name) == 0) {
      RemoveHidden(hidden, left);
      return WriteResult::kWritten;
    }
    if (errno == EEXIST) {
      exists = true;
      continue;
    }
    // Neither (FAT, exFAT): a plain rename, which would replace what came under the name since
    // the look.
    if (calls.rename(hidden, name) != 0) {
      return WriteResult::kCannotWrite;
    }
    pending_file.store(nullptr);
    return WriteResult::kWritten;
  }
  return WriteResult::kCannotWrite;
}

// Puts the whole file under the hidden name in place, or removes it where it is not whole or
// cannot go in.
WriteResult Place(const char* hidden, const char* name, bool whole, const Look& first,
                  const platform::FileIdentity* keep, Leftover& left) {
  const HoldSignals hold;
  const WriteResult result =
      whole ? PutInPlace(hidden, name, first, keep, left) : WriteResult::kCannotWrite;
  if (result != WriteResult::kWritten && pending_file.load() != nullptr) {
    RemoveHidden(hidden, left);
  }
  return result;
}

// The folder that holds `name`, for a file made there without a name.
std::string FolderOf(const char* name) {
  const std::string path = name;
  const std::size_t cut = path.find_last_of(kPathSeparators);
  return cut == std::string::npos ? "." : path.substr(0, cut + 1);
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
  return Place(hidden.c_str(), name, closed, appeared, keep, left);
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
  return Place(hidden.c_str(), name, whole, first, keep, left);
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
  pending_file.store(nullptr);
  return written;
}

}  // namespace extract
