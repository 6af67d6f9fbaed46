// Whether an image header reads as one that a tool making D88 files wrote: what tells a D88 file
// from a file of some other kind (a text, an archive, random bytes) given the name of one. The
// reader itself takes any header; this only says whether the bytes can be a D88 file at all.
#ifndef D88CUT_D88_D88_HEADER_H_
#define D88CUT_D88_D88_HEADER_H_

#include <cstdint>

#include "d88/d88_image.h"

namespace d88 {

// The media types that D88 files record, in byte 0x1B.
inline constexpr std::uint8_t kMedia2D = 0x00;
inline constexpr std::uint8_t kMedia2DD = 0x10;
inline constexpr std::uint8_t kMedia2HD = 0x20;
inline constexpr std::uint8_t kMedia1D = 0x30;
inline constexpr std::uint8_t kMedia1DD = 0x40;

// Some tools write a header of 160 track entries (0x2A0 bytes) and let the first track begin
// where entry 160 would stand; the entries past 160 then hold that track's first bytes.
inline constexpr int kShortHeaderSlots = 160;
inline constexpr std::uint32_t kShortHeaderSize = kTrackTableOffset + kShortHeaderSlots * 4;
static_assert(kShortHeaderSize == 0x2A0, "the shorter header ends with its 160 entries");

// The largest floppy, a 2.88 MB disk of 80 cylinders, 2 heads and 36 sectors of 512 bytes,
// takes 3,041,968 bytes with its record headers and the image header; twice that and more
// leaves room for copies and odd tracks, and no random four bytes fall under it by chance
// (1 in 512).
inline constexpr std::uint32_t kMaxPlausibleDiskSize = 8U << 20;

// True when the current image's header can be a D88 image header:
// - its disk size is at least the shorter header (0x2A0) and at most kMaxPlausibleDiskSize;
// - its media type is one of the five above;
// - none of the first 160 track offsets points into the shorter header: each is 0 or past the
//   disk size (no track), or lies after the shorter header;
// - its name, up to the first NUL or all 16 bytes, holds no control character (00 to 1F, 7F),
//   so that it is text, in ASCII or Shift_JIS.
// False when no image is current.
bool PlausibleHeader(const D88Image& image);

}  // namespace d88

#endif  // D88CUT_D88_D88_HEADER_H_
