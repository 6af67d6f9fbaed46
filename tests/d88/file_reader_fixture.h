// What the tests of FileReader on every platform (file_reader_test.cpp) and on one
// (file_reader_posix_test.cpp, file_reader_linux_test.cpp) share.
#ifndef D88CUT_TESTS_D88_FILE_READER_FIXTURE_H_
#define D88CUT_TESTS_D88_FILE_READER_FIXTURE_H_

#include <cstdint>
#include <filesystem>

#include "d88/file_reader.h"

namespace d88test {

inline constexpr std::int64_t kBuffer = d88::FileReader::kBufferSize;

// Whether the reader's open file is the one `path` names, by the identity the system gives.
inline bool HoldsFile(const d88::FileReader& reader, const std::filesystem::path& path) {
  d88::FileReader other;
  const platform::FileIdentity* held = reader.Identity();
  if (held == nullptr || !other.Open(path.u8string().c_str()) || other.Identity() == nullptr) {
    return false;
  }
  return held->device == other.Identity()->device && held->index == other.Identity()->index;
}

}  // namespace d88test

#endif  // D88CUT_TESTS_D88_FILE_READER_FIXTURE_H_
