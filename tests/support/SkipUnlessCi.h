// For a test that cannot set up what it needs here (a locale, a mount):
// under CI, whose machine is set up to have it, that is a failure, so that a
// missing package cannot pass as a green run; elsewhere the test is skipped
// with the reason. CI runs with CI set in the environment.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

namespace zentabi::testing {

inline bool UnderCi() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && *ci != '\0';
}

}  // namespace zentabi::testing

// Returns from the test: fails under CI, skips elsewhere.
#define SKIP_UNLESS_CI(why)                                                        \
  do {                                                                             \
    if (::zentabi::testing::UnderCi()) FAIL() << (why) << " (CI must provide it)"; \
    GTEST_SKIP() << (why);                                                         \
  } while (false)
