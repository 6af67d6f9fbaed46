// The reader when memory runs out during a look-up: with the Nth allocation failing, for every N
// that the look-ups reach, the call that met it says so, a run returns the bytes of the pieces it
// reports whole, no sector reads as having a differing copy that it has not, and the same
// look-ups made again give the answers of a run in which nothing failed.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "d88/d88_image.h"
#include "d88_writer.h"
#include "failing_allocator.h"
#include "test_util.h"

namespace d88test {
namespace {

// What one look-up answered.
struct Answer {
  bool run = false;  // a run of sectors, which reports each
  Bytes data;
  std::vector<d88::SectorReport> reports;
  d88::SectorHealth health;
  d88::Outcome outcome = d88::Outcome::kWhole;
};

// Slot 0 holds a sector with a copy of other data and a long track's worth of records, sorted by
// counting; slot 1 starts at slot 0's second record, so that its walk takes slot 0's records.
Image Disk() {
  Image disk;
  std::vector<Record>& track = disk.tracks[0];
  for (int r = 1; r <= 3; ++r) {
    track.push_back({0, 0, static_cast<std::uint8_t>(r), 1, SectorPattern(0, r), {}, {}});
  }
  for (int i = 0; i < 300; ++i) {
    track.push_back({1, static_cast<std::uint8_t>(i & 0xFF), 1, 1, {}, {}, {}});
  }
  track.push_back({0, 0, 2, 1, SectorPattern(0, 9), {}, {}});
  disk.track_offsets[1] = disk.TrackOffset(0) + kRecordHeaderBytes + 256;
  return disk;
}

// The look-ups, which take memory for the walks, their sort and merge, the comparison of copies
// and the reports of the runs. The answers' buffers are made before, so that only the reader's
// own allocations are counted; the reports start empty.
std::vector<Answer> Buffers() {
  constexpr std::size_t kSector = 256;
  std::vector<Answer> answers(4);
  answers[0].run = true;
  answers[0].data.resize(3 * kSector);
  answers[1].data.resize(kSector);
  answers[2].data.resize(1);
  answers[3].run = true;
  answers[3].data.resize(2 * kSector);
  return answers;
}

void LookUps(d88::D88Image& image, std::vector<Answer>& answers) {
  const auto bytes = [](int got) { return static_cast<std::size_t>(got); };
  Answer& run = answers[0];
  run.data.resize(bytes(
      image.ReadSectors(0, 0, 0, 1, 1, run.data.data(), 3 * 256, &run.reports, &run.outcome)));
  Answer& copy = answers[1];
  copy.data.resize(bytes(image.ReadSector(1, 0, 0, 2, 1, copy.data.data(), 256, &copy.health,
                                          nullptr, &copy.outcome)));
  Answer& found = answers[2];
  found.data.resize(image.FindSector(0, 0, 0, 2, 1, nullptr, &found.health, &found.outcome) ? 1
                                                                                            : 0);
  Answer& taken = answers[3];
  taken.data.resize(bytes(image.ReadSectors(1, 0, 0, 2, 1, taken.data.data(), 2 * 256,
                                            &taken.reports, &taken.outcome)));
}

TEST(ReaderMemory, MemoryRunningOutSpoilsNoLaterLookUp) {
  TempDir dir;
  const auto path = dir / "disk.d88";
  WriteFile(path, Disk().Build());
  d88::D88Image image;
  image.SetSectorRange(1, 16);
  const auto open = [&image, &path] {
    ASSERT_TRUE(image.Open(path.string().c_str()));
    ASSERT_TRUE(image.SelectImage(0));
  };
  open();
  std::vector<Answer> clean = Buffers();
  LookUps(image, clean);
  ASSERT_EQ(clean[0].data.size(), 3U * 256);
  ASSERT_TRUE(clean[1].health.differing_copy);
  ASSERT_EQ(clean[3].data.size(), 2U * 256);
  for (long n = 1;; ++n) {
    SCOPED_TRACE(n);
    open();
    std::vector<Answer> spoilt = Buffers();
    bool failed = false;
    {
      const AllocationFault fault(n);
      LookUps(image, spoilt);
      failed = AllocationFailed();
    }
    if (!failed) {
      EXPECT_GT(n, 4);  // each look-up took memory
      break;
    }
    int out_of_memory = 0;
    for (std::size_t i = 0; i < spoilt.size(); ++i) {
      SCOPED_TRACE(i);
      const Answer& got = spoilt[i];
      out_of_memory += got.outcome == d88::Outcome::kOutOfMemory ? 1 : 0;
      EXPECT_TRUE(got.outcome == d88::Outcome::kWhole || got.outcome == d88::Outcome::kOutOfMemory);
      const Bytes& whole = clean[i].data;
      ASSERT_LE(got.data.size(), whole.size());
      EXPECT_TRUE(SameBytes(
          Bytes(whole.begin(), whole.begin() + static_cast<long>(got.data.size())), got.data));
      EXPECT_TRUE(!got.health.differing_copy || clean[i].health.differing_copy);
      if (got.run) {
        std::size_t reported_whole = 0;
        for (const d88::SectorReport& report : got.reports) {
          reported_whole += report.whole ? 256 : 0;
        }
        EXPECT_EQ(reported_whole, got.data.size());
      }
    }
    EXPECT_EQ(out_of_memory, 1);
    std::vector<Answer> again = Buffers();
    LookUps(image, again);
    for (std::size_t i = 0; i < again.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_TRUE(SameBytes(clean[i].data, again[i].data));
      EXPECT_EQ(again[i].health.differing_copy, clean[i].health.differing_copy);
      EXPECT_EQ(again[i].outcome, d88::Outcome::kWhole);
    }
  }
}

}  // namespace
}  // namespace d88test
