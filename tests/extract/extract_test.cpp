#include "extract/extract.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Without a program name (an empty argument vector, or an empty first word) the usage line
// names the tool rather than printing a null pointer.
TEST(ExtractionRun, UsageWithoutAProgramNameNamesTheTool) {
  const char* const empty[] = {nullptr};
  const char* const blank[] = {"", nullptr};
  struct Case {
    int argc;
    const char* const* argv;
  };
  for (const Case& c : {Case{0, empty}, Case{1, blank}}) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(extract::ExtractionRun(c.argc, c.argv), extract::kExitFailure);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Usage: d88cut [d88file]\n");
  }
}

}  // namespace
