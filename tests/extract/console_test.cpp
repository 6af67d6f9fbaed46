// Print: how a message takes its numbers, and what a terminal gets: its locale's character set.
#include "extract/console.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "extract/messages.h"
#include "test_util.h"

namespace d88test {
namespace {

// What Print writes to a file: the bytes, with every number in its place.
std::string Printed(const char* format, const char* name, std::int64_t first, std::int64_t second,
                    std::int64_t third, std::int64_t fourth) {
  const TempDir dir;
  std::FILE* file = std::fopen((dir / "printed").string().c_str(), "wb+");
  EXPECT_NE(file, nullptr);
  if (file == nullptr) {
    return "";
  }
  extract::Console console;
  console.Print(file, format, name, first, second, third, fourth);
  std::rewind(file);
  std::string out;
  for (int ch = std::fgetc(file); ch != EOF; ch = std::fgetc(file)) {
    out += static_cast<char>(ch);
  }
  std::fclose(file);
  return out;
}

TEST(Print, PutsEachNumberInTurnInDecimalOrHexadecimal) {
  struct Case {
    const char* format;
    std::int64_t numbers[4];
    const char* printed;
  };
  const Case cases[] = {
      {"%s: %d %d %d %d", {1, -2, 4294967295, 1099511627776}, "N: 1 -2 4294967295 1099511627776"},
      {"%X %X %X %X", {0, 7, 0xB0, 0x1ABC}, "00 07 B0 1ABC"},
      {"C %d R %d (%X)", {29, 6, 0xF0, 0}, "C 29 R 6 (F0)"},
      {"%d %d %d %d %d", {1, 2, 3, 4}, "1 2 3 4 %d"},  // a fifth has no number
      {"%X %X %X %X %X", {1, 2, 3, 4}, "01 02 03 04 %X"},
      {"%X%%d", {255, 9, 0, 0}, "FF%9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(Printed(c.format, "N", c.numbers[0], c.numbers[1], c.numbers[2], c.numbers[3]),
              c.printed);
  }
}

}  // namespace
}  // namespace d88test
