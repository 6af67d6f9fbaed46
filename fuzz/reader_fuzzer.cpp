// Fuzzes the D88 reader: the input, less a tail of parameters, is written to a file, opened, and
// every operation is called with slots, IDs, maxima and totals drawn from the tail, negative and
// huge ones included. Each result is checked against the reader's contract and against the plain
// walk (tests/support/plain_walk.h), which looks every sector up afresh from its track's first
// record: bytes, sector health, reports and the IDs listed must be the same. Guard bytes around
// every destination must stay untouched.
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "d88/d88_image.h"
#include "fuzz_check.h"
#include "plain_walk.h"

namespace {

// Bytes at the end of each input that choose the calls.
constexpr std::size_t kParameterBytes = 96;
constexpr std::size_t kGuard = 32;
constexpr std::uint8_t kGuardByte = 0xA7;
constexpr int kMaxDestination = 1 << 16;

// A destination with guard bytes on both sides.
class Guarded {
 public:
  explicit Guarded(int size)
      : bytes_(static_cast<std::size_t>(std::max(size, 0)) + 2 * kGuard, kGuardByte) {}
  std::uint8_t* data() { return bytes_.data() + kGuard; }
  // Nothing before the destination, nor from `used` on, may have been written.
  bool Untouched(int used) const {
    const std::size_t end = kGuard + static_cast<std::size_t>(std::max(used, 0));
    return std::all_of(bytes_.begin(), bytes_.begin() + kGuard,
                       [](std::uint8_t b) { return b == kGuardByte; }) &&
           std::all_of(bytes_.begin() + static_cast<long>(end), bytes_.end(),
                       [](std::uint8_t b) { return b == kGuardByte; });
  }

