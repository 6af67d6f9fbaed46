// What the web page calls: the extraction run on a file of the page's in-memory file system, as
// the command line starts it, and a map of each image of a file: every record of every track,
// and which of them the run cuts into which file.
//
// The map is drawn with a reader of its own, so that the run's reader is left as it was. It
// follows each cut sector by sector as ReadSectors walks it, so that the map shows the sector at
// which a file stopped short.
#include <emscripten/emscripten.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "d88/d88_image.h"
#include "extract/catalogue.h"
#include "extract/extract.h"

namespace {

// What the map says of one sector.
enum SectorState {
  kPresent = 0,  // a record of the track that no cut reads
  kCut = 1,      // read whole into the file `file`
  kMissing = 2,  // looked for by the file `file` and not found: the file stops before it
  kShort = 3,    // found for the file `file` with less data than the cut wants: the file stops
  kLabel = 4,    // the label sector, read to recognise the disk
};

// What the dump says of a record beside its state, as bits.
enum SectorFlag {
  kReadError = 1,      // the dump could not read it as written (its status byte says how)
  kDeleted = 2,        // a deleted-data mark
  kDifferingCopy = 4,  // a later record of the track has the same ID and other data
  kLaterCopy = 8,      // an earlier record of the track has the same ID: this one is never read
};

struct Sector {
  int c;
  int h;
  int r;
  int n;
  int state;
  int file;        // index into the image's files, or -1
  int flags = 0;   // SectorFlag bits
  int status = 0;  // the record's status byte
};

// The records of a track in file order, then the sectors that cuts looked for and did not find.
struct Track {
  std::vector<Sector> sectors;

  // The first record with this ID, as ReadSector finds it; else the sector already looked for,
  // or one added for it, as missing.
  Sector& Find(int c, int h, int r, int n, bool& found) {
    const auto at = std::find_if(sectors.begin(), sectors.end(), [&](const Sector& sector) {
      return sector.c == c && sector.h == h && sector.r == r && sector.n == n;
    });
    if (at != sectors.end()) {
      found = at->state != kMissing;
      return *at;
    }
    found = false;
    sectors.push_back({c, h, r, n, kMissing, -1, 0, 0});
    return sectors.back();
  }
};

struct File {
  std::string name;
  int length = 0;
  int kept = 0;  // the bytes the run writes: the whole sectors before the first it cannot read
};

// One slot holds at most this many records in the map; a track with more is listed in part.
constexpr int kMaxRecordsListed = 1024;

std::vector<Track> ListTracks(d88::D88Image& image) {
  std::vector<Track> tracks(d88::kTrackSlots);
  std::vector<std::uint8_t> ids(kMaxRecordsListed * 4);
  for (int slot = 0; slot < d88::kTrackSlots; ++slot) {
    const int bytes = image.ListSectorIds(slot, ids.data(), static_cast<int>(ids.size()));
    for (int at = 0; at + 4 <= bytes; at += 4) {
      tracks[static_cast<std::size_t>(slot)].sectors.push_back(
          {ids[at], ids[at + 1], ids[at + 2], ids[at + 3], kPresent, -1, 0, 0});
    }
  }
  return tracks;
}

// The disk kind whose label starts the image's label sector, or -1, compared as the run does.
int Recognise(d88::D88Image& image, std::vector<Track>& tracks) {
  std::uint8_t label[extract::kLabelSectorMaximum];
  if (image.ReadSector(extract::kLabelSlot, 0, 0, extract::kLabelSectorR, extract::kLabelSectorN,
                       label, extract::kLabelSectorMaximum) < extract::kLabelLength) {
    return -1;
  }
  bool found = false;
  Sector& sector =
      tracks[extract::kLabelSlot].Find(0, 0, extract::kLabelSectorR, extract::kLabelSectorN, found);
  sector.state = kLabel;
  int kind = 0;
  for (const extract::DiskKind& disk : extract::kDiskKinds) {
    if (std::memcmp(label, disk.label.data(), extract::kLabelLength) == 0) {
      return kind;
    }
    ++kind;
  }
  return -1;
}

// Follows one cut through its sectors as ReadSectors reads them (sector range 1 to 16, the next
// slot after the last, its head flipped), up to the first sector that cannot be read whole.
int FollowCut(d88::D88Image& image, std::vector<Track>& tracks, const extract::Extent& extent,
              int file) {
  const int sector_length = 128 << extract::kSizeCode;
  std::vector<std::uint8_t> data(static_cast<std::size_t>(sector_length));
  int slot = extent.slot;
  int c = slot >> 1;
  int h = slot & 1;
  int r = extent.first_sector;
  int done = 0;
  while (done < extent.length) {
    const int piece = std::min(sector_length, extent.length - done);
    const int got = image.ReadSector(slot, c, h, r, extract::kSizeCode, data.data(), piece);
    if (slot < d88::kTrackSlots) {
      bool found = false;
      Sector& sector =
          tracks[static_cast<std::size_t>(slot)].Find(c, h, r, extract::kSizeCode, found);
      sector.file = file;
      sector.state = got == piece ? kCut : found ? kShort : kMissing;
    }
    if (got < piece) {
      break;
    }
    done += piece;
    if (r == extract::kLastSector) {
      ++slot;
      c += h;
      h ^= 1;
      r = extract::kFirstSector;
    } else {
      ++r;
    }
  }
  return done;
}

// What the dump says of each record: the first record of an ID is the one every read gets, and
// its health is the reader's; a later one with the same ID is only marked as such.
void MarkHealth(d88::D88Image& image, std::vector<Track>& tracks) {
  for (int slot = 0; slot < d88::kTrackSlots; ++slot) {
    // The IDs met so far on the track, four bytes in one number.
    std::set<std::uint32_t> met;
    for (Sector& sector : tracks[static_cast<std::size_t>(slot)].sectors) {
      if (sector.state == kMissing) {
        continue;
      }
      const std::uint32_t id =
          static_cast<std::uint32_t>(sector.c) << 24 | static_cast<std::uint32_t>(sector.h) << 16 |
          static_cast<std::uint32_t>(sector.r) << 8 | static_cast<std::uint32_t>(sector.n);
      d88::SectorHealth health;
      if (!met.insert(id).second) {
        sector.flags = kLaterCopy;
      } else if (image.FindSector(slot, sector.c, sector.h, sector.r, sector.n, nullptr, &health)) {
        sector.status = health.status;
        sector.flags = (health.ReadError() ? kReadError : 0) | (health.Deleted() ? kDeleted : 0) |
                       (health.differing_copy ? kDifferingCopy : 0);
      }
    }
  }
}

void AppendNumbers(std::string& out, std::initializer_list<int> numbers) {
  out += '[';
  for (const int number : numbers) {
    if (out.back() != '[') {
      out += ',';
    }
    out += std::to_string(number);
  }
  out += ']';
}

void AppendBytes(std::string& out, const char* text) {
  out += '[';
  for (const char* at = text; *at != '\0'; ++at) {
    if (at != text) {
      out += ',';
    }
    out += std::to_string(static_cast<unsigned char>(*at));
  }
  out += ']';
}

void AppendImage(std::string& out, d88::D88Image& image) {
  std::vector<Track> tracks = ListTracks(image);
  const int kind = Recognise(image, tracks);
  std::vector<File> files;
  if (kind >= 0) {
    extract::ForEachFile(
        extract::kDiskKinds[kind], [&](const char* name, const extract::Extent& extent) {
          File file;
          file.name = name;
          file.length = extent.length;
          file.kept = FollowCut(image, tracks, extent, static_cast<int>(files.size()));
          files.push_back(file);
        });
  }
  MarkHealth(image, tracks);
  out += "{\"name\":";
  AppendBytes(out, image.Name());
  out += ",\"media\":" + std::to_string(image.MediaType()) + ",\"kind\":" + std::to_string(kind);
  out += ",\"files\":[";
  for (std::size_t i = 0; i < files.size(); ++i) {
    out += (i > 0 ? ",[\"" : "[\"") + files[i].name + "\"," + std::to_string(files[i].length) +
           "," + std::to_string(files[i].kept) + "]";
  }
  out += "],\"tracks\":[";
  bool first_track = true;
  for (int slot = 0; slot < d88::kTrackSlots; ++slot) {
    const Track& track = tracks[static_cast<std::size_t>(slot)];
    if (track.sectors.empty()) {
      continue;
    }
    out += (first_track ? "[" : ",[") + std::to_string(slot) + ",[";
    first_track = false;
    for (std::size_t i = 0; i < track.sectors.size(); ++i) {
      const Sector& s = track.sectors[i];
      out += i > 0 ? "," : "";
      AppendNumbers(out, {s.c, s.h, s.r, s.n, s.state, s.file, s.flags, s.status});
    }
    out += "]]";
  }
  out += "]}";
}

std::string description;

}  // namespace

