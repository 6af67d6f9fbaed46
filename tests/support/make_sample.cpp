// Writes a sample D88 file for trying d88cut: a User Disk, a Disk B and a Disk A, in that order,
// each a full 40-cylinder two-sided disk whose sectors hold test patterns.
#include <cstdio>
#include <exception>

#include "d88_writer.h"

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "Usage: %s OUTPUT.d88\n", argc > 0 ? argv[0] : "d88cut_sample");
    return 1;
  }
  d88test::Bytes file;
  d88test::Append(file, d88test::LabelledDisk(d88test::kUserDiskLabel).Build());
  d88test::Append(file, d88test::LabelledDisk(d88test::kDiskBLabel).Build());
  d88test::Append(file, d88test::LabelledDisk(d88test::kDiskALabel).Build());
  try {
    d88test::WriteFile(argv[1], file);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  std::printf("wrote %s: %zu bytes, 3 disk images\n", argv[1], file.size());
  return 0;
}
