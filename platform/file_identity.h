// What tells one file from every other, as the system names it, so that no output replaces the
// D88 file being read under any name.
#ifndef D88CUT_PLATFORM_FILE_IDENTITY_H_
#define D88CUT_PLATFORM_FILE_IDENTITY_H_

#include <cstdint>

namespace platform {

// Device and inode, or volume serial and file index; and, for where those numbers lie (a view of
// a folder through bindfs or overlayfs, FUSE's numbers for each spelling of a name on FAT), what
// else tells the file: its bytes, read through the descriptor already open, and its name.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t index = 0;
  // A descriptor (or HANDLE) open for reading at any position; -1 where the file cannot be read
  // so (a stream, which no name that could be replaced leads to).
  std::intptr_t handle = -1;
  // Its length in bytes; -1 where `handle` is.
  std::int64_t size = -1;
  // The name it was opened by, as its opener gave it (which keeps that text while the file is
  // open); null where unknown.
  const char* path = nullptr;
};

// Reads up to `count` bytes at `position` of the file open as `handle`, leaving no position
// behind that matters: the bytes read, 0 at the end, -1 where the read failed.
std::int64_t ReadAt(std::intptr_t handle, std::int64_t position, std::uint8_t* destination,
                    std::int64_t count);

}  // namespace platform

#endif  // D88CUT_PLATFORM_FILE_IDENTITY_H_
