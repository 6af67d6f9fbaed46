// What the writer says it left behind when memory runs out for the name: nothing rather than
// another file's name.
#include <gtest/gtest.h>

#include <string>

#include "extract/output_file.h"
#include "failing_allocator.h"

namespace d88test {
namespace {

TEST(Leftover, NamesNoOtherFileWhereMemoryRunsOutForTheName) {
  extract::Leftover left;
  left.Set("first");
  const std::string second(200, 'x');  // too long to be held without an allocation
  {
    const AllocationFault fault(1);
    left.Set(second.c_str());
    EXPECT_TRUE(AllocationFailed());
  }
  EXPECT_TRUE(left.any);
  EXPECT_EQ(left.name, "");
}

}  // namespace
}  // namespace d88test
