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
//     0x04   2  number of sectors in this track (repeated in every record): a track's walk ends
//               at the record at position i whose count is i + 1, or before one whose count is 0
//     0x06   1  (not interpreted)
//     0x07   1  deleted-data mark: not 0 when the sector was written with one
//     0x08   1  status: what the disk controller said when it read the sector (sector_status.h)
//     0x09   5  (not interpreted)
//     0x0E   2  data size; the next record starts 16 + data size bytes later
//     0x10      data
//
// The reader prints nothing: every call answers with what it got and, asked with an Outcome,
// how it ended (outcome.h), worked out from the reads it made; what the dump says of a sector
// comes back as a SectorHealth for the caller to judge.
#ifndef D88CUT_D88_D88_IMAGE_H_
#define D88CUT_D88_D88_IMAGE_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "d88/file_reader.h"
#include "d88/outcome.h"
#include "d88/sector_status.h"
#include "d88/track_index.h"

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
inline constexpr int kRecordDeletedMarkOffset = 0x07;
inline constexpr int kRecordStatusOffset = 0x08;
inline constexpr int kRecordDataSizeOffset = 0x0E;

inline std::uint16_t Le16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

inline std::uint32_t Le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// What the dump says of one sector: its record's status byte and deleted-data mark, and whether
// the track holds a second record with the same ID and other data. A sector that reads as found
// has exactly the first record's bytes whatever its health says; the health only tells whether
// those bytes are what the disk held.
struct SectorHealth {
  std::uint8_t status = kStatusNormal;  // record byte 0x08
  std::uint8_t deleted_mark = 0;        // record byte 0x07
  // A later record of the same track has the same ID and data that differ from this one's, in
  // length or in any byte (as far as the file holds them). Identical copies do not count, and a
  // comparison that a failed read cut short claims nothing.
  bool differing_copy = false;

  // The controller could not read the sector as written: every status but normal and deleted
  // data (an ID or data CRC error, a missing address or data mark, or a code of the tool's own).
  bool ReadError() const { return status != kStatusNormal && status != kStatusDeletedData; }
  // The sector carries a deleted-data mark, by its mark byte or by its status.
  bool Deleted() const { return deleted_mark != 0 || status == kStatusDeletedData; }
  // Nothing to say: a normal status, no mark, no differing copy.
  bool Sound() const { return !ReadError() && !Deleted() && !differing_copy; }
};

// One sector that ReadSectors looked for: the slot and the ID it looked for, whether a record
// has that ID and how much data it holds, whether the run got all it wanted of it, and its health.
// The sector a run stopped at is among them, not whole.
struct SectorReport {
  int slot = 0;
  int c = 0;
  int h = 0;
  int r = 0;
  int n = 0;
  bool found = false;
  int data_size = 0;   // the record's data-size field, when found
  bool whole = false;  // its piece of the run was read in full
  SectorHealth health;
};

// What look-ups have cost since the file was opened, for tests and the benchmark.
struct ReaderStats {
  std::int64_t track_walks = 0;     // look-ups that read records for the track index
  std::int64_t records_walked = 0;  // record headers those reads took
  std::size_t index_bytes = 0;      // memory the track index and its scratch hold now
  std::int64_t copy_checks = 0;     // comparisons of a sector's data with a later copy's
  std::int64_t size_probes = 0;     // one-byte reads HeldSize made to find the end of the file
};

class D88Image {
 public:
  // Opens the file and walks the chain of image headers. A null path only closes.
  // False only when the file cannot be opened as a file of bytes (a directory cannot, nor a pipe
  // longer than FileReader::kMaxStreamSize); a file with no complete header has 0 images. With
  // `outcome`, kWhole, or the failure the open met: memory (opened or not), or a failed read that
  // ended the chain early.
  bool Open(const char* path, Outcome* outcome = nullptr);
  void Close();
  int ImageCount() const { return image_count_; }
  // The open file's identity, or null when it has none (see FileReader::Identity).
  const FileIdentity* Identity() const { return file_.Identity(); }
  // Why the last Open failed (see FileReader::WhyNotOpened).
  const OpenFailure& WhyNotOpened() const { return file_.WhyNotOpened(); }
  // Where the file goes on past the kMaxImages images Open counted: the offset of the first
  // byte that no counted image holds, or -1 when there is none (fewer images, the file ending
  // with the last one, or a last image of disk size 0, which the count took again and again).
  // With `outcome`, kWhole, or the failure met in looking.
  std::int64_t UnreadFrom(Outcome* outcome = nullptr);

  // Sector numbers at which a run of sectors starts a new track and leaves the current one.
  void SetSectorRange(int first_sector, int last_sector);

