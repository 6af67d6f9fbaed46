// The words of the status byte: one for every value, each known value's its own, every other
// value the word for a failed read; and the words agree with what SectorHealth makes of them.
#include "d88/sector_status.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "d88/d88_image.h"
#include "test_util.h"

namespace d88test {
namespace {

TEST(SectorStatus, EveryValueHasItsWord) {
  std::set<std::string> words;
  for (const d88::StatusWord& row : d88::kStatusWords) {
    EXPECT_TRUE(words.insert(row.word).second) << row.word;
  }
  EXPECT_EQ(words.count(d88::kOtherStatusWord), 0U);
  for (int value = 0; value <= 0xFF; ++value) {
    SCOPED_TRACE(value);
    const auto status = static_cast<std::uint8_t>(value);
    const std::string word = d88::StatusWordOf(status);
    const d88::SectorHealth health{status, 0, false};
    bool known = false;
    for (const d88::StatusWord& row : d88::kStatusWords) {
      if (row.status == status) {
        known = true;
        EXPECT_EQ(word, row.word);
      }
    }
    if (!known) {
      EXPECT_EQ(word, d88::kOtherStatusWord);
    }
    // Only "normal" and "deleted_data" are reads that worked.
    EXPECT_EQ(health.ReadError(), word != "normal" && word != "deleted_data");
    EXPECT_EQ(health.Deleted(), word == "deleted_data");
  }
}

// The words are the run's log's, which its readers keep: both READMEs list each word with its
// value, and the word for every other value, in the row of `statusWord`.
TEST(SectorStatus, TheREADMEsListEveryWord) {
  for (const char* readme : {"README.md", "README.ja.md"}) {
    SCOPED_TRACE(readme);
    const std::string text = ReadText(std::filesystem::path(D88CUT_SOURCE_DIR) / readme);
    const std::size_t row = text.find("| `statusWord` |");
    ASSERT_NE(row, std::string::npos);
    const std::string line = text.substr(row, text.find('\n', row) - row);
    for (const d88::StatusWord& word : d88::kStatusWords) {
      char value[8];
      std::snprintf(value, sizeof value, "%02X", word.status);
      const std::string listed = std::string("`") + word.word + "`";
      // In Japanese, in full-width parentheses.
      EXPECT_TRUE(line.find(listed + " (" + value + ")") != std::string::npos ||
                  line.find(listed + "\xEF\xBC\x88" + value + "\xEF\xBC\x89") != std::string::npos)
          << listed;
    }
    EXPECT_NE(line.find(std::string("`") + d88::kOtherStatusWord + "`"), std::string::npos);
  }
}

}  // namespace
}  // namespace d88test
