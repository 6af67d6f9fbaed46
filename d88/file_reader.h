// Positioned reads from one file opened for binary reading, through a buffer of its own.
//
// The reader walks a track by reading 16-byte record headers and seeking over the data, and
// starts every look-up with a seek back to the track's start. With the standard streams each of
// those seeks is a system call that also throws the stream's buffer away. Here a seek only moves
// a position; the file is read when a read falls outside the bytes already held.
#ifndef D88CUT_D88_FILE_READER_H_
#define D88CUT_D88_FILE_READER_H_

#include <cstdint>
#include <fstream>
#include <vector>

namespace d88 {

class FileReader {
 public:
  // 64 KiB holds about fifteen tracks of a two-sided 16-sector disk (4,352 bytes a track), so a
  // cut and the tracks around it come from one fill, at a small cost in memory.
  static constexpr std::int64_t kBufferSize = std::int64_t{64} * 1024;

  bool Open(const char* path);
  void Close();
  bool IsOpen() const { return stream_.is_open(); }

  // Moves to an absolute position. A position past the end is allowed: reads there come back
  // short.
  void Seek(std::int64_t position) { position_ = position; }
  // Moves forward from the current position.
  void Skip(std::int64_t count) { position_ += count; }
  // Reads up to `count` bytes; returns how many were read, fewer at the end of the file.
  std::int64_t Read(std::uint8_t* destination, std::int64_t count);

 private:
  // Fills the buffer from `position`; false when no byte is there.
  bool Fill(std::int64_t position);

  std::ifstream stream_;
  std::vector<std::uint8_t> buffer_;
  std::int64_t buffer_start_ = 0;  // file position of buffer_[0]
  std::int64_t buffer_length_ = 0;
  std::int64_t position_ = 0;
};

}  // namespace d88

#endif  // D88CUT_D88_FILE_READER_H_
