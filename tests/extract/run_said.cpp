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
  // Empty text gives no lines, and a tail with no line feed still counts as one: "a\nb" gives
  // "a\n" and "b".
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    const std::size_t next = end == std::string::npos ? text.size() : end + 1;
    lines.push_back(text.substr(start, next - start));
    start = next;
  }
  return lines;
}

// `part`'s lines, in order, are among `whole`'s, and `missing` of `whole`'s are not.
void ExpectLinesAmong(const std::string& part, const std::string& whole, int missing) {
  const std::vector<std::string> part_lines = Lines(part);
  const std::vector<std::string> whole_lines = Lines(whole);
  std::size_t at = 0;
  // One pass is enough: `at` moves on only when the next kept line turns up, so kept a, c against
  // written a, b, c goes 1, 1, 2 and matches, while c, a stops at 1 and fails.
  for (const std::string& line : whole_lines) {
    if (at < part_lines.size() && part_lines[at] == line) {
      ++at;
    }
  }
  EXPECT_EQ(at, part_lines.size()) << "the account's, in order:\n"
                                   << part << "the console's:\n"
                                   << whole;
  // An upper bound, not an equality: messages_lost counts both streams' losses, while `whole` may
  // be one stream that lost fewer.
  EXPECT_LE(whole_lines.size(), part_lines.size() + static_cast<std::size_t>(missing));
}

void ExpectSame(const extract::RunAccount& account, const std::string& rendered,
                const std::string& written) {
  if (account.messages_lost == 0) {
    EXPECT_EQ(rendered, written);
  } else {
    ExpectLinesAmong(rendered, written, account.messages_lost);
  }
}

}  // namespace

Said CaptureMerged(const std::function<extract::RunAccount()>& run) {
  Said said;
  testing::internal::CaptureStdout();
  // Merged only once the capture has begun, so that standard error joins the captured stream.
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
    // An entry that did not reach its stream has no bytes in the capture to match, so it is passed
    // over.
    if (entry.reached && (!stream || entry.stream == *stream)) {
      text += extract::PipeBytes(entry);
    }
  }
  return text;
}

// The merged run shows the order across the two streams but not which stream took a message; the
// run captured apart shows that. Each capture is held against its own run's account.
void ExpectAccountSaysWhatWasWritten(const Said& merged, const Said& apart) {
  ExpectSame(merged.account, Rendered(merged.account), merged.merged);
  ExpectSame(apart.account, Rendered(apart.account, extract::MessageStream::kOutput), apart.out);
  ExpectSame(apart.account, Rendered(apart.account, extract::MessageStream::kError), apart.err);
}

}  // namespace d88test
