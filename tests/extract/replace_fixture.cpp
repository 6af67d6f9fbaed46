// Disk B and the files it cuts, for the tests of how the built tool replaces them.
#include "replace_fixture.h"

#include <cstdint>

#include "extract/catalogue.h"

namespace d88test {

namespace fs = std::filesystem;

Image DiskB(int variant) {
  Image image = LabelledDisk(kDiskBLabel);
  for (auto& [slot, records] : image.tracks) {
    for (Record& record : records) {
      // Variant 0 leaves the labelled disk as it is. Only the low eight bits of the variant count,
      // so 256 gives the same image as 0.
      record.data[8] = static_cast<std::uint8_t>(record.data[8] ^ variant);
    }
  }
  return image;
}

std::vector<CutFile> CutFiles(const Image& image) {
  std::vector<CutFile> outputs;
  extract::ForEachFile(extract::kDiskKinds[1], [&](const char* name, const extract::Extent& row) {
    CutFile output{name, {}};
    int slot = row.slot;
    int r = row.first_sector;
    // Sectors are appended whole, so the bytes match the row's length only when it is a multiple
    // of the sector size.
    while (output.bytes.size() < static_cast<std::size_t>(row.length)) {
      for (const Record& record : image.tracks.at(slot)) {
        if (record.r == r) {
          Append(output.bytes, record.data);
        }
      }
      // After R 16 comes R 1 of the next slot, so a label at R 17 never gets into a file.
      if (++r > 16) {
        r = 1;
        ++slot;
      }
    }
    outputs.push_back(output);
  });
  return outputs;
}

Bytes Old(const std::string& name) {
  return ToBytes("an earlier " + name);
}

void PlantOldFiles(const fs::path& dir, const std::vector<CutFile>& outputs) {
  for (const CutFile& output : outputs) {
    WriteFile(dir / output.name, Old(output.name));
  }
}

}  // namespace d88test