 private:
  std::vector<std::uint8_t> bytes_;
};

void RemoveInput();

// The input file, removed when the fuzzer exits: registered once the path is made, so that the
// removal runs before the path is destroyed.
const std::string& InputPath() {
  static const std::string path = (std::filesystem::temp_directory_path() /
                                   ("d88cut-reader-fuzz-" + std::to_string(getpid()) + ".d88"))
                                      .string();
  static const int registered = std::atexit(RemoveInput);
  (void)registered;
  return path;
}

void RemoveInput() {
  std::remove(InputPath().c_str());
}

int DrawInt(FuzzedDataProvider& in, int typical_low, int typical_high) {
  switch (in.ConsumeIntegralInRange(0, 7)) {
    case 0:
      return in.ConsumeIntegral<int>();
    case 1:
      return -in.ConsumeIntegralInRange(1, 4);
    default:
      return in.ConsumeIntegralInRange(typical_low, typical_high);
  }
}

void CheckCurrentImage(const d88::D88Image& image, bool selected) {
  FUZZ_CHECK(std::memchr(image.Name(), '\0', d88::kNameLength + 1) != nullptr);
  if (selected) {
    FUZZ_CHECK(image.MediaType() >= 0 && image.MediaType() <= 255);
  } else {
    FUZZ_CHECK(image.MediaType() == -1);
    FUZZ_CHECK(image.Name()[0] == '\0');
  }
}

bool SameHealth(const d88::SectorHealth& a, const d88::SectorHealth& b) {
  return a.status == b.status && a.deleted_mark == b.deleted_mark &&
         a.differing_copy == b.differing_copy;
}

bool SameBytes(const std::uint8_t* got, int length, const d88test::Bytes& expected) {
  return length == static_cast<int>(expected.size()) &&
         std::equal(expected.begin(), expected.end(), got);
}

void ReadAround(d88::D88Image& image, const d88test::PlainWalk& walk, FuzzedDataProvider& in) {
  for (int slot = 0; slot < d88::kTrackSlots; ++slot) {
    const int capacity = DrawInt(in, 0, 1024);
    Guarded ids(std::min(capacity, kMaxDestination));
    const int listed = image.ListSectorIds(slot, ids.data(), std::min(capacity, kMaxDestination));
    FUZZ_CHECK(listed >= 0 && listed % 4 == 0 && listed <= std::max(capacity, 0));
    FUZZ_CHECK(ids.Untouched(listed));
    FUZZ_CHECK(SameBytes(ids.data(), listed,
                         walk.ListSectorIds(slot, std::min(capacity, kMaxDestination))));
  }
  while (in.remaining_bytes() > 0) {
    const int slot = DrawInt(in, 0, d88::kTrackSlots);
    const int c = DrawInt(in, 0, 45);
    const int h = DrawInt(in, 0, 1);
    const int r = DrawInt(in, 0, 20);
    const int n = DrawInt(in, 0, 3);
    const int call = in.ConsumeIntegralInRange(0, 2);
    if (call == 0) {
      const int maximum = std::min(DrawInt(in, 0, 1024), kMaxDestination);
      Guarded sector(maximum);
      d88::SectorHealth health;
      d88::SectorHealth expected_health;
      const int got = image.ReadSector(slot, c, h, r, n, sector.data(), maximum, &health);
      FUZZ_CHECK(got >= 0 && got <= std::max(maximum, 0));
      FUZZ_CHECK(sector.Untouched(maximum));
      FUZZ_CHECK(SameBytes(sector.data(), got,
                           walk.ReadSector(slot, c, h, r, n, maximum, &expected_health)));
      FUZZ_CHECK(SameHealth(health, expected_health));
    } else if (call == 1) {
      int size = -1;
      int expected_size = -1;
      d88::SectorHealth health;
      d88::SectorHealth expected_health;
      const bool found = image.FindSector(slot, c, h, r, n, &size, &health);
      FUZZ_CHECK(found == walk.FindSector(slot, c, h, r, n, &expected_size, &expected_health));
      FUZZ_CHECK(!found || (size == expected_size && SameHealth(health, expected_health)));
    } else {
      int total = DrawInt(in, 0, 8192);
      // Huge totals are tried where the reader must refuse them; elsewhere they are cut to a
      // destination that can be allocated.
      if (n >= 0 && n <= 23 && total > kMaxDestination) {
        total %= kMaxDestination;
      }
      Guarded run(std::min(total, kMaxDestination));
      std::vector<d88::SectorReport> reports;
      std::vector<d88::SectorReport> expected_reports;
      const int got = image.ReadSectors(slot, c, h, r, n, run.data(), total, &reports);
      FUZZ_CHECK(got >= 0 && got <= std::max(total, 0));
      FUZZ_CHECK(run.Untouched(std::min(total, kMaxDestination)));
      FUZZ_CHECK(
          SameBytes(run.data(), got, walk.ReadSectors(slot, c, h, r, n, total, &expected_reports)));
      FUZZ_CHECK(reports.size() == expected_reports.size());
      for (std::size_t i = 0; i < reports.size(); ++i) {
        FUZZ_CHECK(reports[i].slot == expected_reports[i].slot &&
                   reports[i].c == expected_reports[i].c && reports[i].h == expected_reports[i].h &&
                   reports[i].r == expected_reports[i].r &&
                   SameHealth(reports[i].health, expected_reports[i].health));
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::size_t parameters = std::min(size, kParameterBytes);
  FILE* file = std::fopen(InputPath().c_str(), "wb");
  FUZZ_CHECK(file != nullptr);
  FUZZ_CHECK(std::fwrite(data, 1, size - parameters, file) == size - parameters);
  FUZZ_CHECK(std::fclose(file) == 0);
  FuzzedDataProvider in(data + size - parameters, parameters);

  // One reader for all inputs, as in the tool: every Open must forget the file before.
  static d88::D88Image image;
  FUZZ_CHECK(image.Open(InputPath().c_str()));
  d88test::PlainWalk walk(d88test::Bytes(data, data + size - parameters));
  const int count = image.ImageCount();
  FUZZ_CHECK(count >= 0 && count <= d88::kMaxImages);
  FUZZ_CHECK(count == walk.ImageCount());
  const int first_sector = in.ConsumeBool() ? 1 : DrawInt(in, 0, 20);
  const int last_sector = in.ConsumeBool() ? 16 : DrawInt(in, 0, 20);
  image.SetSectorRange(first_sector, last_sector);
  walk.SetSectorRange(first_sector, last_sector);

  for (int index : {-1, count, count + 1, d88::kMaxImages}) {
    FUZZ_CHECK(!image.SelectImage(index));
    CheckCurrentImage(image, false);
  }
  std::uint8_t probe[16];
  FUZZ_CHECK(image.ReadSector(0, 0, 0, 1, 1, probe, sizeof probe) == 0);
  for (int index = 0; index < count; ++index) {
    const bool selected = image.SelectImage(index);
    CheckCurrentImage(image, selected);
    FUZZ_CHECK(selected && walk.SelectImage(index));
    FUZZ_CHECK(image.DiskSize() == walk.DiskSize() && image.HeldSize() == walk.HeldSize());
  }
  if (count > 0) {
    const int index = in.ConsumeIntegralInRange(0, count - 1);
    CheckCurrentImage(image, image.SelectImage(index));
    FUZZ_CHECK(walk.SelectImage(index));
    ReadAround(image, walk, in);
  }
  if (in.ConsumeBool()) {
    image.Close();
    FUZZ_CHECK(image.ImageCount() == 0 && image.MediaType() == -1);
    FUZZ_CHECK(!image.SelectImage(0));
  }
  return 0;
}
