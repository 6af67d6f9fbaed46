// What every system's writer of output files shares: the name of the new file beside the final one.
#include "extract/output_file.h"

#include <cstring>
#include <new>

namespace extract {

namespace {

// Spreads every bit of the stamp and the attempt over the result (SplitMix64's finaliser), so
// that runs started in the same moment, or one after another by the same process number, still
// draw different names.
std::uint64_t Mix(std::uint64_t value) {
  value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9U;
  value = (value ^ (value >> 27)) * 0x94D049BB133111EBU;
  return value ^ (value >> 31);
}

// Reads `count` bytes at `position`, however many reads it takes.
bool ReadPiece(std::intptr_t handle, std::int64_t position, std::uint8_t* into,
               std::int64_t count) {
  std::int64_t done = 0;
  while (done < count) {
    const std::int64_t got = platform::ReadAt(handle, position + done, into + done, count - done);
    if (got <= 0) {
      return false;
    }
    done += got;
  }
  return true;
}

}  // namespace

void Leftover::Set(const char* hidden) {
  any = true;
  try {
    name = hidden;
  } catch (const std::bad_alloc&) {
    name.clear();
  }
}

WriteResult MayReplace(const NameFacts& facts) {
  using Kind = NameFacts::Kind;
  if (facts.kind == Kind::kUnknown) {
    return WriteResult::kCannotWrite;
  }
  if (facts.kind == Kind::kAbsent) {
    return WriteResult::kWritten;
  }
  if (facts.keep || (AsksForBytes(facts) && facts.same_bytes) ||
      (AsksWhetherCaseBlind(facts) && facts.case_blind)) {
    return WriteResult::kProtected;
  }
  if (facts.kind != Kind::kFile) {
    return WriteResult::kNotAFile;
  }
  if (!AsksWhetherWritable(facts)) {
    return WriteResult::kWritten;
  }
  // As a write in place would have been refused.
  return facts.writable ? WriteResult::kWritten : WriteResult::kCannotWrite;
}

bool AsksWhetherWritable(const NameFacts& facts) {
  return facts.kind == NameFacts::Kind::kFile && !facts.keep && !facts.link;
}

bool AsksForBytes(const NameFacts& facts) {
  return facts.kind == NameFacts::Kind::kFile && !facts.keep && facts.same_size;
}

bool AsksWhetherCaseBlind(const NameFacts& facts) {
  using Kind = NameFacts::Kind;
  return facts.kind != Kind::kUnknown && facts.kind != Kind::kAbsent && !facts.keep && facts.twin;
}

const char* OwnName(const char* path) {
  const char* own = path;
  for (const char* at = path; *at != '\0'; ++at) {
    if (std::strchr(kPathSeparators, *at) != nullptr) {
      own = at + 1;
    }
  }
  return own;
}

bool SpelledAlike(const char* one, const char* other) {
  const auto lower = [](char ch) {
    return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
  };
  const char* a = OwnName(one);
  const char* b = OwnName(other);
  for (; *a != '\0' && lower(*a) == lower(*b); ++a, ++b) {
  }
  return *a == '\0' && *b == '\0';
}

Compared CompareBytes(std::intptr_t one, std::intptr_t other, std::int64_t size) {
  // Small enough for the stack; a D88 file of a few floppies takes a few hundred rounds, and
  // only a file of its exact size is ever read.
  constexpr std::int64_t kPiece = 8192;
  std::uint8_t mine[kPiece];
  std::uint8_t theirs[kPiece];
  for (std::int64_t at = 0; at < size; at += kPiece) {
    const std::int64_t count = size - at < kPiece ? size - at : kPiece;
    if (!ReadPiece(one, at, mine, count) || !ReadPiece(other, at, theirs, count)) {
      return Compared::kUnknown;
    }
    if (std::memcmp(mine, theirs, static_cast<std::size_t>(count)) != 0) {
      return Compared::kDifferent;
    }
  }
  return Compared::kSame;
}

std::string TemporaryName(const std::string& name, std::uint64_t stamp, int attempt) {
  const std::size_t cut = name.find_last_of(kPathSeparators);
  const std::size_t base = cut == std::string::npos ? 0 : cut + 1;
  std::string temporary = name.substr(0, base) + "." + name.substr(base) + ".d88cut-";
  // Letters and digits of one case only: Windows names ignore case.
  constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuv";
  std::uint64_t bits = Mix(stamp ^ Mix(static_cast<std::uint64_t>(attempt)));
  for (int i = 0; i < 6; ++i) {
    temporary += kDigits[bits % 32];
    bits /= 32;
  }
  return temporary;
}

}  // namespace extract
