// Positioned reads on Windows: ReadFile at an offset, through the table of system calls. The
// handle's own position moves, which no reader of it relies on.
#include <windows.h>

#include "platform/file_identity.h"
#include "platform/system_calls.h"

namespace platform {

std::int64_t ReadAt(std::intptr_t handle, std::int64_t position, std::uint8_t* destination,
                    std::int64_t count) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(position) & 0xFFFFFFFFU);
  at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(position) >> 32);
  DWORD got = 0;
  // NOLINTNEXTLINE(performance-no-int-to-ptr): the handle travels as an integer
  if (system_calls.read_file(reinterpret_cast<HANDLE>(handle), destination,
                             static_cast<DWORD>(count), &got, &at) == 0) {
    return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
  }
  return got;
}

}  // namespace platform
