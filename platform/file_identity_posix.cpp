// Positioned reads on POSIX systems: pread, through the table of system calls.
#include <cerrno>
#include <cstddef>

#include "platform/file_identity.h"
#include "platform/system_calls.h"

namespace platform {

std::int64_t ReadAt(std::intptr_t handle, std::int64_t position, std::uint8_t* destination,
                    std::int64_t count) {
  ssize_t got = -1;
  do {
    got = system_calls.pread(static_cast<int>(handle), destination, static_cast<std::size_t>(count),
                             static_cast<off_t>(position));
  } while (got < 0 && errno == EINTR);
  return got;
}

}  // namespace platform
