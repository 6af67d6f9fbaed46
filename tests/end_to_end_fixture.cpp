// Where each file of the two disks lies, and what a clean run of Disk B shows.
#include "end_to_end_fixture.h"

#include <stdexcept>

#include "expected_messages.h"

namespace d88test {

namespace fs = std::filesystem;

// Each span is {slot, first R, last R}, both ends included, with 256 bytes to a sector: OPMPRG
// takes 16 sectors of slot 9 and 12 of slot 10, so 28 * 256 = 7168 bytes. Rows stand in cut order,
// because Cutting turns them into output that is compared exactly.
const std::vector<ExpectedFile> kDiskAFiles = {
    {"OPMPRG", {{9, 1, 16}, {10, 1, 12}}},
    {"PSGPRG", {{6, 1, 16}, {7, 1, 10}}},
    {"MA000", {{12, 11, 16}, {13, 1, 13}}},
    {"MA001", {{50, 1, 16}, {51, 1, 14}}},
    {"MA002", {{66, 1, 16}, {67, 1, 3}}},
    {"MA003", {{67, 4, 16}, {68, 1, 4}}},
    {"MA004", {{69, 1, 16}}},
    {"MA005", {{70, 1, 3}}},
    {"MA006", {{70, 4, 8}}},
    {"MA007", {{70, 9, 14}}},
    {"MA008", {{71, 1, 5}}},
    {"MA009", {{71, 6, 10}}},
    {"MA010", {{71, 11, 15}}},
    {"MA011", {{72, 1, 4}}},
    {"MA012", {{72, 5, 10}}},
    {"MA013", {{72, 11, 16}}},
    {"MB000", {{12, 1, 10}}},
    {"MB001", {{58, 1, 5}}},
    {"MB002", {{58, 6, 14}}},
};

// Slot 59 is C 29 H 1 (2 * 29 + 1). MB100 is its first sector alone, so tests that drop that
// record shorten no other file.
const std::vector<ExpectedFile> kDiskBFiles = {
    {"MA100", {{67, 1, 3}}},  {"MA101", {{67, 4, 8}}},   {"MA102", {{67, 9, 14}}},
    {"MA103", {{71, 1, 5}}},  {"MA104", {{71, 6, 10}}},  {"MA105", {{71, 11, 15}}},
    {"MA106", {{73, 5, 10}}}, {"MA107", {{73, 11, 16}}}, {"MA108", {{77, 1, 4}}},
    {"MB100", {{59, 1, 1}}},  {"MB101", {{59, 2, 4}}},   {"MB102", {{59, 5, 8}}},
    {"MB103", {{59, 9, 10}}}, {"MB104", {{59, 11, 13}}}, {"MB105", {{59, 14, 16}}},
    {"MB106", {{61, 1, 3}}},  {"MB107", {{61, 4, 8}}},   {"MB108", {{61, 9, 13}}},
};

// Spans are joined in table order, so a file that runs into the next slot continues there without
// a gap.
Bytes Contents(const ExpectedFile& file) {
  Bytes out;
  for (const Span& span : file.spans) {
    for (int r = span.first; r <= span.last; ++r) {
      Append(out, SectorPattern(span.slot, r));
    }
  }
  return out;
}

// No name occurs in both tables, so the first match is the only one.
Bytes Contents(const std::string& name) {
  for (const std::vector<ExpectedFile>* files : {&kDiskAFiles, &kDiskBFiles}) {
    for (const ExpectedFile& file : *files) {
      if (file.name == name) {
        return Contents(file);
      }
    }
  }
  // A misspelt name must not pass as a file of no bytes.
  throw std::invalid_argument("no file is called " + name);
}

std::string Cutting(const std::vector<ExpectedFile>& files) {
  std::string out;
  for (const ExpectedFile& file : files) {
    out += "cutting ... " + file.name + "\n";
  }
  return out;
}

// The checks are non-fatal, so every file is still compared after a wrong status or message.
void ExpectDiskBCutCleanly(const RunResult& run, const fs::path& dir) {
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, Lines(kDiskB + Cutting(kDiskBFiles)));
  EXPECT_EQ(run.err, "");
  for (const ExpectedFile& file : kDiskBFiles) {
    EXPECT_TRUE(SameBytes(Contents(file), ReadFile(dir / file.name))) << file.name;
  }
}

}  // namespace d88test
