// Writes the fuzzers' seed corpora and dictionary with the test tree's D88 writer:
//   make_corpus DIR  ->  DIR/run/*, DIR/reader/* and DIR/d88.dict
// Run seeds are D88 files; reader seeds are the same files followed by a tail of parameters.
// The disks, their labels and the tracks their cuts read come from the catalogue.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "d88_writer.h"
#include "extract/catalogue.h"

namespace {

namespace fs = std::filesystem;
using d88test::Bytes;
using d88test::Image;

std::string Label(const extract::DiskKind& disk) {
  return std::string(disk.label.begin(), disk.label.end());
}

// The disk kind with this label.
const extract::DiskKind& Kind(const std::string& label) {
  const auto* const found =
      std::find_if(std::begin(extract::kDiskKinds), std::end(extract::kDiskKinds),
                   [&label](const extract::DiskKind& disk) { return Label(disk) == label; });
  if (found == std::end(extract::kDiskKinds)) {
    throw std::invalid_argument("no disk kind has the label " + label);
  }
  return *found;
}

// The track slots a disk's cuts read: each file's first, through the one its last sector is in.
std::set<int> CutSlots(const extract::DiskKind& disk) {
  constexpr int kSectorBytes = 128 << extract::kSizeCode;
  constexpr int kSectorsPerTrack = extract::kLastSector - extract::kFirstSector + 1;
  std::set<int> slots;
  extract::ForEachFile(disk, [&slots](const char* /*name*/, const extract::Extent& file) {
    const int sectors = (file.length + kSectorBytes - 1) / kSectorBytes;
    const int last =
        file.slot + (file.first_sector - extract::kFirstSector + sectors - 1) / kSectorsPerTrack;
    for (int slot = file.slot; slot <= last; ++slot) {
      slots.insert(slot);
    }
  });
  return slots;
}

// A labelled disk with only the tracks that the label and the cuts use, to keep seeds small.
Image Sparse(const extract::DiskKind& disk) {
  const Image full = d88test::LabelledDisk(Label(disk));
  Image image;
  image.tracks[extract::kLabelSlot] = full.tracks.at(extract::kLabelSlot);
  for (int slot : CutSlots(disk)) {
    image.tracks[slot] = full.tracks.at(slot);
  }
  return image;
}

// A track of awkward records: count 0, a duplicate ID, sizes that differ from N.
Image Awkward() {
  Image image = d88test::LabelOnly(d88test::kDiskBLabel);
  std::vector<d88test::Record>& track = image.tracks[59];
  track.push_back({29, 1, 1, 1, Bytes(256, 1), {}, {}});
  track.push_back({29, 1, 1, 1, Bytes(256, 2), {}, {}});
  track.push_back({29, 1, 2, 2, Bytes(100, 3), {}, {}});
  track.push_back({29, 1, 3, 1, Bytes(256, 4), std::uint16_t{0}, {}});
  image.tracks[61] = {{30, 1, 1, 1, Bytes(300, 5), std::uint16_t{9}, std::uint16_t{600}}};
  image.track_offsets[62] = 0xFFFFFFFF;
  return image;
}

// A disk whose cuts read sectors the dump flags: every status the controller gives, a
// deleted-data mark, a later record with other data and one with the same data.
Image Flagged(const extract::DiskKind& disk) {
  Image image = Sparse(disk);
  const std::uint8_t statuses[] = {0x10, 0xA0, 0xB0, 0xE0, 0xF0, 0x42};
  std::size_t at = 0;
  for (auto& [slot, track] : image.tracks) {
    if (slot == extract::kLabelSlot || track.empty()) {
      continue;
    }
    d88test::Record& record = track[at % track.size()];
    record.status = statuses[at % sizeof statuses];
    record.deleted_mark = at % 4 == 0 ? 0x10 : 0;
    d88test::Record copy = track[(at + 1) % track.size()];
    if (at % 2 == 0) {
      copy.data[0] ^= 0xFF;
    }
    track.push_back(copy);
    ++at;
  }
  return image;
}

std::string Escape(const std::string& bytes) {
  std::string out;
  char cell[5];
  for (unsigned char byte : bytes) {
    std::snprintf(cell, sizeof cell, "\\x%02X", byte);
    out += cell;
  }
  return out;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "Usage: %s DIR\n", argv[0]);
    return 1;
  }
  const fs::path dir = argv[1];
  fs::create_directories(dir / "run");
  fs::create_directories(dir / "reader");

  const extract::DiskKind& disk_b = Kind(d88test::kDiskBLabel);
  Image zero_size = d88test::LabelOnly(d88test::kUserDiskLabel);
  zero_size.disk_size = 0;
  Bytes truncated = Sparse(disk_b).Build();
  truncated.resize(truncated.size() / 2);

  // Each kind's label alone, and each kind with files with the tracks of its cuts; then the
  // ways a file can go wrong.
  std::vector<std::pair<std::string, Bytes>> seeds;
  int kind = 0;
  for (const extract::DiskKind& disk : extract::kDiskKinds) {
    const std::string number = std::to_string(kind++);
    seeds.emplace_back("label-" + number, d88test::LabelOnly(Label(disk)).Build());
    if (!CutSlots(disk).empty()) {
      seeds.emplace_back("disk-" + number, Sparse(disk).Build());
    }
  }
  seeds.emplace_back("user-then-b", d88test::Concat({d88test::LabelOnly(d88test::kUserDiskLabel),
                                                     Sparse(disk_b)}));
  seeds.emplace_back("zero-size", zero_size.Build());
  seeds.emplace_back("truncated-b", truncated);
  seeds.emplace_back("awkward", Awkward().Build());
  seeds.emplace_back("flagged-b", Flagged(disk_b).Build());
  Image header_only = Sparse(disk_b);
  Bytes header = header_only.Build();
  header.resize(d88test::kHeaderBytes);
  seeds.emplace_back("header-only", header);
  Bytes before_label = Sparse(disk_b).Build();
  before_label.resize(d88test::kHeaderBytes + 100);
  seeds.emplace_back("cut-before-label", before_label);
  // Parameters that ask for typical calls: slot, C, H, R, N and lengths near the usual ones.
  Bytes tail;
  for (int i = 0; i < 96; ++i) {
    tail.push_back(static_cast<std::uint8_t>(i * 37 + 11));
  }
  for (const auto& [name, bytes] : seeds) {
    d88test::WriteFile(dir / "run" / name, bytes);
    Bytes with_tail = bytes;
    d88test::Append(with_tail, tail);
    d88test::WriteFile(dir / "reader" / name, with_tail);
  }

  std::string dict = "# D88 fields and the labels d88cut looks for\n";
  kind = 0;
  for (const extract::DiskKind& disk : extract::kDiskKinds) {
    dict += "label_" + std::to_string(kind++) + "=\"" + Escape(Label(disk)) + "\"\n";
  }
  dict += "label_sector_id=\"\\x00\\x00\\x11\\x01\"\n";
  dict += "sector_count_16=\"\\x10\\x00\"\n";
  dict += "data_size_256=\"\\x00\\x01\"\n";
  dict += "header_size=\"\\xB0\\x02\\x00\\x00\"\n";
  dict += "disk_size_2d=\"\\xB0\\x52\\x05\\x00\"\n";
  dict += "max_u16=\"\\xFF\\xFF\"\n";
  dict += "deleted_and_data_crc=\"\\x10\\xB0\"\n";
  dict += "id_crc=\"\\x00\\xA0\"\n";
  dict += "no_address_mark=\"\\x00\\xE0\"\n";
  dict += "no_data_mark=\"\\x00\\xF0\"\n";
  dict += "max_u32=\"\\xFF\\xFF\\xFF\\xFF\"\n";
  d88test::WriteFile(dir / "d88.dict", Bytes(dict.begin(), dict.end()));
  return 0;
}
