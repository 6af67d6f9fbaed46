// The files of one Disk A as the catalogue gives them: name, slot, first sector and length.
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

inline std::vector<CutFile> DiskAFiles() {
  std::vector<CutFile> files;
  extract::ForEachFile(extract::kDiskA, [&files](const char* name, const extract::Extent& extent) {
    files.push_back({name, extent});
  });
  return files;
}

}  // namespace bench

#endif  // D88CUT_BENCH_CATALOGUE_FILES_H_
