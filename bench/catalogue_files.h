// The files of one Disk A as the catalogue gives them: name, slot, first sector and length.
#ifndef D88CUT_BENCH_CATALOGUE_FILES_H_
#define D88CUT_BENCH_CATALOGUE_FILES_H_

#include <cstdio>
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
  for (const extract::NamedExtent& cut : extract::kDiskAFixed) {
    files.push_back({cut.name, cut.extent});
  }
  for (const extract::ExtentTable& table : extract::kDiskATables) {
    for (int k = 0; table.rows[k].first_sector != 0; ++k) {
      char name[16];
      std::snprintf(name, sizeof name, "%s%02d", table.prefix, k);
      files.push_back({name, table.rows[k]});
    }
  }
  return files;
}

}  // namespace bench

#endif  // D88CUT_BENCH_CATALOGUE_FILES_H_
