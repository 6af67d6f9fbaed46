// Random access to the sectors of the disk images held in one D88 file.
//
// A D88 file is a chain of disk images with nothing between them; the first starts at offset 0
// and each one's disk-size field says where the next begins. All numbers are little-endian.
//
//   Image header, 688 bytes (0x2B0):
//     0x00  16  image name, NUL-terminated when shorter than 16 characters
//     0x10  11  (not interpreted)
//     0x1B   1  media type
//     0x1C   4  disk size: bytes in this image, header included
//     0x20 656  track table: 164 offsets (from the image start) of each track slot's first
//               sector record; 0, or a value beyond the disk size, means no track
//
//   Sector record, 16-byte header then the data:
//     0x00   4  sector ID: C, H, R, N
//     0x04   2  number of sectors in this track (repeated in every record)
//     0x06   8  (not interpreted)
//     0x0E   2  data size; the next record starts 16 + data size bytes later
//     0x10      data
//
// The reader prints nothing: every failure comes back as false or as a byte count of 0.
#ifndef D88CUT_D88_D88_IMAGE_H_
#define D88CUT_D88_D88_IMAGE_H_

#include <array>
#include <cstdint>

#include "d88/file_reader.h"

namespace d88 {

inline constexpr int kMaxImages = 64;
inline constexpr int kTrackSlots = 164;
inline constexpr int kNameLength = 16;

inline constexpr int kNameOffset = 0x00;
inline constexpr int kMediaTypeOffset = 0x1B;
inline constexpr int kDiskSizeOffset = 0x1C;
inline constexpr int kTrackTableOffset = 0x20;
inline constexpr int kHeaderSize = 0x2B0;
static_assert(kHeaderSize == kTrackTableOffset + kTrackSlots * 4, "header ends with the table");

inline constexpr int kRecordHeaderSize = 16;
inline constexpr int kRecordCOffset = 0;
inline constexpr int kRecordHOffset = 1;
inline constexpr int kRecordROffset = 2;
inline constexpr int kRecordNOffset = 3;
inline constexpr int kRecordCountOffset = 4;
inline constexpr int kRecordDataSizeOffset = 0x0E;

inline std::uint16_t Le16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

inline std::uint32_t Le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

class D88Image {
 public:
  // Opens the file and walks the chain of image headers. A null path only closes.
  // False only when the file cannot be opened as a file of bytes (a directory cannot, nor a pipe
  // longer than FileReader::kMaxStreamSize); a file with no complete header has 0 images.
  bool Open(const char* path);
  void Close();
  int ImageCount() const { return image_count_; }
  // Whether a read of the file has failed since it was opened, as against meeting its end. A
  // failed read makes the look-up that met it come back short, as the end of the file would.
  bool ReadFailed() const { return file_.ReadFailed(); }
  // Whether `path` leads to the open file, under whatever name or link.
  bool IsOpenFile(const char* path) const { return file_.IsOpenFile(path); }

  // Sector numbers at which a run of sectors starts a new track and leaves the current one.
  void SetSectorRange(int first_sector, int last_sector);

  // Makes image `index` current. On failure no image is current and every slot reads empty.
  bool SelectImage(int index);
  const char* Name() const { return name_.data(); }
  int MediaType() const { return media_type_; }

  // Copies at most `maximum` bytes of the first record in `slot` whose ID is (c, h, r, n).
  // Returns the bytes copied; 0 when the sector is not found.
  int ReadSector(int slot, int c, int h, int r, int n, std::uint8_t* destination, int maximum);

  // Reads `total` bytes from consecutive sectors of 128 << n bytes each, starting at (c, h, r, n)
  // in `slot` and moving to the next slot after the last sector number. Returns the bytes of the
  // whole pieces read before the first sector that was missing or short.
  int ReadSectors(int slot, int c, int h, int r, int n, std::uint8_t* destination, int total);

  // Stores the C, H, R, N bytes of each record of `slot`, 4 bytes each, in file order.
  int ListSectorIds(int slot, std::uint8_t* destination, int capacity);

 private:
  // Absolute file position of the slot's first record, or -1 when the slot holds no track.
  std::int64_t TrackPosition(int slot) const;
  void ClearCurrentImage();

  FileReader file_;
  int image_count_ = 0;
  int first_sector_ = 1;
  int last_sector_ = 16;
  std::array<std::int64_t, kMaxImages> image_offsets_{};
  std::uint32_t disk_size_ = 0;
  std::int64_t image_offset_ = 0;
  std::array<std::uint32_t, kTrackSlots> track_offsets_{};
  int media_type_ = -1;
  std::array<char, kNameLength + 1> name_{};
};

}  // namespace d88

#endif  // D88CUT_D88_D88_IMAGE_H_
