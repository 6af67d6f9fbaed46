// PlausibleHeader against headers made by the test writer and then changed one field at a time:
// each rule's boundary, the value just inside against the value just outside.
#include "d88/d88_header.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "d88/d88_image.h"
#include "d88_writer.h"
#include "test_util.h"

namespace d88test {
namespace {

constexpr std::size_t kMediaTypeByte = 0x1B;
constexpr std::size_t kDiskSizeField = 0x1C;
constexpr std::size_t kTrackTable = 0x20;

// A two-track image: slot 0 right after the header, slot 1 after it.
Image TwoTracks() {
  Image image;
  image.name = "DISK";
  image.tracks[0] = {{0, 0, 1, 1, Bytes(256, 0xE5), {}, {}}};
  image.tracks[1] = {{0, 1, 1, 1, Bytes(256, 0xE5), {}, {}}};
  return image;
}

void PutName(Bytes& header, const std::string& name) {
  std::fill(header.begin(), header.begin() + 16, 0);
  std::copy(name.begin(), name.end(), header.begin());
}

// The same image with a header of 160 entries, as some tools write it: the first track starts
// at 0x2A0, so that entries 160 to 163 hold its first record's header bytes.
Bytes ShortHeader(const Image& image) {
  Bytes bytes = image.Build();
  bytes.erase(bytes.begin() + 0x2A0, bytes.begin() + 0x2B0);
  for (int slot = 0; slot < 160; ++slot) {
    const std::uint32_t offset = image.TrackOffset(slot);
    if (offset != 0) {
      PutLe32(bytes, kTrackTable + (4 * static_cast<std::size_t>(slot)), offset - 16);
    }
  }
  PutLe32(bytes, kDiskSizeField, static_cast<std::uint32_t>(bytes.size()));
  return bytes;
}

TEST(PlausibleHeader, HoldsEachFieldToWhatD88FilesHold) {
  const Image image = TwoTracks();
  const Bytes built = image.Build();
  const auto size = static_cast<std::uint32_t>(built.size());
  const std::uint32_t second_track = image.TrackOffset(1);
  struct Case {
    const char* what;
    std::function<void(Bytes&)> change;
    bool plausible;
  };
  // Every track gone, so that the disk size alone decides.
  const auto no_tracks = [](Bytes& bytes, std::uint32_t disk_size) {
    std::fill(bytes.begin() + kTrackTable, bytes.begin() + 0x2B0, 0);
    PutLe32(bytes, kDiskSizeField, disk_size);
  };
  const auto media = [](std::uint8_t type) {
    return [type](Bytes& bytes) { bytes[kMediaTypeByte] = type; };
  };
  const auto track = [](int slot, std::uint32_t offset) {
    return [slot, offset](Bytes& bytes) {
      PutLe32(bytes, kTrackTable + (4 * static_cast<std::size_t>(slot)), offset);
    };
  };
  // Every entry but those of the two tracks set to `offset`.
  const auto unused_entries = [](std::uint32_t offset) {
    return [offset](Bytes& bytes) {
      for (int slot = 2; slot < d88::kTrackSlots; ++slot) {
        PutLe32(bytes, kTrackTable + (4 * static_cast<std::size_t>(slot)), offset);
      }
    };
  };
  const auto name = [](const std::string& text) {
    return [text](Bytes& bytes) { PutName(bytes, text); };
  };
  const Case cases[] = {
      {"as the writer builds it", [](Bytes&) {}, true},
      {"a header of 160 entries", [&image](Bytes& bytes) { bytes = ShortHeader(image); }, true},
      // The disk size.
      {"disk size 0", [&](Bytes& bytes) { no_tracks(bytes, 0); }, false},
      {"disk size 0x29F", [&](Bytes& bytes) { no_tracks(bytes, 0x29F); }, false},
      {"disk size 0x2A0, no track", [&](Bytes& bytes) { no_tracks(bytes, 0x2A0); }, true},
      {"disk size 8 MiB", [&](Bytes& bytes) { no_tracks(bytes, 8U << 20); }, true},
      {"disk size 8 MiB + 1", [&](Bytes& bytes) { no_tracks(bytes, (8U << 20) + 1); }, false},
      {"disk size FFFFFFFF", [&](Bytes& bytes) { no_tracks(bytes, 0xFFFFFFFF); }, false},
      // The media type.
      {"media 2D", media(0x00), true},
      {"media 2DD", media(0x10), true},
      {"media 2HD", media(0x20), true},
      {"media 1D", media(0x30), true},
      {"media 1DD", media(0x40), true},
      {"media 01", media(0x01), false},
      {"media 0F", media(0x0F), false},
      {"media 50", media(0x50), false},
      {"media FF", media(0xFF), false},
      // The track offsets: one past the disk size is no track, as 0 is.
      {"a track at 1, inside the header", track(5, 1), false},
      {"a track at 0x29F, inside the header", track(5, 0x29F), false},
      {"a track at 0x2A0", track(5, 0x2A0), true},
      {"a track at the disk size", track(5, size), true},
      {"a track one byte past the disk size", track(5, size + 1), true},
      {"a track at FFFFFFFF", track(5, 0xFFFFFFFF), true},
      {"every unused entry FFFFFFFF", unused_entries(0xFFFFFFFF), true},
      {"every unused entry one byte past the disk size", unused_entries(size + 1), true},
      {"slot 0 inside the header", track(0, 16), false},
      {"slot 159 inside the header", track(159, 16), false},
      {"slot 160 inside the header", track(160, 16), true},
      {"slot 163 inside the header", track(163, 16), true},
      {"the second track moved to the end", track(1, second_track + 256), true},
      // The name.
      {"an empty name", name(""), true},
      {"16 characters, no NUL", name("SIXTEEN CHARS!!!"), true},
      {"a Shift_JIS name", name("\x83\x66\x83\x42\x83\x58\x83\x4E"), true},
      {"halfwidth katakana", name("\xA6\xDD"), true},
      {"a space", name("A B"), true},
      {"a newline", name("line one\nline"), false},
      {"a tab", name("A\tB"), false},
      {"byte 1F", name("A\x1F"), false},
      {"byte 7F", name("A\x7F"), false},
      {"a control byte after the NUL", name(std::string("A\0\n", 3)), true},
  };
  TempDir dir;
  const auto path = dir / "disk.d88";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes bytes = built;
    c.change(bytes);
    WriteFile(path, bytes);
    d88::D88Image reader;
    ASSERT_TRUE(reader.Open(path.string().c_str()));
    ASSERT_TRUE(reader.SelectImage(0));
    EXPECT_EQ(d88::PlausibleHeader(reader), c.plausible);
  }
}

// With no image current there is no header to hold: not one of a D88 file.
TEST(PlausibleHeader, NoImageIsNoHeader) {
  TempDir dir;
  const auto path = dir / "disk.d88";
  WriteFile(path, TwoTracks().Build());
  d88::D88Image reader;
  ASSERT_TRUE(reader.Open(path.string().c_str()));
  EXPECT_FALSE(d88::PlausibleHeader(reader));
  ASSERT_TRUE(reader.SelectImage(0));
  ASSERT_TRUE(d88::PlausibleHeader(reader));
  EXPECT_FALSE(reader.SelectImage(1));
  EXPECT_FALSE(d88::PlausibleHeader(reader));
}

}  // namespace
}  // namespace d88test
