// Capture of a run's streams, and the comparison of its account's entries with them.
#include "run_said.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "test_util.h"

namespace d88test {

namespace {

// The text cut after each line feed: every message ends with one.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    const std::size_t next = end == std::string::npos ? text.size() : end + 1;
    lines.push_back(text.substr(start, next - start));
    start = next;
  }
  return lines;
}

// `part`'s lines, in order, are among `whole`'s; how many of `whole`'s are not.
std::size_t ExpectLinesAmong(const std::string& part, const std::string& whole) {
  const std::vector<std::string> part_lines = Lines(part);
  const std::vector<std::string> whole_lines = Lines(whole);
  std::size_t at = 0;
  for (const std::string& line : whole_lines) {
    if (at < part_lines.size() && part_lines[at] == line) {
      ++at;
    }
  }
  EXPECT_EQ(at, part_lines.size()) << "the account's, in order:\n"
                                   << part << "the console's:\n"
                                   << whole;
  return whole_lines.size() - at;
}

// The account's entries of `stream` (or of both) against what the console wrote there: how many
// lines the account lacks.
std::size_t Missing(const extract::RunAccount& account,
                    std::optional<extract::MessageStream> stream, const std::string& written) {
  const std::string rendered = Rendered(account, stream);
  if (account.messages_lost == 0) {
    EXPECT_EQ(rendered, written);
    return 0;
  }
  return ExpectLinesAmong(rendered, written);
}

}  // namespace

std::vector<std::pair<const char*, Bytes>> MessageFiles() {
  const Image disk_b = LabelledDisk(kDiskBLabel);
  // Every sector of MB1's slots flagged as unread and marked deleted: two messages each, so that
  // the run says more than the account first makes room for.
  Image flagged = disk_b;
  for (const int slot : {59, 61}) {
    for (Record& record : flagged.tracks[slot]) {
      record.status = 0xB0;
      record.deleted_mark = 0x10;
    }
  }
  const Bytes two = Concat({LabelOnly(kUserDiskLabel), flagged});
  Bytes cut = disk_b.Build();
  cut.resize(disk_b.TrackOffset(61) + 2 * kRecordHeaderBytes + 256 + 100);
  return {{"two disks", two}, {"cut short", cut}};
}

Said CaptureMerged(const std::function<extract::RunAccount()>& run) {
  Said said;
  testing::internal::CaptureStdout();
  const int saved = MergeStandardError();
  said.account = run();
  RestoreStandardError(saved);
  said.merged = testing::internal::GetCapturedStdout();
  return said;
}

Said CaptureApart(const std::function<extract::RunAccount()>& run) {
  Said said;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  said.account = run();
  said.err = testing::internal::GetCapturedStderr();
  said.out = testing::internal::GetCapturedStdout();
  return said;
}

std::string Rendered(const extract::RunAccount& account,
                     std::optional<extract::MessageStream> stream) {
  std::string text;
  for (const extract::MessageEntry& entry : account.messages) {
    if (entry.reached && (!stream || entry.stream == *stream)) {
      text += extract::PipeBytes(entry);
    }
  }
  return text;
}

void ExpectEntriesWritten(const extract::RunAccount& account, const std::string& out,
                          const std::string& err) {
  const std::size_t missing = Missing(account, extract::MessageStream::kOutput, out) +
                              Missing(account, extract::MessageStream::kError, err);
  EXPECT_EQ(missing, static_cast<std::size_t>(account.messages_lost));
}

void ExpectEntriesWrittenInOrder(const Said& merged) {
  EXPECT_EQ(Missing(merged.account, std::nullopt, merged.merged),
            static_cast<std::size_t>(merged.account.messages_lost));
}

void ExpectAccountSaysWhatWasWritten(const Said& merged, const Said& apart) {
  ExpectEntriesWrittenInOrder(merged);
  ExpectEntriesWritten(apart.account, apart.out, apart.err);
}

}  // namespace d88test
