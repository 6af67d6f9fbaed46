// What d88cut knows about the disks it recognises: one row per disk kind, with its label, what
// the tool says when it finds it, and where each of its files lies. Nothing here is read from the
// disk: the positions are fixed for these disks. Adding a disk is adding its tables and a row of
// kDiskKinds; the run, its compile-time checks, the fuzzer and the benchmark walk that table.
#ifndef D88CUT_EXTRACT_CATALOGUE_H_
#define D88CUT_EXTRACT_CATALOGUE_H_

#include <array>
#include <cstddef>
#include <cstdio>

#include "extract/messages.h"

namespace extract {

// Every cut is read into one buffer from its start.
inline constexpr int kWorkBufferSize = 0x55000;

// The label sector: ID C 0, H 0, R 17, N 1 in track slot 0. Its first 16 bytes name the disk.
inline constexpr int kLabelSlot = 0;
inline constexpr int kLabelSectorR = 17;
inline constexpr int kLabelSectorN = 1;
inline constexpr int kLabelSectorMaximum = 256;
inline constexpr int kLabelLength = 16;

// Sectors are 256 bytes (N 1); a run leaves a track after sector 16 for sector 1 of the next.
inline constexpr int kSizeCode = 1;
inline constexpr int kFirstSector = 1;
inline constexpr int kLastSector = 16;

// 0xA5 is the half-width katakana middle dot of JIS X0201.
using DiskLabel = std::array<unsigned char, kLabelLength>;
inline constexpr DiskLabel kDiskALabel = {0x28, 0x61, 0x29, 0x53, 0x59, 0x53, 0x54, 0x45,
                                          0x4D, 0xA5, 0x58, 0x31, 0x20, 0x44, 0x27, 0xA5};
inline constexpr DiskLabel kDiskBLabel = {0x28, 0x62, 0x29, 0x53, 0x59, 0x53, 0x54, 0x45,
                                          0x4D, 0xA5, 0x58, 0x31, 0x20, 0x44, 0x27, 0xA5};
inline constexpr DiskLabel kUserDiskLabel = {0x28, 0x63, 0x29, 0x53, 0x59, 0x53, 0x54, 0x45,
                                             0x4D, 0xA5, 0x58, 0x31, 0x20, 0x44, 0x27, 0xA5};

// One file: its first sector is (slot >> 1, slot & 1, first_sector, 1) in `slot`.
struct Extent {
  int slot;
  int first_sector;
  int length;  // bytes
};

// A sector's ID.
struct SectorId {
  int c;
  int h;
  int r;
  int n;
};

// Where a file's run of sectors starts: C = slot / 2, H = slot % 2, N kSizeCode.
constexpr SectorId FirstSector(const Extent& extent) {
  return {extent.slot >> 1, extent.slot & 1, extent.first_sector, kSizeCode};
}

// A cut that has a name of its own.
struct NamedExtent {
  const char* name;
  Extent extent;
};

// A constant array, or none, as a table or a row of kDiskKinds holds it.
template <typename T>
struct Rows {
  constexpr Rows() = default;
  // Implicit, so that a row names its arrays as they are.
  template <std::size_t N>
  // cppcheck-suppress noExplicitConstructor
  constexpr Rows(const T (&rows)[N]) : data(rows), count(N) {}

  constexpr const T* begin() const { return data; }
  constexpr const T* end() const { return data + count; }

