// The look at an output's name on POSIX systems: the facts MayReplace decides from, gathered
// with as few calls as the name needs. A name that could be the D88 file without its numbers (a
// file of its size, a spelling of its name) costs more calls, and only such a name.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <string>

#include "extract/output_file_posix.h"
#include "platform/system_calls.h"

namespace extract {

namespace {

bool SameNumbers(const struct stat& status, const platform::FileIdentity* keep) {
  return keep != nullptr && static_cast<std::uint64_t>(status.st_dev) == keep->device &&
         static_cast<std::uint64_t>(status.st_ino) == keep->index;
}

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

// Whether the regular file that `name` leads to, seen as `status`, holds the bytes of the file to
// keep. Opened without waiting, in case a FIFO took the name since.
Compared CompareWithKept(const char* name, const struct stat& status,
                         const platform::FileIdentity& keep) {
  const platform::SystemCalls& calls = platform::system_calls;
  int descriptor = -1;
  do {
    descriptor = calls.open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) {
    return Compared::kUnknown;
  }
  struct stat opened {};
  Compared compared = Compared::kUnknown;
  // What was opened must be what was looked at, or the bytes would say nothing of it.
  if (calls.fstat(descriptor, &opened) == 0 && opened.st_dev == status.st_dev &&
      opened.st_ino == status.st_ino && opened.st_size == status.st_size) {
    compared = CompareBytes(keep.handle, descriptor, keep.size);
  }
  calls.close(descriptor);
  return compared;
}

// Whether `one` and `other` lie in the same folder, by its numbers: a name spelled alike in
// another folder is another file. kUnknown where a folder cannot be looked at.
Compared CompareFolders(const char* one, const char* other) {
  const platform::SystemCalls& calls = platform::system_calls;
  struct stat first {};
  struct stat second {};
  if (calls.stat(FolderOf(one).c_str(), &first) != 0 ||
      calls.stat(FolderOf(other).c_str(), &second) != 0) {
    return Compared::kUnknown;
  }
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino ? Compared::kSame
                                                                        : Compared::kDifferent;
}

enum class Listed { kBoth, kNotBoth, kUnknown };

// Whether the folder of `name` lists both `name`'s own spelling and `kept`'s as they are. A file
// system that tells case apart does, for the two files it holds; one that ignores case holds
// one entry for both, so that at least one of them is listed otherwise.
Listed ListsBoth(const char* name, const char* kept) {
  DIR* folder = opendir(FolderOf(name).c_str());
  if (folder == nullptr) {
    return Listed::kUnknown;
  }
  const char* own = OwnName(name);
  const char* kept_own = OwnName(kept);
  bool own_listed = false;
  bool kept_listed = false;
  errno = 0;
  for (const dirent* entry = readdir(folder); entry != nullptr; entry = readdir(folder)) {
    own_listed = own_listed || std::strcmp(entry->d_name, own) == 0;
    kept_listed = kept_listed || std::strcmp(entry->d_name, kept_own) == 0;
  }
  const bool read_whole = errno == 0;
  closedir(folder);
  if (!read_whole) {
    return Listed::kUnknown;
  }
  return own_listed && kept_listed ? Listed::kBoth : Listed::kNotBoth;
}

// The facts that only the file to keep's bytes and name can give, for a name its numbers did
// not name. False where they could not be had.
bool LookForTheKeptFile(const char* name, const struct stat& status,
                        const platform::FileIdentity& keep, NameFacts& facts) {
  facts.same_size = keep.handle >= 0 && S_ISREG(status.st_mode) &&
                    static_cast<std::int64_t>(status.st_size) == keep.size;
  if (AsksForBytes(facts)) {
    const Compared compared = CompareWithKept(name, status, keep);
    if (compared == Compared::kUnknown) {
      return false;
    }
    facts.same_bytes = compared == Compared::kSame;
  }
  if (keep.path != nullptr && SpelledAlike(name, keep.path)) {
    const Compared folders = CompareFolders(name, keep.path);
    if (folders == Compared::kUnknown) {
      return false;
    }
    facts.twin = folders == Compared::kSame;
  }
  if (AsksWhetherCaseBlind(facts)) {
    const Listed listed = ListsBoth(name, keep.path);
    if (listed == Listed::kUnknown) {
      return false;
    }
    facts.case_blind = listed == Listed::kNotBoth;
  }
  return true;
}

}  // namespace

std::string FolderOf(const char* name) {
  const char* own = OwnName(name);
  return own == name ? std::string(".") : std::string(name, own);
}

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
    // A link whose target cannot be reached (nothing there, a file where a folder should be,
    // a loop of links) leads nowhere, and goes as any link does.
    const bool nowhere = errno == ENOENT || (facts.link && (errno == ENOTDIR || errno == ELOOP));
    facts.kind = nowhere ? NameFacts::Kind::kAbsent : NameFacts::Kind::kUnknown;
    look.facts = facts;
    return MayReplace(facts);
  }
  facts.kind = KindOf(status.st_mode);
  facts.keep = SameNumbers(status, keep);
  // A name takes memory (its folder's path); where there is none left, it cannot be looked at.
  try {
    if (keep != nullptr && !facts.keep && !LookForTheKeptFile(name, status, *keep, facts)) {
      facts.kind = NameFacts::Kind::kUnknown;
    }
  } catch (const std::bad_alloc&) {
    facts.kind = NameFacts::Kind::kUnknown;
  }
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
    look.size = status.st_size;
  }
  return result;
}

WriteResult LookAgain(const char* hidden, const platform::FileIdentity* keep, const Look& first) {
  struct stat status {};
  if (platform::system_calls.lstat(hidden, &status) != 0) {
    return errno == ENOENT ? WriteResult::kWritten : WriteResult::kCannotWrite;
  }
  const bool kept_size = keep != nullptr && keep->handle >= 0 &&
                         static_cast<std::int64_t>(status.st_size) == keep->size;
  if (first.regular && S_ISREG(status.st_mode) && status.st_dev == first.device &&
      status.st_ino == first.index && status.st_size == first.size && !kept_size) {
    return WriteResult::kWritten;
  }
  Look unused;
  return LookAt(hidden, keep, unused);
}

}  // namespace extract
