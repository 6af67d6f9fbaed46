// The output writer on Windows: a new file made beside the name, which then takes its place.
#include <windows.h>

#include <chrono>
#include <new>
#include <string>

#include "extract/output_file.h"
#include "extract/output_signals.h"
#include "platform/system_calls.h"
#include "platform/wide_text.h"

namespace extract {

const char kPathSeparators[] = "/\\:";

namespace {

// Another program may hold a name open for a moment: an antivirus scanner, an indexer or a sync
// client opening each new file, or another run looking at the same name. A call that meets it is
// made again after a pause, each twice the one before (2 + 4 + ... + 128 ms, about a quarter of a
// second in all) before the file is said as not written.
constexpr int kTries = 8;
constexpr DWORD kFirstPause = 2;  // milliseconds

bool HeldByAnother(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ||
         error == ERROR_LOCK_VIOLATION || error == ERROR_UNABLE_TO_REMOVE_REPLACED ||
         error == ERROR_UNABLE_TO_MOVE_REPLACEMENT;
}

// Makes `call` (true when it succeeded) until it succeeds, fails for another reason, or has been
// made kTries times; an interrupt stops the tries. GetLastError() is the last call's error.
template <typename Call>
bool Retrying(Call call) {
  DWORD pause = kFirstPause;
  for (int attempt = 1;; ++attempt) {
    if (call()) {
      return true;
    }
    const DWORD error = GetLastError();
    if (attempt == kTries || !HeldByAnother(error) || Stopping()) {
      return false;
    }
    Sleep(pause);
    pause *= 2;
    SetLastError(error);
  }
}

// What the look at the final name found.
struct Look {
  WriteResult result = WriteResult::kCannotWrite;
  bool exists = false;
  DWORD attributes = 0;
  NameFacts facts;
};

std::uint64_t IndexOf(const BY_HANDLE_FILE_INFORMATION& info) {
  return (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
}

std::int64_t SizeOf(const BY_HANDLE_FILE_INFORMATION& info) {
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) |
                                   info.nFileSizeLow);
}

// Opens `name` as the look does, following a link, with `access`: INVALID_HANDLE_VALUE where it
// does not open, another program's brief hold waited out.
HANDLE OpenToLook(const std::wstring& name, DWORD access) {
  HANDLE file = INVALID_HANDLE_VALUE;
  Retrying([&] {
    file = platform::system_calls.create_file(
        name.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    return file != INVALID_HANDLE_VALUE;
  });
  return file;
}

// What a file opened to look at is: its numbers, attributes and size; false where not known.
bool Inform(HANDLE file, BY_HANDLE_FILE_INFORMATION& info) {
  return platform::system_calls.get_file_information(file, &info) != 0;
}

// Whether the file `name` leads to, seen as `seen`, holds the bytes of the file to keep.
Compared CompareWithKept(const std::wstring& name, const BY_HANDLE_FILE_INFORMATION& seen,
                         const platform::FileIdentity& keep) {
  const HANDLE file = OpenToLook(name, GENERIC_READ);
  if (file == INVALID_HANDLE_VALUE) {
    return Compared::kUnknown;
  }
  BY_HANDLE_FILE_INFORMATION opened{};
  Compared compared = Compared::kUnknown;
  // What was opened must be what was looked at, or the bytes would say nothing of it.
  if (Inform(file, opened) && opened.dwVolumeSerialNumber == seen.dwVolumeSerialNumber &&
      IndexOf(opened) == IndexOf(seen) && SizeOf(opened) == SizeOf(seen)) {
    compared = CompareBytes(keep.handle, reinterpret_cast<std::intptr_t>(file), keep.size);
  }
  platform::system_calls.close_handle(file);
  return compared;
}

// The folder of a path in the system's form, as a folder opens: without a last separator but
// at a drive's root.
std::wstring FolderOf(const std::wstring& name) {
  std::wstring folder = name.substr(0, name.find_last_of(L'\\'));
  if (!folder.empty() && folder.back() == L':') {
    folder += L'\\';
  }
  return folder;
}

// Whether two paths in the system's form lie in the same folder, by its numbers; kUnknown where
// a folder cannot be looked at.
Compared CompareFolders(const std::wstring& one, const std::wstring& other) {
  BY_HANDLE_FILE_INFORMATION first{};
  BY_HANDLE_FILE_INFORMATION second{};
  Compared compared = Compared::kUnknown;
  const HANDLE a = OpenToLook(FolderOf(one), FILE_READ_ATTRIBUTES);
  if (a != INVALID_HANDLE_VALUE) {
    const HANDLE b = OpenToLook(FolderOf(other), FILE_READ_ATTRIBUTES);
    if (b != INVALID_HANDLE_VALUE) {
      if (Inform(a, first) && Inform(b, second)) {
        compared = first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
                           IndexOf(first) == IndexOf(second)
                       ? Compared::kSame
                       : Compared::kDifferent;
      }
      platform::system_calls.close_handle(b);
    }
    platform::system_calls.close_handle(a);
  }
  return compared;
}

// Whether the folder lists `name` as it is spelled: a folder that ignores case (as Windows'
// folders do unless told otherwise) lists the one entry it matched under its own spelling.
// Unknown (-1) where the folder cannot be listed.
int ListedAsSpelled(const std::wstring& name) {
  WIN32_FIND_DATAW found{};
  const HANDLE search = FindFirstFileW(name.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    return GetLastError() == ERROR_FILE_NOT_FOUND ? 0 : -1;
  }
  FindClose(search);
  const bool as_spelled =
      name.compare(name.find_last_of(L'\\') + 1, std::wstring::npos, found.cFileName) == 0;
  return as_spelled ? 1 : 0;
}

// The facts that only the file to keep's bytes and name can give, for a name its numbers did
// not name. False where they could not be had.
bool LookForTheKeptFile(const char* narrow, const std::wstring& name,
                        const BY_HANDLE_FILE_INFORMATION& info, const platform::FileIdentity& keep,
                        NameFacts& facts) {
  facts.same_size = keep.handle != -1 && SizeOf(info) == keep.size;
  if (AsksForBytes(facts)) {
    const Compared compared = CompareWithKept(name, info, keep);
    if (compared == Compared::kUnknown) {
      return false;
    }
    facts.same_bytes = compared == Compared::kSame;
  }
  std::wstring kept;
  if (keep.path != nullptr && SpelledAlike(narrow, keep.path)) {
    const Compared folders =
        platform::SystemPath(keep.path, kept) ? CompareFolders(name, kept) : Compared::kUnknown;
    if (folders == Compared::kUnknown) {
      return false;
    }
    facts.twin = folders == Compared::kSame;
  }
  if (AsksWhetherCaseBlind(facts)) {
    const int own = ListedAsSpelled(name);
    const int other = ListedAsSpelled(kept);
    if (own < 0 || other < 0) {
      return false;
    }
    facts.case_blind = own == 0 || other == 0;
  }
  return true;
}

bool SameFile(const BY_HANDLE_FILE_INFORMATION& info, const platform::FileIdentity* keep) {
  return keep != nullptr && info.dwVolumeSerialNumber == keep->device &&
         IndexOf(info) == keep->index;
}

// What may be done with the final name: kWritten when it may be replaced. A symbolic link is
// followed to what it leads to.
Look LookAt(const char* narrow, const std::wstring& name, const platform::FileIdentity* keep) {
  const platform::SystemCalls& calls = platform::system_calls;
  // No access to the data: an open for attributes only meets almost no other program's sharing
  // mode, and the handle is closed again before the new file takes the name.
  const HANDLE file = OpenToLook(name, FILE_READ_ATTRIBUTES);
  NameFacts facts;
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    const bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    facts.kind = missing ? NameFacts::Kind::kAbsent : NameFacts::Kind::kUnknown;
    return {MayReplace(facts), false, 0, facts};
  }
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = Inform(file, info);
  const DWORD info_error = GetLastError();  // what a failed look says, for the message
  // FILE_TYPE_UNKNOWN is also what a failed call returns; only its error tells them apart.
  SetLastError(NO_ERROR);
  const DWORD type = calls.get_file_type(file);
  const bool typed = type != FILE_TYPE_UNKNOWN || GetLastError() == NO_ERROR;
  calls.close_handle(file);
  if (!known) {
    SetLastError(info_error);
  }
  if (known && typed) {
    // The open followed a link to what it leads to, so the name is judged as that file.
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      facts.kind = NameFacts::Kind::kFolder;
    } else {
      facts.kind = type == FILE_TYPE_DISK   ? NameFacts::Kind::kFile
                   : type == FILE_TYPE_PIPE ? NameFacts::Kind::kFifo
                                            : NameFacts::Kind::kDevice;
    }
    facts.keep = SameFile(info, keep);
    // A read-only file stays refused, as a write in place would have been.
    facts.writable = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) == 0;
    // A path takes memory; where there is none left, the name cannot be looked at.
    try {
      if (keep != nullptr && !facts.keep && !LookForTheKeptFile(narrow, name, info, *keep, facts)) {
        facts.kind = NameFacts::Kind::kUnknown;
      }
    } catch (const std::bad_alloc&) {
      facts.kind = NameFacts::Kind::kUnknown;
    }
  }
  return {MayReplace(facts), true, info.dwFileAttributes, facts};
}

