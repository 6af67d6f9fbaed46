// What tells one file from every other, as the system names it, so that no output replaces the
// D88 file being read under any name.
#ifndef D88CUT_PLATFORM_FILE_IDENTITY_H_
#define D88CUT_PLATFORM_FILE_IDENTITY_H_

#include <cstdint>

namespace platform {

// Device and inode, or volume serial and file index.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t index = 0;
};

}  // namespace platform

#endif  // D88CUT_PLATFORM_FILE_IDENTITY_H_
