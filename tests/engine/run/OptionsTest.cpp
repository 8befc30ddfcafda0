/*
 * Checks how the three integers of Options become yes-or-no answers. Exactly 1 means yes, and
 * viewing the log at the end also requires saving it.
 */
#include "run/Options.h"

#include <gtest/gtest.h>

namespace zentabi {
namespace {

TEST(Options, DefaultsMoveDirectlyAndSaveAndViewTheLog) {
  Options options;
  EXPECT_FALSE(options.CopyThenDelete());
  EXPECT_TRUE(options.SaveLog());
  EXPECT_TRUE(options.OpenLogAtEnd());
}

// In {-1, 2, 1} the view flag is 1, but 2 does not count as saving, so the log is not opened
// either.
TEST(Options, EveryOptionCountsOnlyWhenItEqualsOne) {
  struct Case {
    Options options;
    bool copy, save, open;
  } cases[] = {
      {{1, 1, 1}, true, true, true},    {{2, 1, 1}, false, true, true},  {{-1, 2, 1}, false, false, false},
      {{0, 0, 1}, false, false, false}, {{0, 1, 0}, false, true, false}, {{1, 1, 2}, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.options.nMoveMethod << "," << c.options.bSaveLog << ","
                                    << c.options.bViewLog);
    EXPECT_EQ(c.options.CopyThenDelete(), c.copy);
    EXPECT_EQ(c.options.SaveLog(), c.save);
    EXPECT_EQ(c.options.OpenLogAtEnd(), c.open);
  }
}

}  // namespace
}  // namespace zentabi
