// Writes the fuzzers' seed corpora and dictionary with the test tree's D88 writer:
//   make_corpus DIR  ->  DIR/run/*, DIR/reader/* and DIR/d88.dict
// Run seeds are D88 files; reader seeds are the same files followed by a tail of parameters.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "d88_writer.h"

namespace {

namespace fs = std::filesystem;
using d88test::Bytes;
using d88test::Image;

// A labelled disk with only the tracks that the label and the cuts use, to keep seeds small.
Image Sparse(const std::string& label, const std::vector<int>& slots) {
  const Image full = d88test::LabelledDisk(label);
  Image image;
  image.tracks[0] = full.tracks.at(0);
  for (int slot : slots) {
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

  const std::vector<int> disk_a = {6, 7, 9, 10, 12, 13, 50, 51, 58, 66, 67, 68, 69, 70, 71, 72};
  const std::vector<int> disk_b = {59, 61, 67, 71, 73, 77};
  Image zero_size = d88test::LabelOnly(d88test::kUserDiskLabel);
  zero_size.disk_size = 0;
  Bytes truncated = Sparse(d88test::kDiskBLabel, disk_b).Build();
  truncated.resize(truncated.size() / 2);

  const std::vector<std::pair<std::string, Bytes>> seeds = {
      {"label-a", d88test::LabelOnly(d88test::kDiskALabel).Build()},
      {"label-b", d88test::LabelOnly(d88test::kDiskBLabel).Build()},
      {"label-user", d88test::LabelOnly(d88test::kUserDiskLabel).Build()},
      {"disk-a", Sparse(d88test::kDiskALabel, disk_a).Build()},
      {"disk-b", Sparse(d88test::kDiskBLabel, disk_b).Build()},
      {"user-then-b", d88test::Concat({d88test::LabelOnly(d88test::kUserDiskLabel),
                                       Sparse(d88test::kDiskBLabel, disk_b)})},
      {"zero-size", zero_size.Build()},
      {"truncated-b", truncated},
      {"awkward", Awkward().Build()},
  };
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
  dict += "label_a=\"" + Escape(d88test::kDiskALabel) + "\"\n";
  dict += "label_b=\"" + Escape(d88test::kDiskBLabel) + "\"\n";
  dict += "label_user=\"" + Escape(d88test::kUserDiskLabel) + "\"\n";
  dict += "label_sector_id=\"\\x00\\x00\\x11\\x01\"\n";
  dict += "sector_count_16=\"\\x10\\x00\"\n";
  dict += "data_size_256=\"\\x00\\x01\"\n";
  dict += "header_size=\"\\xB0\\x02\\x00\\x00\"\n";
  dict += "disk_size_2d=\"\\xB0\\x52\\x05\\x00\"\n";
  dict += "max_u16=\"\\xFF\\xFF\"\n";
  dict += "max_u32=\"\\xFF\\xFF\\xFF\\xFF\"\n";
  d88test::WriteFile(dir / "d88.dict", Bytes(dict.begin(), dict.end()));
  return 0;
}