extern "C" {

// Runs the tool on `path`, writing its files into the current directory, as `d88cut path`
// would; returns the exit status.
EMSCRIPTEN_KEEPALIVE int d88cut_run(const char* path) {
  // The umask a shell gives: Emscripten starts with 0777, which would make every file the run
  // writes one that nobody may read, the page included.
  umask(022);
  // Whatever reaches the standard streams goes to the page at once, in the order written.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  const char* const argv[] = {extract::kDefaultProgramName, path, nullptr};
  const int status = extract::ExtractionRun(2, argv);
  std::fflush(stdout);
  std::fflush(stderr);
  return status;
}

// Describes the disks the tool knows and each image of `path`, as JSON: "kinds", in the order
// the run compares their labels, each with the bytes of its recognition message; "images", in
// file order, each with its name's bytes, its media type, its kind (-1: none), its files (name,
// length, bytes the run writes) and its tracks: [slot, [[C, H, R, N, state, file, flags,
// status], ...]] for each slot that holds records or was looked in. The text stays valid until the
// next call.
EMSCRIPTEN_KEEPALIVE const char* d88cut_describe(const char* path) {
  description = "{\"kinds\":[";
  bool first = true;
  for (const extract::DiskKind& disk : extract::kDiskKinds) {
    description += first ? "" : ",";
    first = false;
    AppendBytes(description, disk.recognised);
  }
  description += "],\"images\":[";
  d88::D88Image image;
  if (image.Open(path)) {
    image.SetSectorRange(extract::kFirstSector, extract::kLastSector);
    for (int i = 0; i < image.ImageCount(); ++i) {
      description += i > 0 ? "," : "";
      image.SelectImage(i);
      AppendImage(description, image);
    }
  }
  description += "]}";
  return description.c_str();
}

}  // extern "C"
