// SHA-1 of a file's bytes, as the account keeps it for each file written: the digest that
// catalogues of preserved disks record, so that a copy can be checked against the log.
#ifndef D88CUT_EXTRACT_SHA1_H_
#define D88CUT_EXTRACT_SHA1_H_

#include <array>
#include <cstddef>
#include <cstdint>

namespace extract {

inline constexpr std::size_t kSha1Size = 20;
using Sha1Digest = std::array<std::uint8_t, kSha1Size>;

Sha1Digest Sha1(const std::uint8_t* data, std::size_t size);

}  // namespace extract

#endif  // D88CUT_EXTRACT_SHA1_H_
