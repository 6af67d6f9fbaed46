// The floor d88cut is measured against: reads the D88 file once, finds its images by their disk
// sizes, and for each writes the 19 files of a Disk A with their sizes from memory, announcing
// each as d88cut does. No sector is looked up.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

#include "catalogue_files.h"
#include "d88/d88_image.h"

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "Usage: %s FILE.d88\n", argv[0]);
    return 1;
  }
  std::ifstream in(argv[1], std::ios::binary | std::ios::ate);
  std::vector<char> file(static_cast<std::size_t>(in.tellg()));
  in.seekg(0);
  in.read(file.data(), static_cast<std::streamsize>(file.size()));
  const std::vector<bench::CutFile> files = bench::BusiestFiles();
  std::size_t image = 0;
  for (int count = 0; count < d88::kMaxImages && image + d88::kHeaderSize <= file.size(); ++count) {
    const std::uint32_t disk_size = d88::Le32(
        reinterpret_cast<const std::uint8_t*>(file.data() + image + d88::kDiskSizeOffset));
    std::fputs("Disk A\n", stdout);
    for (const bench::CutFile& cut : files) {
      std::printf("cutting ... %s\n", cut.name.c_str());
      std::ofstream out(cut.name, std::ios::binary | std::ios::trunc);
      out.write(file.data() + image, cut.extent.length);
    }
    image += disk_size;
  }
  return 0;
}
