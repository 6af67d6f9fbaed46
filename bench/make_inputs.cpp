// Writes the benchmark's inputs into DIR:
//   ordinary.d88   64 full Disk A images;
//   walk.d88       32 Disk A images in which every track starts with kDecoys records of other
//                  IDs, so that every sector look-up walks past them first;
//   walk.records   how many records a run on walk.d88 walks, counted from how it was built;
//   worst.d88      64 Disk A images built to make every look-up as slow as the format allows:
//                  every slot of an image names one track of 65,535 records whose wanted
//                  sectors come last;
//   worst.records  how many records a run on worst.d88 walks.
//   tail.d88       64 tiny Disk A images whose every slot starts with one record of the image's
//                  own that leaps over the images after it into one shared tail whose counts end
//                  no walk, the wanted sectors last before the walk's bound: a look-up walks
//                  65,535 records, but all the slots of an image start at the same place;
//   starts.d88     the same with a leap of its own for every slot that a run reads, so that no
//                  two slots start a track at the same place;
//   spread.d88, spread-starts.d88  the same two with 1 KiB of data in every tail record;
//   NAME.records   how many records a run on each of them walks when every look-up walks its
//                  track from the first record.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "catalogue_files.h"
#include "d88_writer.h"

namespace {

constexpr int kDecoys = 3000;
constexpr int kWalkImages = 32;
constexpr int kMaxRecords = 65535;
// Data in every record of the spread tails: a walk's 65,535 headers then lie 1 KiB apart, 64 to a
// fill of the reader's buffer instead of 4,096.
constexpr std::uint16_t kSpreadData = 1008;

const d88test::Record kDecoy{0xEE, 0xEE, 0xEE, 1, {}, {}, {}};

struct SectorRead {
  int slot;
  int r;
};

// The sectors that one run on a Disk A looks up, in order: the label sector (R 17 of slot 0),
// then each sector of every cut, moving to R 1 of the next slot after R 16.
std::vector<SectorRead> DiskAReads() {
  std::vector<SectorRead> reads = {{0, 17}};
  for (const bench::CutFile& file : bench::BusiestFiles()) {
    SectorRead at = {file.extent.slot, file.extent.first_sector};
    for (int done = 0; done < file.extent.length; done += 256) {
      reads.push_back(at);
      at = at.r == 16 ? SectorRead{at.slot + 1, 1} : SectorRead{at.slot, at.r + 1};
    }
  }
  return reads;
}

d88test::Image WalkHeavy() {
  d88test::Image image = d88test::LabelledDisk(bench::BusiestLabel());
  for (auto& [slot, records] : image.tracks) {
    std::vector<d88test::Record> walk(kDecoys, kDecoy);
    walk.insert(walk.end(), records.begin(), records.end());
    records = walk;
  }
  return image;
}

// Records walked by one run on one walk-heavy image: sector R of a track sits at index
// kDecoys + R - 1, so its look-up walks kDecoys + R records.
std::int64_t RecordsPerImage() {
  std::int64_t records = 0;
  for (const SectorRead& read : DiskAReads()) {
    records += kDecoys + read.r;
  }
  return records;
}

// One track, named by every slot that a run reads, holding decoys and then all the sectors of
// those slots. Returns the image and, through `records`, the records one run on it walks.
d88test::Image Worst(std::int64_t& records) {
  const std::vector<SectorRead> reads = DiskAReads();
  std::vector<int> slots;
  for (const SectorRead& read : reads) {
    if (std::find(slots.begin(), slots.end(), read.slot) == slots.end()) {
      slots.push_back(read.slot);
    }
  }
  const d88test::Image disk_a = d88test::LabelledDisk(bench::BusiestLabel());
  std::vector<d88test::Record> wanted;
  for (int slot : slots) {
    const auto& track = disk_a.tracks.at(slot);
    wanted.insert(wanted.end(), track.begin(), track.end());
  }
  d88test::Image image;
  std::vector<d88test::Record>& track = image.tracks[0];
  track.assign(static_cast<std::size_t>(kMaxRecords) - wanted.size(), kDecoy);
  track.insert(track.end(), wanted.begin(), wanted.end());
  for (int slot : slots) {
    image.track_offsets[slot] = image.TrackOffset(0);
  }
  // Each look-up walks up to its sector, the first record with the sector's ID.
  records = 0;
  for (const SectorRead& read : reads) {
    const auto found = std::find_if(track.begin(), track.end(), [&read](const d88test::Record& r) {
      return r.c == (read.slot >> 1) && r.h == (read.slot & 1) && r.r == read.r && r.n == 1;
    });
    records += std::min(found - track.begin() + 1, static_cast<std::ptrdiff_t>(track.size()));
  }
  return image;
}

// The images of tail.d88 (one start per image) or starts.d88 (one per slot read), followed by
// the shared tail; through `records`, what a run on it walks looking up every sector afresh.
// Every tail record has a count of 1, which ends no walk that reaches it past its first record:
// each walk runs on to its 65,535th record, and the tail goes on past that. `spacing` is the data
// size of each tail record, so that a walk reads its headers from that far apart.
d88test::Bytes SharedTail(bool start_per_slot, std::uint16_t spacing, std::int64_t& records) {
  const std::vector<SectorRead> reads = DiskAReads();
  std::vector<int> slots;
  for (const SectorRead& read : reads) {
    if (std::find(slots.begin(), slots.end(), read.slot) == slots.end()) {
      slots.push_back(read.slot);
    }
  }
  const std::size_t starts = start_per_slot ? slots.size() : 1;
  const std::size_t image_size = d88test::kHeaderBytes + starts * d88test::kRecordHeaderBytes;
  const std::size_t tail = 64 * image_size;

  d88test::Bytes file;
  for (std::size_t index = 0; index < 64; ++index) {
    d88test::Image image;
    std::vector<d88test::Record>& leaps = image.tracks[0];
    for (std::size_t start = 0; start < starts; ++start) {
      // A record with no data of its own whose data size reaches the tail; its count of 2 does
      // not end the walk at it.
      const std::size_t data =
          index * image_size + d88test::kHeaderBytes + (start + 1) * d88test::kRecordHeaderBytes;
      d88test::Record leap = kDecoy;
      leap.sector_count = 2;
      leap.data_size = static_cast<std::uint16_t>(tail - data);
      leaps.push_back(leap);
    }
    for (std::size_t i = 0; i < slots.size(); ++i) {
      image.track_offsets[slots[i]] = static_cast<std::uint32_t>(
          d88test::kHeaderBytes + (start_per_slot ? i : 0) * d88test::kRecordHeaderBytes);
    }
    d88test::Append(file, image.Build());
  }

  const d88test::Image disk_a = d88test::LabelledDisk(bench::BusiestLabel());
  std::vector<d88test::Record> wanted;
  for (int slot : slots) {
    const auto& track = disk_a.tracks.at(slot);
    wanted.insert(wanted.end(), track.begin(), track.end());
  }
  // The wanted sectors are the last records a walk reaches; the records past them, which no walk
  // reaches, have the same IDs as they.
  d88test::Image tail_image;
  std::vector<d88test::Record>& track = tail_image.tracks[0];
  track.assign(static_cast<std::size_t>(kMaxRecords) - 1 - wanted.size(), kDecoy);
  track.insert(track.end(), wanted.begin(), wanted.end());
  track.insert(track.end(), wanted.begin(), wanted.end());
  for (d88test::Record& record : track) {
    record.sector_count = 1;
  }
  for (std::size_t i = 0; i + wanted.size() * 2 < track.size(); ++i) {
    track[i].data.resize(spacing);
  }
  // The tail's records without the image header that Build puts before them: the file's 65th
  // header, which no run reads, is the tail's first bytes.
  const d88test::Bytes built = tail_image.Build();
  file.insert(file.end(), built.begin() + static_cast<long>(d88test::kHeaderBytes), built.end());

  // The leap is record 0 of every walk, the tail's records 1 on.
  records = 0;
  for (const SectorRead& read : reads) {
    const auto found = std::find_if(track.begin(), track.end(), [&read](const d88test::Record& r) {
      return r.c == (read.slot >> 1) && r.h == (read.slot & 1) && r.r == read.r && r.n == 1;
    });
    records += (found - track.begin()) + 2;
  }
  records *= 64;
  return file;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "Usage: %s DIR\n", argv[0]);
    return 1;
  }
  const std::filesystem::path dir = argv[1];
  std::filesystem::create_directories(dir);

  const d88test::Bytes disk_a = d88test::LabelledDisk(bench::BusiestLabel()).Build();
  d88test::Bytes ordinary;
  for (int i = 0; i < 64; ++i) {
    d88test::Append(ordinary, disk_a);
  }
  d88test::WriteFile(dir / "ordinary.d88", ordinary);

  const d88test::Bytes walk_image = WalkHeavy().Build();
  d88test::Bytes walk;
  for (int i = 0; i < kWalkImages; ++i) {
    d88test::Append(walk, walk_image);
  }
  d88test::WriteFile(dir / "walk.d88", walk);
  std::ofstream(dir / "walk.records") << RecordsPerImage() * kWalkImages << "\n";

  std::int64_t worst_records = 0;
  const d88test::Bytes worst_image = Worst(worst_records).Build();
  d88test::Bytes worst;
  for (int i = 0; i < 64; ++i) {
    d88test::Append(worst, worst_image);
  }
  d88test::WriteFile(dir / "worst.d88", worst);
  std::ofstream(dir / "worst.records") << worst_records * 64 << "\n";

  struct Tail {
    const char* name;
    bool start_per_slot;
    std::uint16_t spacing;
  };
  for (const Tail& tail :
       {Tail{"tail", false, 0}, Tail{"starts", true, 0}, Tail{"spread", false, kSpreadData},
        Tail{"spread-starts", true, kSpreadData}}) {
    std::int64_t records = 0;
    d88test::WriteFile(dir / (std::string(tail.name) + ".d88"),
                       SharedTail(tail.start_per_slot, tail.spacing, records));
    std::ofstream(dir / (std::string(tail.name) + ".records")) << records << "\n";
  }
  return 0;
}
