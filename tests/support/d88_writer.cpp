// The test D88 writer: images built in memory from tracks of records, byte by byte.
#include "d88_writer.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace d88test {

// Each label is 16 bytes long, and the three differ in the letter between the brackets alone. The
// escape \xA5 ends before the X because X is not a hexadecimal digit; a digit or a letter from A
// to F put there would be read as part of the escape.
const std::string kDiskALabel = "(a)SYSTEM\xA5X1 D'\xA5";
const std::string kDiskBLabel = "(b)SYSTEM\xA5X1 D'\xA5";
const std::string kUserDiskLabel = "(c)SYSTEM\xA5X1 D'\xA5";

// Low byte first: 0x1234 is stored as 34 12. at() throws on an offset outside the bytes, so a
// wrong field position stops the test and does not write past the end.
void PutLe16(Bytes& bytes, std::size_t offset, std::uint16_t value) {
  bytes.at(offset) = static_cast<std::uint8_t>(value);
  bytes.at(offset + 1) = static_cast<std::uint8_t>(value >> 8);
}

void PutLe32(Bytes& bytes, std::size_t offset, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    bytes.at(offset + i) = static_cast<std::uint8_t>(value >> (8 * i));
  }
}

void Append(Bytes& to, const Bytes& bytes) {
  to.insert(to.end(), bytes.begin(), bytes.end());
}

// Adds up the tracks in the map's slot order, the order Build writes them in, and ignores
// track_offsets. On the standard disk slot 1 starts at 688 + 16 * (16 + 256) = 5040. A change to
// the layout in Build has to be made here too.
std::uint32_t Image::TrackOffset(int slot) const {
  std::size_t offset = kHeaderBytes;
  for (const auto& [track_slot, records] : tracks) {
    if (track_slot == slot) {
      return static_cast<std::uint32_t>(offset);
    }
    for (const Record& record : records) {
      offset += kRecordHeaderBytes + record.data.size();
    }
  }
  return 0;
}

// The header is laid down as zeros and filled in as the tracks are appended, because a track's
// offset is the length reached just before its first record.
Bytes Image::Build() const {
  Bytes out(kHeaderBytes, 0);
  std::copy_n(name.begin(), std::min<std::size_t>(name.size(), 16), out.begin());
  out[0x1B] = media_type;
  for (const auto& [slot, records] : tracks) {
    // Slots 0 to 163 fit: the entry of slot 163 is at 0x2AC, the last four bytes of the header.
    PutLe32(out, 0x20 + 4 * static_cast<std::size_t>(slot), static_cast<std::uint32_t>(out.size()));
    for (const Record& record : records) {
      Bytes header(kRecordHeaderBytes, 0);
      header[0] = record.c;
      header[1] = record.h;
      header[2] = record.r;
      header[3] = record.n;
      header[7] = record.deleted_mark;
      header[8] = record.status;
      PutLe16(header, 4, record.sector_count.value_or(static_cast<std::uint16_t>(records.size())));
      PutLe16(header, 0x0E,
              record.data_size.value_or(static_cast<std::uint16_t>(record.data.size())));
      Append(out, header);
      Append(out, record.data);
    }
  }
  // Done after the tracks so that these values win over the computed ones; a slot without records
  // can be given an offset as well.
  for (const auto& [slot, offset] : track_offsets) {
    PutLe32(out, 0x20 + 4 * static_cast<std::size_t>(slot), offset);
  }
  // Last, since the default is the finished length.
  PutLe32(out, 0x1C, disk_size.value_or(static_cast<std::uint32_t>(out.size())));
  return out;
}

Bytes SectorPattern(int slot, int r, std::size_t size) {
  static const Bytes kAwkward = {0x1A, 0x0D, 0x0A, 0x0A, 0x00, 0x0D};
  Bytes data(size);
  // The multiplier is odd, so different slot and sector pairs, with R below 256, start from
  // different states.
  std::uint32_t state = static_cast<std::uint32_t>(slot * 256 + r) * 2654435761U + 1;
  for (std::size_t i = 0; i < size; ++i) {
    state = state * 1103515245U + 12345U;
    // Bits 16 to 23 are taken because the low bits of such a generator repeat after a few steps.
    data[i] = i < kAwkward.size() ? kAwkward[i] : static_cast<std::uint8_t>(state >> 16);
  }
  // Which sector this is, readable in a hex dump.
  if (size >= 8) {
    data[6] = static_cast<std::uint8_t>(slot);
    data[7] = static_cast<std::uint8_t>(r);
  }
  return data;
}

Image StandardDisk() {
  Image image;
  image.name = "d88cut test";
  for (int slot = 0; slot < 80; ++slot) {
    std::vector<Record>& track = image.tracks[slot];
    for (int r = 1; r <= 16; ++r) {
      // Slot 5 becomes C 2 H 1. The two empty braces leave sector_count and data_size unset, so
      // Build works them out.
      track.push_back({static_cast<std::uint8_t>(slot >> 1),
                       static_cast<std::uint8_t>(slot & 1),
                       static_cast<std::uint8_t>(r),
                       1,
                       SectorPattern(slot, r),
                       {},
                       {}});
    }
  }
  return image;
}

Image LabelledDisk(const std::string& label) {
  Image image = StandardDisk();
  Bytes data = SectorPattern(0, 17);
  std::copy(label.begin(), label.end(), data.begin());
  // Right after the label, the bytes a text-mode stream would change.
  const Bytes awkward = {0x1A, 0x0D, 0x0A, 0x0A, 0x00, 0x0D};
  std::copy(awkward.begin(), awkward.end(), data.begin() + static_cast<long>(label.size()));
  // As the 17th record of slot 0 it raises the sector count that Build writes into every header of
  // that track to 17.
  image.tracks[0].push_back({0, 0, 17, 1, data, {}, {}});
  return image;
}

Image LabelOnly(const std::string& label) {
  Image image;
  Bytes data(256, 0);
  std::copy(label.begin(), label.end(), data.begin());
  image.tracks[0] = {{0, 0, 17, 1, data, {}, {}}};
  return image;
}

Bytes Concat(const std::vector<Image>& images) {
  Bytes out;
  for (const Image& image : images) {
    // Track offsets count from the start of their own image, so the images can be joined
    // unchanged.
    Append(out, image.Build());
  }
  return out;
}

void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // The flush brings a failed write to light here; a failed open shows here too.
  if (!out.flush()) {
    throw std::runtime_error("cannot write " + path.string());
  }
}

Bytes ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened gives no bytes and no exception.
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace d88test
