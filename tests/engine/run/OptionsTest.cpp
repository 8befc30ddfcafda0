#include "run/Options.h"

#include <gtest/gtest.h>

namespace zentabi {
namespace {

TEST(Options, DefaultsMoveDirectlyAndSaveAndViewTheLog) {
  Options options;
  EXPECT_EQ(options.moveMethod, kMoveDirectly);
  EXPECT_TRUE(options.saveLog);
  EXPECT_TRUE(options.OpenLogAtEnd());
}

// Viewing stays chosen while the log is off, as the settings window keeps it
// greyed; the run opens nothing then.
TEST(Options, TheLogIsOpenedOnlyWhenItIsSaved) {
  Options options;
  options.saveLog = false;
  EXPECT_TRUE(options.viewLog);
  EXPECT_FALSE(options.OpenLogAtEnd());
}

}  // namespace
}  // namespace zentabi
