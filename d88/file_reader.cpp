// FileReader's buffering, shared by every platform; the system calls are in
// file_reader_posix.cpp and file_reader_windows.cpp.
#include "d88/file_reader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "d88/file_reader_system.h"
#include "platform/memory.h"

namespace d88 {

bool FileReader::Open(const char* path, Outcome* outcome) {
  Close();
  open_failure_ = OpenFailure();
  Outcome met = Outcome::kWhole;
  const bool opened = OpenPath(path, met);
  if (outcome != nullptr) {
    *outcome = met;
  }
  return opened;
}

bool FileReader::OpenPath(const char* path, Outcome& outcome) {
  OpenedFile file;
  // The system's form of the name takes memory (UTF-16 on Windows), before anything is opened.
  try {
    if (path == nullptr || !system::OpenFile(path, file, open_failure_)) {
      return false;
    }
  } catch (const std::bad_alloc&) {
    outcome = Outcome::kOutOfMemory;
    return false;
  }
  state_.open = true;
  file.identity.path = path;
  state_.file = file;
  if (!(file.can_seek ? ResizeBuffer(kBufferSize, outcome) : ReadWhole(outcome))) {
    Close();
    return false;
  }
  return true;
}

bool FileReader::ResizeBuffer(std::int64_t size, Outcome& outcome) {
  std::unique_ptr<std::uint8_t, platform::BufferRelease> grown(
      static_cast<std::uint8_t*>(platform::allocate_buffer(static_cast<std::size_t>(size))));
  if (grown == nullptr) {
    outcome = Outcome::kOutOfMemory;
    return false;
  }
  // What a stream read whole holds so far goes along.
  if (state_.buffer_length > 0) {
    std::memcpy(grown.get(), state_.buffer.get(),
                static_cast<std::size_t>(std::min(state_.buffer_length, size)));
  }
  state_.buffer = std::move(grown);
  state_.buffer_size = size;
  return true;
}

void FileReader::Close() {
  if (state_.open) {
    system::CloseFile(state_.file.handle);
  }
  // A fresh state gives the buffer's memory back too.
  state_ = State();
}

bool FileReader::ReadWhole(Outcome& outcome) {
  state_.whole = true;
  state_.buffer_start = 0;
  state_.buffer_length = 0;
  // One byte more than the bound tells a stream at the bound from one beyond it.
  constexpr std::int64_t kLimit = kMaxStreamSize + 1;
  while (state_.buffer_length < kLimit) {
    if (state_.buffer_length == state_.buffer_size &&
        !ResizeBuffer(std::min(kLimit, std::max(kBufferSize, 2 * state_.buffer_length)), outcome)) {
      return false;
    }
    const std::int64_t got =
        system::ReadNext(state_.file.handle, state_.buffer.get() + state_.buffer_length,
                         state_.buffer_size - state_.buffer_length);
    if (got <= 0) {
      // What came before a failed read is kept, and the failure is known to the caller.
      if (got < 0) {
        state_.stream_failed = true;
        state_.read_failed = true;
        outcome = Outcome::kReadFailed;
      }
      break;
    }
    state_.buffer_length += got;
  }
  if (state_.buffer_length > kMaxStreamSize) {
    open_failure_.kind = OpenFailure::Kind::kTooLong;
    return false;
  }
  return true;
}

Outcome FileReader::Fill(std::int64_t position) {
  if (state_.whole) {
    return state_.stream_failed ? Outcome::kReadFailed : Outcome::kEnd;
  }
  state_.buffer_start = position;
  state_.buffer_length = 0;
  const std::int64_t got =
      system::ReadAt(state_.file.handle, position, state_.buffer.get(), kBufferSize);
  if (got < 0) {
    state_.read_failed = true;
    return Outcome::kReadFailed;
  }
  state_.buffer_length = got;
  return got > 0 ? Outcome::kWhole : Outcome::kEnd;
}

ReadResult FileReader::Read(std::uint8_t* destination, std::int64_t count) {
  ReadResult result;
  if (!state_.open || state_.position < 0) {
    result.outcome = count > 0 ? Outcome::kEnd : Outcome::kWhole;
    return result;
  }
  while (result.bytes < count) {
    const std::int64_t held_from = state_.position - state_.buffer_start;
    if (held_from < 0 || held_from >= state_.buffer_length) {
      const Outcome filled = Fill(state_.position);
      if (filled != Outcome::kWhole) {
        result.outcome = filled;
        break;
      }
      continue;
    }
    const std::int64_t take = std::min(count - result.bytes, state_.buffer_length - held_from);
    std::memcpy(destination + result.bytes, state_.buffer.get() + held_from,
                static_cast<std::size_t>(take));
    result.bytes += take;
    state_.position += take;
  }
  return result;
}

}  // namespace d88
