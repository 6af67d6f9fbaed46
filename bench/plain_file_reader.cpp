// The reader's file access through the standard stream alone, for comparison: every read seeks
// the stream, and the stream keeps its own buffer. Built only into the benchmark's d88cut_plain.
#include <ios>

#include "d88/file_reader.h"

namespace d88 {

bool FileReader::Open(const char* path) {
  Close();
  stream_.open(path, std::ios::in | std::ios::binary);
  return stream_.is_open();
}

void FileReader::Close() {
  if (stream_.is_open()) {
    stream_.close();
  }
  stream_.clear();
  position_ = 0;
}

std::int64_t FileReader::Read(std::uint8_t* destination, std::int64_t count) {
  if (!stream_.is_open() || count <= 0 || position_ < 0) {
    return 0;
  }
  stream_.clear();
  stream_.seekg(static_cast<std::streamoff>(position_), std::ios::beg);
  if (!stream_) {
    return 0;
  }
  stream_.read(reinterpret_cast<char*>(destination), static_cast<std::streamsize>(count));
  const auto got = static_cast<std::int64_t>(stream_.gcount());
  position_ += got;
  return got;
}

}  // namespace d88
