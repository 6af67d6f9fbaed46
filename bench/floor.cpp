// The floor d88cut is measured against: reads the D88 file once, finds its images by their disk
// sizes, and for each writes the 19 files of a Disk A with their sizes from memory, announcing
// each as d88cut does. No sector is looked up.
//
// Each file is written fresh, as the fewest calls a new file takes: the name removed, a file
// created, written in one call and closed. Truncating the same names in place would make ext4
// write each file's data out at its close (its answer to a file replaced by truncation), which
// is a slow way of writing, not the limit. The bench runs on Linux; these are its own calls.
#include <fcntl.h>
#include <unistd.h>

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
      unlink(cut.name.c_str());
      const int out =
          open(cut.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);  // NOLINT
      if (out < 0 || write(out, file.data() + image, static_cast<std::size_t>(cut.extent.length)) !=
                         cut.extent.length) {
        std::perror(cut.name.c_str());
        return 1;
      }
      close(out);
    }
    image += disk_size;
  }
  return 0;
}
