// PlausibleHeader: the image header's fields held against what D88 files hold.
#include "d88/d88_header.h"

#include <algorithm>
#include <cstring>

namespace d88 {

namespace {

constexpr std::uint8_t kMediaTypes[] = {kMedia2D, kMedia2DD, kMedia2HD, kMedia1D, kMedia1DD};

constexpr unsigned char kLastControl = 0x1F;
constexpr unsigned char kDelete = 0x7F;

// Needs a NUL-terminated name; an empty one passes, since none_of over an empty range is true.
bool IsText(const char* name) {
  const std::size_t length = std::strlen(name);
  return std::none_of(name, name + length, [](char ch) {
    // Where char is signed, a Shift_JIS byte such as 0x83 would be -125 and count as a control
    // character; as unsigned it is 131 and passes.
    const auto byte = static_cast<unsigned char>(ch);
    return byte <= kLastControl || byte == kDelete;
  });
}

}  // namespace

bool PlausibleHeader(const D88Image& image) {
  const std::uint32_t disk_size = image.DiskSize();
  if (disk_size < kShortHeaderSize || disk_size > kMaxPlausibleDiskSize) {
    return false;
  }
  const int media_type = image.MediaType();
  if (std::none_of(std::begin(kMediaTypes), std::end(kMediaTypes),
                   [media_type](std::uint8_t type) { return type == media_type; })) {
    return false;
  }
  // An offset past the disk size is no track, as 0 is: some tools fill unused entries with
  // FFFFFFFF. Only one that points into the header itself cannot be a D88 file's.
  for (int slot = 0; slot < kShortHeaderSlots; ++slot) {
    const std::uint32_t offset = image.TrackOffset(slot);
    if (offset != 0 && offset < kShortHeaderSize) {
      return false;
    }
  }
  return IsText(image.Name());
}

}  // namespace d88
