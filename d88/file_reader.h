// Positioned reads from one file opened for binary reading.
#ifndef D88CUT_D88_FILE_READER_H_
#define D88CUT_D88_FILE_READER_H_

#include <cstdint>
#include <fstream>

namespace d88 {

class FileReader {
 public:
  bool Open(const char* path);
  void Close();
  bool IsOpen() const { return stream_.is_open(); }

  // Moves to an absolute position. A position past the end is allowed: reads there come back
  // short.
  void Seek(std::int64_t position);
  // Moves forward from the current position.
  void Skip(std::int64_t count);
  // Reads up to `count` bytes; returns how many were read, fewer at the end of the file.
  std::int64_t Read(std::uint8_t* destination, std::int64_t count);

 private:
  std::ifstream stream_;
  std::int64_t position_ = 0;
};

}  // namespace d88

#endif  // D88CUT_D88_FILE_READER_H_
