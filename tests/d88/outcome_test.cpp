// The outcome of a call made of steps: the heaviest failure a step met, else the call's own
// whole or end.
#include "d88/outcome.h"

#include <gtest/gtest.h>

namespace d88test {
namespace {

using d88::Outcome;

TEST(Outcome, TheHeaviestFailureWinsAndAStepsEndIsNoneOfTheCalls) {
  struct Case {
    Outcome met;
    Outcome step;
    Outcome heavier;
    Outcome whole_call;  // what a call that got all it asked for answers, having met both
    Outcome short_call;  // and one that did not
  };
  const Case cases[] = {
      {Outcome::kWhole, Outcome::kWhole, Outcome::kWhole, Outcome::kWhole, Outcome::kEnd},
      {Outcome::kWhole, Outcome::kEnd, Outcome::kEnd, Outcome::kWhole, Outcome::kEnd},
      {Outcome::kEnd, Outcome::kWhole, Outcome::kEnd, Outcome::kWhole, Outcome::kEnd},
      {Outcome::kEnd, Outcome::kReadFailed, Outcome::kReadFailed, Outcome::kReadFailed,
       Outcome::kReadFailed},
      {Outcome::kReadFailed, Outcome::kEnd, Outcome::kReadFailed, Outcome::kReadFailed,
       Outcome::kReadFailed},
      {Outcome::kReadFailed, Outcome::kOutOfMemory, Outcome::kOutOfMemory, Outcome::kOutOfMemory,
       Outcome::kOutOfMemory},
      {Outcome::kOutOfMemory, Outcome::kReadFailed, Outcome::kOutOfMemory, Outcome::kOutOfMemory,
       Outcome::kOutOfMemory},
      {Outcome::kOutOfMemory, Outcome::kWhole, Outcome::kOutOfMemory, Outcome::kOutOfMemory,
       Outcome::kOutOfMemory},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << static_cast<int>(c.met) << " then " << static_cast<int>(c.step));
    Outcome met = c.met;
    d88::Note(met, c.step);
    EXPECT_EQ(met, c.heavier);
    EXPECT_EQ(d88::Heavier(c.step, c.met), c.heavier);
    EXPECT_EQ(d88::Ended(true, met), c.whole_call);
    EXPECT_EQ(d88::Ended(false, met), c.short_call);
  }
  EXPECT_FALSE(d88::Failed(Outcome::kWhole));
  EXPECT_FALSE(d88::Failed(Outcome::kEnd));
  EXPECT_TRUE(d88::Failed(Outcome::kReadFailed));
  EXPECT_TRUE(d88::Failed(Outcome::kOutOfMemory));
}

}  // namespace
}  // namespace d88test