// The attributes a replaced file keeps that a new one lacks. Read-only is not among them (such a
// file is not replaced), and the archive bit stays set: the bytes are new.
constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// Gives the new file the attributes of the one it replaces, before it takes its place. ReplaceFileW
// keeps them too on Windows, but not everywhere (Wine), and not when it falls back to a move.
bool CarryAttributes(HANDLE file, DWORD attributes) {
  if ((attributes & kKeptAttributes) == 0) {
    return true;
  }
  FILE_BASIC_INFO basic{};  // times of 0 stay as they are
  basic.FileAttributes = (attributes & kKeptAttributes) | FILE_ATTRIBUTE_ARCHIVE;
  return platform::system_calls.set_file_information(file, FileBasicInfo, &basic, sizeof basic) !=
         0;
}

enum class Replaced { kDone, kFailed, kOldGone };

// The new file takes the final name. Over a file, ReplaceFileW, so that the name keeps its
// security descriptor, attributes and streams; a name that is gone by then, or was never there,
// is taken by a move.
Replaced TakeTheName(const std::wstring& temporary, const std::wstring& final_name, bool exists) {
  bool old_gone = false;
  const bool done = Retrying([&] {
    if (exists && !old_gone) {
      if (platform::system_calls.replace_file(final_name.c_str(), temporary.c_str(), nullptr,
                                              REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                                              nullptr) != 0) {
        return true;
      }
      const DWORD error = GetLastError();
      // This error says that the old file is gone and the new one still has its own name.
      old_gone = error == ERROR_UNABLE_TO_MOVE_REPLACEMENT;
      if (error != ERROR_FILE_NOT_FOUND) {
        return false;
      }
    }
    return platform::system_calls.move_file(temporary.c_str(), final_name.c_str(),
                                            MOVEFILE_REPLACE_EXISTING) != 0;
  });
  if (done) {
    return Replaced::kDone;
  }
  return old_gone ? Replaced::kOldGone : Replaced::kFailed;
}

