// The disk that the benchmark times, as the catalogue gives it: the kind with the most files,
// its label and its files (name, slot, first sector and length).
#ifndef D88CUT_BENCH_CATALOGUE_FILES_H_
#define D88CUT_BENCH_CATALOGUE_FILES_H_

#include <string>
#include <vector>

#include "extract/catalogue.h"

namespace bench {

struct CutFile {
  std::string name;
  extract::Extent extent;
};

inline std::vector<CutFile> Files(const extract::DiskKind& disk) {
  std::vector<CutFile> files;
  extract::ForEachFile(disk, [&files](const char* name, const extract::Extent& extent) {
    files.push_back({name, extent});
  });
  return files;
}

inline const extract::DiskKind& BusiestDisk() {
  const extract::DiskKind* busiest = &extract::kDiskKinds[0];
  for (const extract::DiskKind& disk : extract::kDiskKinds) {
    if (Files(disk).size() > Files(*busiest).size()) {
      busiest = &disk;
    }
  }
  return *busiest;
}

// The busiest disk's files, in cut order, and its label as the label sector holds it.
inline std::vector<CutFile> BusiestFiles() {
  return Files(BusiestDisk());
}
inline std::string BusiestLabel() {
  const extract::DiskLabel& label = BusiestDisk().label;
  return std::string(label.begin(), label.begin() + extract::kLabelLength);
}

}  // namespace bench

#endif  // D88CUT_BENCH_CATALOGUE_FILES_H_