  // Makes image `index` current. On failure no image is current and every slot reads empty.
  // With `outcome`, kWhole when it is current, else kEnd or the failure that kept its header.
  bool SelectImage(int index, Outcome* outcome = nullptr);
  const char* Name() const { return name_.data(); }
  int MediaType() const { return media_type_; }
  // Entry `slot` of the current image's track table as the header holds it (0 for a slot out of
  // range).
  std::uint32_t TrackOffset(int slot) const {
    return slot >= 0 && slot < kTrackSlots ? track_offsets_[slot] : 0;
  }

  // Disk-size field of the current image (0 when none is current), and how many of those bytes
  // the file holds: fewer when the file ends inside the image. The header is always whole.
  std::uint32_t DiskSize() const { return disk_size_; }
  // With `outcome`, kWhole when the file holds the whole image, kEnd when it ends inside it, or
  // the failure that spoiled the look for the end.
  std::int64_t HeldSize(Outcome* outcome = nullptr);

  // Copies at most `maximum` bytes of the first record in `slot` whose ID is (c, h, r, n).
  // Returns the bytes copied; 0 when the sector is not found. With `health`, says what the dump
  // says of the sector copied (a default SectorHealth when nothing was copied); with
  // `data_size`, the record's data-size field, or -1 when no record was found. With `outcome`,
  // kWhole when all `maximum` bytes were copied, kEnd when the sector is missing or holds fewer,
  // or the failure met on the way, in the track's walk or the comparison of copies included.
  int ReadSector(int slot, int c, int h, int r, int n, std::uint8_t* destination, int maximum,
                 SectorHealth* health = nullptr, int* data_size = nullptr,
                 Outcome* outcome = nullptr);

  // Reads `total` bytes from consecutive sectors of 128 << n bytes each, starting at (c, h, r, n)
  // in `slot` and moving to the next slot after the last sector number. Returns the bytes of the
  // whole pieces read before the first sector that was missing or short. With `reports`, it is
  // cleared and given one report per sector looked for, in run order, the one that stopped the
  // run included. With `outcome`, how the run ended: kWhole with all `total` bytes, kEnd at a
  // missing or short sector, or the failure met on the way (which a comparison of copies may
  // meet with the run still whole).
  int ReadSectors(int slot, int c, int h, int r, int n, std::uint8_t* destination, int total,
                  std::vector<SectorReport>* reports = nullptr, Outcome* outcome = nullptr);

  // Whether ReadSector would find (c, h, r, n) in `slot`, without copying its data. When it
  // would, `data_size` gets the record's data-size field and `health` what the dump says of it.
  // With `outcome`, kWhole when found, kEnd when not, or the failure met on the way.
  bool FindSector(int slot, int c, int h, int r, int n, int* data_size = nullptr,
                  SectorHealth* health = nullptr, Outcome* outcome = nullptr);

  // Stores the C, H, R, N bytes of each record of `slot` that a look-up can reach, 4 bytes each,
  // in file order: the records of the track's walk. With `outcome`, kWhole when the walk ended by
  // its counts or the room ran out, kEnd when the file ended inside a header, or kReadFailed.
  int ListSectorIds(int slot, std::uint8_t* destination, int capacity, Outcome* outcome = nullptr);

  ReaderStats Stats() const;

 private:
  // Absolute file position of the slot's first record, or -1 when the slot holds no track.
  std::int64_t TrackPosition(int slot) const;
  void ClearCurrentImage();
  // The record of the first sector (c, h, r, n) of the walk from the slot's first record, or
  // null; the index's look-up, the reads and memory it met noted in `met`.
  const IndexedRecord* Locate(int slot, int c, int h, int r, int n, Outcome& met);
  SectorHealth Health(const IndexedRecord& record, Outcome& met);
  bool ByteAt(std::int64_t position, Outcome& met);
  std::int64_t LookForEnd(Outcome& met);
  // The record header at the current position, from the buffer or else read into `copy` (16
  // bytes), moving past it; null, with the read's outcome noted in `met`, when the file does not
  // hold it in full.
  const std::uint8_t* NextHeader(std::uint8_t* copy, Outcome& met);
  // ReadSector's work, and that of each piece of a run: what its steps met goes into `met`.
  int ReadSectorData(int slot, int c, int h, int r, int n, std::uint8_t* destination, int maximum,
                     SectorHealth* health, int* data_size, Outcome& met);
  int ReadRun(int slot, int c, int h, int r, int n, std::uint8_t* destination, int total,
              std::vector<SectorReport>* reports, Outcome& met);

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
  // Bytes that Open's walk saw the file hold from its start.
  std::int64_t known_length_ = 0;
  // Where the image after the last counted one would start.
  std::int64_t chain_end_ = 0;
  TrackIndex index_{file_};
  std::int64_t size_probes_ = 0;
};

}  // namespace d88

#endif  // D88CUT_D88_D88_IMAGE_H_
