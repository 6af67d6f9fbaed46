// Writes one output file so that its name holds either what it held before or all of the new
// bytes, never a part of them, and so that nothing is ever written through the name.
//
// The bytes go to a new file beside the final name, called ".NAME.d88cut-XXXXXX", created
// exclusively and without following links, every write and the close checked. Right before it is
// renamed over the final name, that name is looked at: a name that is, or leads to, anything but
// a regular file (a folder, a FIFO, a socket, a device), the D88 file being read, or a file the
// user may not write is left alone, and so is a name that cannot be looked at. A hard link or a
// symbolic link is replaced, never written through: what it led to keeps its bytes. A replaced
// file keeps its permission bits; a new one, and one that replaces a symbolic link, gets 0666
// less the umask. Whatever fails, the new file is removed. A signal that ends the process (SIGINT,
// SIGTERM, SIGHUP, SIGQUIT, SIGALRM and every other whose default action ends it, but those of a
// crash; Ctrl-C, Ctrl-Break or a closed console on Windows) removes the new file in progress before
// the process ends as the signal ends it, with a core where the signal dumps one. Nothing is synced
// to the disk: a power failure is not this tool's concern.
#ifndef D88CUT_EXTRACT_OUTPUT_FILE_H_
#define D88CUT_EXTRACT_OUTPUT_FILE_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/file_identity.h"

namespace extract {

enum class WriteResult {
  kWritten,
  // The system refused or failed: a full disk, an I/O error, a folder or file the user may not
  // write, or a name that could not be looked at.
  kCannotWrite,
  // The name is, or leads to, a folder, a FIFO, a socket or a device.
  kNotAFile,
  // The name is, or leads to, the file that must not be replaced.
  kProtected,
};

// What a look at the final name found, as each system's writer gathers it: plain facts, from
// which MayReplace alone decides, the same on every system.
struct NameFacts {
  enum class Kind {
    kUnknown,  // the name could not be looked at
    kAbsent,   // nothing is there, or a link that leads nowhere
    kFile,     // a regular file
    kFolder,
    kFifo,
    kSocket,
    kDevice,
  };
  Kind kind = Kind::kUnknown;  // of the name, or of what the link that it is leads to
  bool link = false;           // a symbolic link, replaced rather than written through
  // It is, or leads to, the file that must not be replaced, by the system's numbers.
  bool keep = false;
  // Whether the user may write it in place; looked for only where AsksWhetherWritable says.
  bool writable = false;
  // Where the numbers can lie (a view of a folder gives other ones, FUSE one for each spelling
  // of a name), the file to keep is known by what it is: a regular file of exactly its size...
  bool same_size = false;
  // ...that holds its bytes, compared only where AsksForBytes says;
  bool same_bytes = false;
  // or, in its folder, its own name but for case (see SpelledAlike)...
  bool twin = false;
  // ...where that folder ignores case, looked for only where AsksWhetherCaseBlind says.
  bool case_blind = false;
};

// Whether the name may be replaced (kWritten), and why not: a name that could not be looked at,
// or a file the user may not write, cannot be written; the file to keep is protected, and so
// before anything else; a folder, a FIFO, a socket or a device is not a file. A link goes, never
// what it leads to, so what that may be written does not matter.
WriteResult MayReplace(const NameFacts& facts);
// Whether MayReplace reads `writable` for these facts: a system that must ask for it (a call that
// can fail, and costs time) asks only then.
bool AsksWhetherWritable(const NameFacts& facts);
// Whether MayReplace reads `same_bytes`: only a regular file of the size of the file to keep,
// which its numbers did not already name, is read.
bool AsksForBytes(const NameFacts& facts);
// Whether MayReplace reads `case_blind`: only for a twin of the file to keep.
bool AsksWhetherCaseBlind(const NameFacts& facts);

// Whether the last names of two paths are the same but for the case of ASCII letters, as FAT
// and exFAT match them: what a name could be on a file system that ignores case. Names that
// are exactly the same are so too.
bool SpelledAlike(const char* one, const char* other);

// The last name of `path`: what follows the last of kPathSeparators.
const char* OwnName(const char* path);

// Whether two files open for reading at any position, of `size` bytes each, hold the same
// bytes: kUnknown where a read fails or ends early, as the bytes then cannot be told.
enum class Compared { kSame, kDifferent, kUnknown };
Compared CompareBytes(std::intptr_t one, std::intptr_t other, std::int64_t size);

// What a write could neither remove nor put back, and left under a hidden name beside the final
// one: the new file, the old one it replaced, or what an exchange of names took out of the final
// name.
struct Leftover {
  bool any = false;
  std::string name;  // empty where memory ran out
  // Records `hidden` as left behind.
  void Set(const char* hidden);
};

// What became of one output file.
struct WrittenFile {
  WriteResult result = WriteResult::kCannotWrite;
  Leftover left;
  // Why not, for the messages: what the look at the name found, and the system's error code
  // (errno; GetLastError on Windows) where it refused or failed.
  NameFacts facts;
  int error = 0;
};

// Writes `size` bytes to the file `name` (UTF-8 on Windows, bytes elsewhere). `keep`, when not
// null, is the file that `name` must not lead to.
WrittenFile WriteOutputFile(const char* name, const std::uint8_t* data, std::size_t size,
                            const platform::FileIdentity* keep);

// The characters after which a path's last name begins: the system's own (output_file_*.cpp).
// Declared, not defined, here: the check that Emscripten's -fno-threadsafe-statics wakes
// takes every such declaration for a definition.
// NOLINTNEXTLINE(bugprone-dynamic-static-initializers)
extern const char kPathSeparators[];

// The name of the new file for `name` on attempt `attempt`: ".NAME.d88cut-" and six characters
// in the same folder, told apart by `stamp` (the process and the moment) and the attempt.
std::string TemporaryName(const std::string& name, std::uint64_t stamp, int attempt);

}  // namespace extract

#endif  // D88CUT_EXTRACT_OUTPUT_FILE_H_
