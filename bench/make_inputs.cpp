// Writes the benchmark's inputs into DIR:
//   ordinary.d88   64 full Disk A images;
//   walk.d88       8 Disk A images in which every track starts with kDecoys records of other
//                  IDs, so that every sector look-up walks past them first;
//   walk.records   how many records a run on walk.d88 walks, counted from how it was built.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "catalogue_files.h"
#include "d88_writer.h"

namespace {

constexpr int kDecoys = 3000;
constexpr int kWalkImages = 8;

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
  return 0;
}
