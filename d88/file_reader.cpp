#include "d88/file_reader.h"

#include <ios>

namespace d88 {

bool FileReader::Open(const char* path) {
  Close();
  stream_.open(path, std::ios::in | std::ios::binary);
  position_ = 0;
  return stream_.is_open();
}

void FileReader::Close() {
  if (stream_.is_open()) {
    stream_.close();
  }
  stream_.clear();
}

void FileReader::Seek(std::int64_t position) {
  position_ = position;
}

void FileReader::Skip(std::int64_t count) {
  position_ += count;
}

std::int64_t FileReader::Read(std::uint8_t* destination, std::int64_t count) {
  if (!stream_.is_open() || count <= 0 || position_ < 0) {
    return 0;
  }
  // A read that failed before leaves fail and eof set, which would make every later seek fail.
  stream_.clear();
  stream_.seekg(static_cast<std::streamoff>(position_), std::ios::beg);
  if (!stream_) {
    return 0;
  }
  stream_.read(reinterpret_cast<char*>(destination), static_cast<std::streamsize>(count));
  const std::int64_t got = static_cast<std::int64_t>(stream_.gcount());
  position_ += got;
  return got;
}

}  // namespace d88
