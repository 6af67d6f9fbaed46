// Builds D88 files in memory for tests and samples, so that each test shows the bytes that
// matter to it. Anything can be set: ID bytes, sector counts, data sizes, track offsets, the disk
// size; cutting a file short is a resize of the bytes that Build returns.
#ifndef D88CUT_TESTS_SUPPORT_D88_WRITER_H_
#define D88CUT_TESTS_SUPPORT_D88_WRITER_H_

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace d88test {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::size_t kHeaderBytes = 0x2B0;
inline constexpr std::size_t kRecordHeaderBytes = 16;

struct Record {
  std::uint8_t c = 0;
  std::uint8_t h = 0;
  std::uint8_t r = 1;
  std::uint8_t n = 1;
  Bytes data;
  std::optional<std::uint16_t> sector_count;  // unset: the number of records in the track
  std::optional<std::uint16_t> data_size;     // unset: data.size()
  std::uint8_t deleted_mark = 0;              // header byte 0x07
  std::uint8_t status = 0;                    // header byte 0x08: 0x00 normal, 0xB0 data CRC...
};

struct Image {
  std::string name;  // up to 16 bytes are stored
  std::uint8_t media_type = 0;
  std::map<int, std::vector<Record>> tracks;   // by slot; laid out in slot order after the header
  std::map<int, std::uint32_t> track_offsets;  // table entries that replace the computed ones
  std::optional<std::uint32_t> disk_size;      // unset: the length of the built image

  Bytes Build() const;
  // Offset from the image start at which Build lays out the slot's first record (0: no track).
  std::uint32_t TrackOffset(int slot) const;
};

void PutLe16(Bytes& bytes, std::size_t offset, std::uint16_t value);
void PutLe32(Bytes& bytes, std::size_t offset, std::uint32_t value);
void Append(Bytes& to, const Bytes& bytes);

// Data for sector R of a slot, different for every slot and sector. It starts with 1A, 0D 0A,
// lone 0A and 00 bytes, which a text-mode stream would change, and goes on with every byte value.
Bytes SectorPattern(int slot, int r, std::size_t size = 256);

// A two-sided 40-cylinder disk: slots 0 to 79, slot = 2C + H, sectors R 1 to 16 of 256 bytes
// filled with SectorPattern.
Image StandardDisk();

// The three labels the tool recognises, as they stand in the label sector.
extern const std::string kDiskALabel;
extern const std::string kDiskBLabel;
extern const std::string kUserDiskLabel;

// A standard disk whose slot 0 ends with the label sector, ID C 0 H 0 R 17 N 1, of 256 bytes
// that start with `label`, followed by 1A 0D 0A 0A 00 0D.
Image LabelledDisk(const std::string& label);

// An image that holds nothing but the label sector: 256 bytes that start with `label`.
Image LabelOnly(const std::string& label);

// The built images back to back, as a D88 file holds them.
Bytes Concat(const std::vector<Image>& images);

void WriteFile(const std::filesystem::path& path, const Bytes& bytes);
Bytes ReadFile(const std::filesystem::path& path);

}  // namespace d88test

#endif  // D88CUT_TESTS_SUPPORT_D88_WRITER_H_