// The new file stands in the final name's folder: its full path is that folder's and its own
// name, so the current folder is asked for only once a file.
HANDLE CreateNew(const std::string& name, const std::wstring& final_name, std::wstring& temporary) {
  const auto stamp =
      static_cast<std::uint64_t>(GetCurrentProcessId()) << 32 ^
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  constexpr int kAttempts = 100;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    // A name takes memory; where there is none left, no file is made and none is left behind.
    try {
      const std::string path = TemporaryName(name, stamp, attempt);
      std::wstring own;
      if (!platform::Widen(path.substr(path.find_last_of(kPathSeparators) + 1), own)) {
        return INVALID_HANDLE_VALUE;
      }
      const std::size_t folder = final_name.find_last_of(L'\\') + 1;
      temporary.reserve(folder + own.size());
      temporary.assign(final_name, 0, folder);
      temporary += own;
    } catch (const std::bad_alloc&) {
      return INVALID_HANDLE_VALUE;
    }
    // CREATE_NEW neither opens nor follows what is already there, links included.
    const HANDLE file = platform::system_calls.create_file(
        temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) {
      return file;
    }
  }
  return INVALID_HANDLE_VALUE;
}

bool WriteAll(HANDLE file, const std::uint8_t* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    constexpr std::size_t kChunk = std::size_t{1} << 30;
    const auto count = static_cast<DWORD>(size - done < kChunk ? size - done : kChunk);
    DWORD wrote = 0;
    if (platform::system_calls.write_file(file, data + done, count, &wrote, nullptr) == 0 ||
        wrote == 0) {
      return false;
    }
    done += wrote;
  }
  return true;
}

WriteResult WriteLocked(const char* name, const std::uint8_t* data, std::size_t size,
                        NameFacts& facts, const platform::FileIdentity* keep) {
  const platform::SystemCalls& calls = platform::system_calls;
  std::string narrow;
  std::wstring final_name;
  std::wstring temporary;
  // Paths travel as UTF-8 and become UTF-16 only here, so that every name the file system can
  // hold is written, whatever the system's code page; in full form, so that a long folder is no
  // limit. A name takes memory, its copy as a string too; where there is none left, nothing is
  // made.
  try {
    narrow = name;
    if (!platform::SystemPath(narrow, final_name)) {
      return WriteResult::kCannotWrite;
    }
  } catch (const std::bad_alloc&) {
    return WriteResult::kCannotWrite;
  }
  const HANDLE file = CreateNew(narrow, final_name, temporary);
  if (file == INVALID_HANDLE_VALUE) {
    return WriteResult::kCannotWrite;
  }
  Look look;
  if (WriteAll(file, data, size)) {
    look = LookAt(name, final_name, keep);
    facts = look.facts;
  }
  WriteResult result = look.result;
  if (result == WriteResult::kWritten && look.exists && !CarryAttributes(file, look.attributes)) {
    result = WriteResult::kCannotWrite;
  }
  if (calls.close_handle(file) == 0 && result == WriteResult::kWritten) {
    result = WriteResult::kCannotWrite;
  }
  Replaced replaced = Replaced::kFailed;
  if (result == WriteResult::kWritten && !Stopping()) {
    replaced = TakeTheName(temporary, final_name, look.exists);
  }
  if (replaced != Replaced::kDone) {
    result = result == WriteResult::kWritten ? WriteResult::kCannotWrite : result;
    // Where the old file is gone already, the new one is kept under its own name rather than
    // lose both.
    if (replaced != Replaced::kOldGone) {
      calls.delete_file(temporary.c_str());
    }
  }
  return result;
}

}  // namespace

WrittenFile WriteOutputFile(const char* name, const std::uint8_t* data, std::size_t size,
                            const platform::FileIdentity* keep) {
  CatchEndingSignals();
  const EndingHold hold;
  WrittenFile written;
  written.result = WriteLocked(name, data, size, written.facts, keep);
  written.error =
      written.result == WriteResult::kCannotWrite ? static_cast<int>(GetLastError()) : 0;
  return written;
}

}  // namespace extract
