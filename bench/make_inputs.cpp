// Writes the benchmark's inputs into DIR:
//   ordinary.d88   64 full Disk A images;
//   walk.d88       32 Disk A images in which every track starts with kDecoys records of other
//                  IDs, so that every sector look-up walks past them first;
//   walk.records   how many records a run on walk.d88 walks, counted from how it was built;
//   worst.d88      64 Disk A images built to make every look-up as slow as the format allows:
//                  every slot of an image names one track of 65,535 records whose wanted
//                  sectors come last;
//   worst.records  how many records a run on worst.d88 walks.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "catalogue_files.h"
#include "d88_writer.h"

namespace {

constexpr int kDecoys = 3000;
constexpr int kWalkImages = 32;
constexpr int kMaxRecords = 65535;

d88test::Image WalkHeavy() {
  d88test::Image image = d88test::LabelledDisk(d88test::kDiskALabel);
  for (auto& [slot, records] : image.tracks) {
    std::vector<d88test::Record> walk(kDecoys, d88test::Record{0xEE, 0xEE, 0xEE, 1, {}, {}, {}});
    walk.insert(walk.end(), records.begin(), records.end());
    records = walk;
  }
  return image;
}

// Records walked by one run on one walk-heavy image: sector R of a track sits at index
// kDecoys + R - 1, so its look-up walks kDecoys + R records; the label sector is R 17.
std::int64_t RecordsPerImage() {
  std::int64_t records = kDecoys + 17;
  for (const bench::CutFile& file : bench::DiskAFiles()) {
    int r = file.extent.first_sector;
    for (int done = 0; done < file.extent.length; done += 256) {
      records += kDecoys + r;
      r = r == 16 ? 1 : r + 1;
    }
  }
  return records;
}

// Slots that a Disk A's label and cuts read.
std::vector<int> DiskASlots() {
  std::vector<int> slots = {0};
  for (const bench::CutFile& file : bench::DiskAFiles()) {
    const int sectors = file.extent.length / 256;
    const int last_slot = file.extent.slot + (file.extent.first_sector - 1 + sectors - 1) / 16;
    for (int slot = file.extent.slot; slot <= last_slot; ++slot) {
      if (std::find(slots.begin(), slots.end(), slot) == slots.end()) {
        slots.push_back(slot);
      }
    }
  }
  return slots;
}

// One track, named by every slot, holding decoys and then all the sectors of the used slots.
// Returns the image and, through `records`, the records one run on it walks.
d88test::Image Worst(std::int64_t& records) {
  const d88test::Image disk_a = d88test::LabelledDisk(d88test::kDiskALabel);
  std::vector<d88test::Record> wanted;
  for (int slot : DiskASlots()) {
    const auto& track = disk_a.tracks.at(slot);
    wanted.insert(wanted.end(), track.begin(), track.end());
  }
  const int decoys = kMaxRecords - static_cast<int>(wanted.size());
  d88test::Image image;
  std::vector<d88test::Record>& track = image.tracks[0];
  track.assign(static_cast<std::size_t>(decoys), d88test::Record{0xEE, 0xEE, 0xEE, 1, {}, {}, {}});
  track.insert(track.end(), wanted.begin(), wanted.end());
  for (int slot : DiskASlots()) {
    image.track_offsets[slot] = image.TrackOffset(0);
  }
  // Each look-up walks up to its sector: the label first, then the sectors of every cut.
  auto walked = [&](int c, int h, int r) {
    for (std::size_t i = 0; i < track.size(); ++i) {
      if (track[i].c == c && track[i].h == h && track[i].r == r && track[i].n == 1) {
        return static_cast<std::int64_t>(i) + 1;
      }
    }
    return static_cast<std::int64_t>(track.size());
  };
  records = walked(0, 0, 17);
  for (const bench::CutFile& file : bench::DiskAFiles()) {
    int slot = file.extent.slot;
    int r = file.extent.first_sector;
    for (int done = 0; done < file.extent.length; done += 256) {
      records += walked(slot >> 1, slot & 1, r);
      if (r == 16) {
        ++slot;
        r = 1;
      } else {
        ++r;
      }
    }
  }
  return image;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "Usage: %s DIR\n", argv[0]);
    return 1;
  }
  const std::filesystem::path dir = argv[1];
  std::filesystem::create_directories(dir);

  const d88test::Bytes disk_a = d88test::LabelledDisk(d88test::kDiskALabel).Build();
  d88test::Bytes ordinary;
  for (int i = 0; i < 64; ++i) {
    d88test::Append(ordinary, disk_a);
  }
  d88test::WriteFile(dir / "ordinary.d88", ordinary);

  const d88test::Bytes walk_image = WalkHeavy().Build();
  d88test::Bytes walk;
  for (int i = 0; i < kWalkImages; ++i) {
    d88test::Append(walk, walk_image);
  }
  d88test::WriteFile(dir / "walk.d88", walk);
  std::ofstream(dir / "walk.records") << RecordsPerImage() * kWalkImages << "\n";

  std::int64_t worst_records = 0;
  const d88test::Bytes worst_image = Worst(worst_records).Build();
  d88test::Bytes worst;
  for (int i = 0; i < 64; ++i) {
    d88test::Append(worst, worst_image);
  }
  d88test::WriteFile(dir / "worst.d88", worst);
  std::ofstream(dir / "worst.records") << worst_records * 64 << "\n";
  return 0;
}