  const T* data = nullptr;
  std::size_t count = 0;
};

// Rows in cut order. Row k of table MA0 writes file MA0 + "%02d" of k.
struct ExtentTable {
  const char* prefix;
  Rows<Extent> rows;
};

inline constexpr NamedExtent kDiskAFixed[] = {
    {"OPMPRG", {9, 1, 7168}},  // slot 9 R1 to slot 10 R12
    {"PSGPRG", {6, 1, 6656}},  // slot 6 R1 to slot 7 R10
};

inline constexpr Extent kMA0[] = {
    {12, 11, 4864},  // slot 12 R11 to slot 13 R13
    {50, 1, 7680},   // slot 50 R1 to slot 51 R14
    {66, 1, 4864},   // slot 66 R1 to slot 67 R3
    {67, 4, 4352},   // slot 67 R4 to slot 68 R4
    {69, 1, 4096},   // slot 69 R1 to R16
    {70, 1, 768},    // slot 70 R1 to R3
    {70, 4, 1280},   // slot 70 R4 to R8
    {70, 9, 1536},   // slot 70 R9 to R14
    {71, 1, 1280},   // slot 71 R1 to R5
    {71, 6, 1280},   // slot 71 R6 to R10
    {71, 11, 1280},  // slot 71 R11 to R15
    {72, 1, 1024},   // slot 72 R1 to R4
    {72, 5, 1536},   // slot 72 R5 to R10
    {72, 11, 1536},  // slot 72 R11 to R16
};

inline constexpr Extent kMB0[] = {
    {12, 1, 2560},  // slot 12 R1 to R10
    {58, 1, 1280},  // slot 58 R1 to R5
    {58, 6, 2304},  // slot 58 R6 to R14
};

inline constexpr Extent kMA1[] = {
    {67, 1, 768},    // slot 67 R1 to R3
    {67, 4, 1280},   // slot 67 R4 to R8
    {67, 9, 1536},   // slot 67 R9 to R14
    {71, 1, 1280},   // slot 71 R1 to R5
    {71, 6, 1280},   // slot 71 R6 to R10
    {71, 11, 1280},  // slot 71 R11 to R15
    {73, 5, 1536},   // slot 73 R5 to R10
    {73, 11, 1536},  // slot 73 R11 to R16
    {77, 1, 1024},   // slot 77 R1 to R4
};

inline constexpr Extent kMB1[] = {
    {59, 1, 256},   // slot 59 R1
    {59, 2, 768},   // slot 59 R2 to R4
    {59, 5, 1024},  // slot 59 R5 to R8
    {59, 9, 512},   // slot 59 R9 to R10
    {59, 11, 768},  // slot 59 R11 to R13
    {59, 14, 768},  // slot 59 R14 to R16
    {61, 1, 768},   // slot 61 R1 to R3
    {61, 4, 1280},  // slot 61 R4 to R8
    {61, 9, 1280},  // slot 61 R9 to R13
};

// Disk A: the two named cuts, then MA0 and MB0. Disk B: MA1, then MB1.
inline constexpr ExtentTable kDiskATables[] = {{"MA0", kMA0}, {"MB0", kMB0}};
inline constexpr ExtentTable kDiskBTables[] = {{"MA1", kMA1}, {"MB1", kMB1}};

// One disk the tool recognises: the label that names it, the message that says it was found,
// and its files, the named cuts first, then each numbered table. A disk with no files is only
// reported.
struct DiskKind {
  const char* name;  // as the messages and the web page call it
  const DiskLabel& label;
  const char* recognised;
  Rows<NamedExtent> fixed;
  Rows<ExtentTable> tables;
};

// In the order the labels are compared; no two disks share a label.
inline constexpr DiskKind kDiskKinds[] = {
    {"Disk A", kDiskALabel, kDiskARecognised, kDiskAFixed, kDiskATables},
    {"Disk B", kDiskBLabel, kDiskBRecognised, {}, kDiskBTables},
    {"User Disk", kUserDiskLabel, kUserDiskRecognised, {}, {}},
};

// Every cut is read whole into the work buffer, so a disk whose cut could not be is refused when
// the tool is compiled. Loops rather than std::all_of, which is not constexpr in C++17.
constexpr bool FitsWorkBuffer(const Extent& cut) {
  return cut.length > 0 && cut.length <= kWorkBufferSize;
}
constexpr bool EveryCutFitsWorkBuffer(Rows<DiskKind> disks) {
  for (const DiskKind& disk : disks) {
    for (const NamedExtent& file : disk.fixed) {
      if (!FitsWorkBuffer(file.extent)) {
        return false;
      }
    }
    for (const ExtentTable& table : disk.tables) {
      for (const Extent& cut : table.rows) {
        if (!FitsWorkBuffer(cut)) {
          return false;
        }
      }
    }
  }
  return true;
}
static_assert(EveryCutFitsWorkBuffer(kDiskKinds), "every cut of every disk fits the work buffer");

// Calls visit(name, extent) for each file of the disk, in cut order.
template <typename Visit>
void ForEachFile(const DiskKind& disk, Visit visit) {
  for (const NamedExtent& file : disk.fixed) {
    visit(file.name, file.extent);
  }
  for (const ExtentTable& table : disk.tables) {
    int k = 0;
    for (const Extent& row : table.rows) {
      char name[16];
      std::snprintf(name, sizeof name, "%s%02d", table.prefix, k++);
      visit(static_cast<const char*>(name), row);
    }
  }
}

}  // namespace extract

#endif  // D88CUT_EXTRACT_CATALOGUE_H_
