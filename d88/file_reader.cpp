#include "d88/file_reader.h"

#include <algorithm>
#include <cstring>
#include <ios>

namespace d88 {

bool FileReader::Open(const char* path) {
  Close();
  // The stream's own buffer would only copy every byte twice: this class buffers.
  stream_.rdbuf()->pubsetbuf(nullptr, 0);
  stream_.open(path, std::ios::in | std::ios::binary);
  if (!stream_.is_open()) {
    return false;
  }
  buffer_.resize(static_cast<std::size_t>(kBufferSize));
  return true;
}

void FileReader::Close() {
  if (stream_.is_open()) {
    stream_.close();
  }
  stream_.clear();
  buffer_.clear();
  buffer_.shrink_to_fit();
  buffer_start_ = 0;
  buffer_length_ = 0;
  position_ = 0;
}

bool FileReader::Fill(std::int64_t position) {
  buffer_start_ = position;
  buffer_length_ = 0;
  // A read that failed before leaves fail and eof set, which would make the seek fail.
  stream_.clear();
  stream_.seekg(static_cast<std::streamoff>(position), std::ios::beg);
  if (!stream_) {
    return false;
  }
  stream_.read(reinterpret_cast<char*>(buffer_.data()), static_cast<std::streamsize>(kBufferSize));
  buffer_length_ = static_cast<std::int64_t>(stream_.gcount());
  return buffer_length_ > 0;
}

std::int64_t FileReader::Read(std::uint8_t* destination, std::int64_t count) {
  if (!stream_.is_open() || position_ < 0) {
    return 0;
  }
  std::int64_t done = 0;
  while (done < count) {
    const std::int64_t held_from = position_ - buffer_start_;
    if (held_from < 0 || held_from >= buffer_length_) {
      if (!Fill(position_)) {
        break;
      }
      continue;
    }
    const std::int64_t take = std::min(count - done, buffer_length_ - held_from);
    std::memcpy(destination + done, buffer_.data() + held_from, static_cast<std::size_t>(take));
    done += take;
    position_ += take;
  }
  return done;
}

}  // namespace d88
