// Putting the new file, whole under its hidden name, in the final name's place on POSIX systems.
//
// Over a name that is there, the two names are exchanged and the old file goes under the new
// one's name: the same as a rename to anyone who looks at the folder, and on ext4 several times
// quicker, as a rename over a file makes ext4 write the new data out first. A name that is
// absent gets the file by a call that replaces nothing (RENAME_NOREPLACE, else a hard link);
// only where the system has neither (FAT, exFAT) by a plain rename, which replaces what appears
// under the name after the look. Each way is one function, tried in that order; one that meets a
// name that came, or went, since the look hands over to the way for that.
#include <cerrno>

#include "extract/output_file_posix.h"
#include "extract/output_signals.h"
#include "platform/system_calls.h"

namespace extract {

namespace {

// What one way of placing the file came to.
enum class Way {
  kPlaced,      // the file has the final name
  kRefused,     // it cannot, and why is in `result`
  kNameCame,    // a name is there now: the ways over a name follow
  kNameWent,    // the name is gone: the ways that replace nothing follow
  kUnsupported  // not on this system or file system: the next way follows
};

struct Tried {
  Way way;
  WriteResult result;
};

constexpr Tried kPlaced{Way::kPlaced, WriteResult::kWritten};
constexpr Tried kFailed{Way::kRefused, WriteResult::kCannotWrite};

// Whether a failed call says only that the system or the file system lacks it.
bool Unsupported(int error) {
  return error == ENOSYS || error == EINVAL || error == EOPNOTSUPP || error == ENOTSUP;
}

// What a call that replaces nothing came to, by its errno where it failed.
Tried FailedWithoutReplacing() {
  if (errno == EEXIST) {
    return {Way::kNameCame, WriteResult::kCannotWrite};
  }
  return Unsupported(errno) ? Tried{Way::kUnsupported, WriteResult::kCannotWrite} : kFailed;
}

// The file takes the name by a rename that replaces nothing.
Tried RenameWithoutReplacing(const char* hidden, const char* name) {
  if (platform::system_calls.rename_no_replace(hidden, name) == 0) {
    SetFileInProgress(nullptr);
    return kPlaced;
  }
  return FailedWithoutReplacing();
}

// A hard link replaces nothing either; then the hidden name goes. A file system without hard
// links refuses one in its own words (EPERM on FAT), so any refusal but a name that is there
// leaves it to the next way.
Tried LinkThenUnlink(const char* hidden, const char* name, Leftover& left) {
  if (platform::system_calls.link(hidden, name) == 0) {
    RemoveHidden(hidden, left);
    return kPlaced;
  }
  return {errno == EEXIST ? Way::kNameCame : Way::kUnsupported, WriteResult::kCannotWrite};
}

// Where neither of those exists: a rename that would replace what came under the name since the
// look.
Tried PlainRename(const char* hidden, const char* name) {
  if (platform::system_calls.rename(hidden, name) != 0) {
    return kFailed;
  }
  SetFileInProgress(nullptr);
  return kPlaced;
}

// What the exchange of names took out of the final name, now under the hidden one, is looked at
// again: a file that may be replaced goes; whatever was put under the name since the first look
// (a folder, a FIFO, the D88 file) goes back under its own name, with no replace, and the new
// file is not written. What can go neither way stays where it is and is recorded.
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
      SetFileInProgress(nullptr);
      left.Set(hidden);
    }
    return taken;
  }
  // The final name went (the new file removed by another process): back under it, replacing
  // nothing.
  if (calls.rename_no_replace(hidden, name) != 0) {
    left.Set(hidden);
  }
  SetFileInProgress(nullptr);
  return taken;
}

// Over a name that is there: the exchange of the two names.
Tried Exchange(const char* hidden, const char* name, const Look& first,
               const platform::FileIdentity* keep, Leftover& left) {
  if (platform::system_calls.exchange(hidden, name) == 0) {
    return {Way::kPlaced, SortTakenOut(hidden, name, keep, first, left)};
  }
  if (errno == ENOENT) {
    return {Way::kNameWent, WriteResult::kCannotWrite};
  }
  // No exchange here (FUSE, exFAT, an older kernel), or it failed: the next way decides.
  return {Way::kUnsupported, WriteResult::kCannotWrite};
}

// Over a name that is there, where there is no exchange: a rename over it, after one more look.
Tried LookThenRename(const char* hidden, const char* name, const platform::FileIdentity* keep) {
  Look again;
  const WriteResult look = LookAt(name, keep, again);
  if (look != WriteResult::kWritten) {
    return {Way::kRefused, look};
  }
  if (!again.exists) {
    return {Way::kNameWent, WriteResult::kCannotWrite};
  }
  return PlainRename(hidden, name);
}

// The ways for an absent name, in order, until one places the file or says why not.
Tried PlaceUnderAbsentName(const char* hidden, const char* name, Leftover& left) {
  Tried tried = RenameWithoutReplacing(hidden, name);
  if (tried.way == Way::kUnsupported) {
    tried = LinkThenUnlink(hidden, name, left);
  }
  return tried.way == Way::kUnsupported ? PlainRename(hidden, name) : tried;
}

// The ways for a name that is there, in order.
Tried PlaceOverName(const char* hidden, const char* name, const Look& first,
                    const platform::FileIdentity* keep, Leftover& left) {
  const Tried tried = Exchange(hidden, name, first, keep, left);
  return tried.way == Way::kUnsupported ? LookThenRename(hidden, name, keep) : tried;
}

// The file takes the final name, by the ways for what the last call found there. With the ending
// signals held back, so that the handler's name is always the hidden one's.
WriteResult TakeName(const char* hidden, const char* name, const Look& first,
                     const platform::FileIdentity* keep, Leftover& left) {
  bool exists = first.exists;
  // A name may come and go between the calls; it is followed a few times, then given up on.
  constexpr int kRounds = 4;
  for (int round = 0; round < kRounds; ++round) {
    const Tried tried = exists ? PlaceOverName(hidden, name, first, keep, left)
                               : PlaceUnderAbsentName(hidden, name, left);
    if (tried.way != Way::kNameCame && tried.way != Way::kNameWent) {
      return tried.result;
    }
    exists = tried.way == Way::kNameCame;
  }
  return WriteResult::kCannotWrite;
}

}  // namespace

void RemoveHidden(const char* hidden, Leftover& left) {
  if (platform::system_calls.unlink(hidden) != 0 && errno != ENOENT) {
    left.Set(hidden);
  }
  SetFileInProgress(nullptr);
}

WriteResult PlaceOrRemove(const char* hidden, const char* name, bool whole, const Look& first,
                          const platform::FileIdentity* keep, Leftover& left) {
  const EndingHold hold;
  const WriteResult result =
      whole ? TakeName(hidden, name, first, keep, left) : WriteResult::kCannotWrite;
  if (result != WriteResult::kWritten && FileInProgress() != nullptr) {
    RemoveHidden(hidden, left);
  }
  return result;
}

}  // namespace extract
