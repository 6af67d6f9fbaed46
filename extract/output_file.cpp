// What every system's writer of output files shares: the name of the new file beside the final one.
#include "extract/output_file.h"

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

}  // namespace

void Leftover::Note(const char* hidden) {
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
  if (facts.keep) {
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
