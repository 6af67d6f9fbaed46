// The words of the status byte: one for every value, each known value's its own, every other
// value the word for a failed read; and the words agree with what SectorHealth makes of them.
#include "d88/sector_status.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "d88/d88_image.h"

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

}  // namespace
}  // namespace d88test
