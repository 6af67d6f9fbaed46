// Positioned reads from one file opened for reading, through a buffer of its own.
//
// The reader walks a track by reading 16-byte record headers and seeking over the data, and
// starts every look-up with a seek back to the track's start. Here a seek only moves a position;
// the file is read when a read falls outside the bytes already held.
//
// The file is opened through the operating system rather than a standard stream, for three
// things a stream cannot tell: that a read failed rather than met the end of the file, which file
// is open (so that no output ever replaces it), and whether it can seek at all. A stream
// that cannot (a pipe, a FIFO) is read whole into memory at open, up to kMaxStreamSize bytes, and
// then read like any other file.
#ifndef D88CUT_D88_FILE_READER_H_
#define D88CUT_D88_FILE_READER_H_

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "d88/outcome.h"
#include "platform/file_identity.h"
#include "platform/memory.h"

namespace d88 {

using platform::FileIdentity;

// What the operating system says of a file it has opened for reading.
struct OpenedFile {
  std::intptr_t handle = -1;  // a file descriptor, or a Windows HANDLE
  bool can_seek = false;
  bool identified = false;  // whether `identity` is known
  FileIdentity identity;
};

// Why a file did not open for reading: what the system said, or what the reader found there.
struct OpenFailure {
  enum class Kind : std::uint8_t {
    kNone,
    kSystem,   // the system refused or failed: `error` says why
    kFolder,   // a folder, which holds no bytes to read
    kTooLong,  // a stream longer than FileReader::kMaxStreamSize
  };
  Kind kind = Kind::kNone;
  int error = 0;  // the system's error code (errno; GetLastError on Windows)
};

// What one read got: the bytes, and whether that was all it asked for, the end of the file, or a
// read that failed.
struct ReadResult {
  std::int64_t bytes = 0;
  Outcome outcome = Outcome::kWhole;
};

class FileReader {
 public:
  // 64 KiB holds about fifteen tracks of a two-sided 16-sector disk (4,352 bytes a track), so a
  // cut and the tracks around it come from one fill, at a small cost in memory.
  static constexpr std::int64_t kBufferSize = std::int64_t{64} * 1024;
  // Far beyond 64 images of any real floppy, and a bound on what a pipe can make the tool hold.
  static constexpr std::int64_t kMaxStreamSize = std::int64_t{256} * 1024 * 1024;

  FileReader() = default;
  ~FileReader() { Close(); }
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;

  // Opens `path` (UTF-8 on Windows, bytes elsewhere) for reading. False when it cannot be read as
  // a file of bytes: missing, a directory, unreadable, a stream longer than kMaxStreamSize, or
  // one that memory cannot hold. With `outcome`, kOutOfMemory when memory ran out, kReadFailed
  // when a stream read whole at open ended with a failed read (and opened with what came before).
  // `path` must stay as it is while the file is open: the identity names the file by it.
  bool Open(const char* path, Outcome* outcome = nullptr);
  void Close();
  bool IsOpen() const { return state_.open; }
  // Why the last Open failed (kNone after one that did not, or that memory ended).
  const OpenFailure& WhyNotOpened() const { return open_failure_; }

  // Moves to an absolute position. A position past the end is allowed: reads there come back
  // short.
  void Seek(std::int64_t position) { state_.position = position; }
  // Moves forward from the current position.
  void Skip(std::int64_t count) { state_.position += count; }
  // Reads up to `count` bytes: how many were read, and kWhole when that is `count`, kEnd when
  // the file ends first, kReadFailed when a read failed first. Past the end of a stream whose
  // read failed every read fails: what lay there is unknown, not absent.
  [[nodiscard]] ReadResult Read(std::uint8_t* destination, std::int64_t count);
  // The `count` bytes at the current position, moving past them, when the buffer holds them
  // already; null, with nothing moved or read, when it does not, and Read is then the way. A walk
  // of a track takes its headers so, with no copy and no call for each.
  const std::uint8_t* Take(std::int64_t count) {
    const std::int64_t held_from = state_.position - state_.buffer_start;
    if (!state_.open || state_.position < 0 || held_from < 0 || count < 0 ||
        count > state_.buffer_length - held_from) {
      return nullptr;
    }
    state_.position += count;
    return state_.buffer.get() + held_from;
  }
  // Whether any read has failed since the file was opened: a summary of the reads' outcomes.
  bool ReadFailed() const { return state_.read_failed; }

  // The open file's identity, by which no output replaces it under any name; null when the
  // system gives none (a Windows pipe, which no file name leads to).
  const FileIdentity* Identity() const {
    return state_.open && state_.file.identified ? &state_.file.identity : nullptr;
  }

 private:
  // Open's work, the failure it met in `outcome`.
  bool OpenPath(const char* path, Outcome& outcome);
  // Fills the buffer from `position`: kWhole when a byte is there, kEnd at the end of the file,
  // kReadFailed when the read failed.
  Outcome Fill(std::int64_t position);
  // Reads a stream that cannot seek whole into the buffer; false when it is too long, or too long
  // for the memory (`outcome` then kOutOfMemory). A failed read ends it with kReadFailed.
  bool ReadWhole(Outcome& outcome);
  // Makes the buffer `size` bytes long; false, with `outcome` kOutOfMemory, when memory runs out.
  bool ResizeBuffer(std::int64_t size, Outcome& outcome);

  // Everything that belongs to one open file; a closed reader holds the defaults.
  struct State {
    bool open = false;
    OpenedFile file;
    bool whole = false;          // the buffer holds the whole file from position 0
    bool stream_failed = false;  // the stream read whole ended with a failed read
    bool read_failed = false;    // a read has failed
    std::unique_ptr<std::uint8_t, platform::BufferRelease> buffer;
    std::int64_t buffer_size = 0;
    std::int64_t buffer_start = 0;  // file position of buffer[0]
    std::int64_t buffer_length = 0;
    std::int64_t position = 0;
  };
  State state_;
  OpenFailure open_failure_;
};

}  // namespace d88

#endif  // D88CUT_D88_FILE_READER_H_
