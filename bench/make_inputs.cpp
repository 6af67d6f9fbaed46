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
//   apart.d88      64 tiny Disk A images whose walks share no record, their headers 1 KiB apart;
//   apart-22.d88   the same with chains of 21,000 records, a file of the ordinary one's size;
//   runon.d88      64 full Disk A images, the ordinary file's size, whose counts end no walk and
//                  whose names read as a record that leaps over the rest of the image header into
//                  the image's first track: every walk runs on through the images after its own
//                  to its 65,535th record, and each slot of each image starts at a place of its
//                  own along the one chain;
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

// apart.d88: 64 tiny Disk A images, each of whose slots starts with the label sector and one
// record that leaps to a chain of the image's own, so that no walk shares a record with another: 64
// chains of `length` records whose counts end no walk, the wanted sectors last, interleaved in one
// stretch of the file, chain j's record k at 16 j + 1 KiB k. Each record's 1,008 bytes of data hold
// the other chains' headers, so a walk reads its headers from across the whole stretch.
d88test::Bytes Apart(std::size_t length, std::int64_t& records) {
  constexpr std::size_t kImages = 64;
  constexpr std::size_t kStride = kSpreadData + d88test::kRecordHeaderBytes;
  const std::vector<SectorRead> reads = DiskAReads();
  std::vector<int> slots;
  for (const SectorRead& read : reads) {
    if (std::find(slots.begin(), slots.end(), read.slot) == slots.end()) {
      slots.push_back(read.slot);
    }
  }
  // Each image's track starts with its label sector, which the chains have no room for.
  const d88test::Record label = d88test::LabelledDisk(bench::BusiestLabel()).tracks.at(0).back();
  const std::size_t image_size =
      d88test::kHeaderBytes + 2 * d88test::kRecordHeaderBytes + label.data.size();
  const std::size_t stretch = kImages * image_size;
  d88test::Bytes file;
  for (std::size_t index = 0; index < kImages; ++index) {
    d88test::Image image;
    d88test::Record first = label;
    first.sector_count = 3;
    d88test::Record leap = kDecoy;
    leap.sector_count = 3;
    leap.data_size = static_cast<std::uint16_t>(stretch + d88test::kRecordHeaderBytes * index -
                                                (index + 1) * image_size);
    image.tracks[0] = {first, leap};
    for (const int slot : slots) {
      image.track_offsets[slot] = static_cast<std::uint32_t>(d88test::kHeaderBytes);
    }
    d88test::Append(file, image.Build());
  }
  // The wanted sectors' IDs, in the order of their tracks, end every chain's reach.
  std::vector<std::uint32_t> ids(length - (slots.size() * 16), 0x01EEEEEE);
  for (const int slot : slots) {
    for (int r = 1; r <= 16; ++r) {
      ids.push_back(static_cast<std::uint32_t>(slot >> 1) |
                    (static_cast<std::uint32_t>(slot & 1) << 8) |
                    (static_cast<std::uint32_t>(r) << 16) | (1U << 24));
    }
  }
  file.resize(stretch + length * kStride + kImages * d88test::kRecordHeaderBytes);
  for (std::size_t chain = 0; chain < kImages; ++chain) {
    for (std::size_t k = 0; k < length; ++k) {
      const std::size_t at = stretch + d88test::kRecordHeaderBytes * chain + kStride * k;
      d88test::PutLe32(file, at, ids[k]);
      d88test::PutLe16(file, at + 4, 1);
      d88test::PutLe16(file, at + 0x0E, kSpreadData);
    }
  }
  // The label and the leap are records 0 and 1 of every walk, the chain's records 2 on.
  records = 0;
  for (const SectorRead& read : reads) {
    if (read.r == label.r) {
      ++records;
      continue;
    }
    const std::uint32_t id = static_cast<std::uint32_t>(read.slot >> 1) |
                             (static_cast<std::uint32_t>(read.slot & 1) << 8) |
                             (static_cast<std::uint32_t>(read.r) << 16) | (1U << 24);
    records += (std::find(ids.begin(), ids.end(), id) - ids.begin()) + 3;
  }
  records *= kImages;
  return file;
}

// runon.d88's image, and through `records` what a run on 64 of them walks, each look-up walking
// its track up to its sector, the first record with the sector's ID.
d88test::Image RunOn(std::int64_t& records) {
  d88test::Image image = d88test::LabelledDisk(bench::BusiestLabel());
  for (auto& [slot, track] : image.tracks) {
    for (d88test::Record& record : track) {
      record.sector_count = 0xFFFF;
    }
  }
  // The name as a record header: an ID no look-up asks for, a count that ends no walk, and data
  // that reach the end of the header.
  std::string name(d88test::kRecordHeaderBytes, '\0');
  name[0] = name[1] = name[2] = '\xEE';
  name[3] = 1;
  name[4] = name[5] = '\xFF';
  constexpr std::size_t kLeap = d88test::kHeaderBytes - d88test::kRecordHeaderBytes;
  name[14] = static_cast<char>(kLeap & 0xFF);
  name[15] = static_cast<char>(kLeap >> 8);
  image.name = name;
  records = 0;
  for (const SectorRead& read : DiskAReads()) {
    records += read.r;
  }
  records *= 64;
  return image;
}

// Writes NAME.d88, 64 copies of `image`, and NAME.records.
void WriteImages(const std::filesystem::path& dir, const std::string& name,
                 const d88test::Image& image, std::int64_t records) {
  const d88test::Bytes built = image.Build();
  d88test::Bytes file;
  for (int i = 0; i < 64; ++i) {
    d88test::Append(file, built);
  }
  d88test::WriteFile(dir / (name + ".d88"), file);
  std::ofstream(dir / (name + ".records")) << records << "\n";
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
  const d88test::Image worst = Worst(worst_records);
  WriteImages(dir, "worst", worst, worst_records * 64);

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
  std::int64_t run_on_records = 0;
  const d88test::Image run_on = RunOn(run_on_records);
  WriteImages(dir, "runon", run_on, run_on_records);

  std::int64_t apart_records = 0;
  d88test::WriteFile(dir / "apart.d88", Apart(kMaxRecords - 2, apart_records));
  std::ofstream(dir / "apart.records") << apart_records << "\n";
  // The same at the ordinary file's size: chains of 21,000 records, 21.5 MB in all.
  d88test::WriteFile(dir / "apart-22.d88", Apart(21000, apart_records));
  std::ofstream(dir / "apart-22.records") << apart_records << "\n";
  return 0;
}
