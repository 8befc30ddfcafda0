/*
 * Checks that names order with ASCII letters folded and other bytes unsigned, raw bytes settling
 * ties, and that a 64-bit key agrees with that order wherever two keys differ.
 */
#include "naming/NameOrder.h"

#include <gtest/gtest.h>

#include <string>

namespace zentabi {
namespace {

TEST(NameOrderTest, FoldsAsciiLettersOnlyAndBreaksTiesByBytes) {
  struct Case {
    const char* what;
    std::string a, b;
    bool less;
  };
  // The underscore (0x5F) lies between 'Z' and 'a', so its two rows show that letters fold to
  // capitals: "a" counts as 0x41 and sorts before it.
  const Case cases[] = {
      {"letters fold", "a", "B", true},
      {"folded equal, capital first", "A", "a", true},
      {"raw tie the other way", "a", "A", false},
      {"underscore after capitals", "Zed", "_x", true},
      {"underscore after folded small", "_x", "a", false},
      {"prefix first", "ab", "AB\x01", true},
      {"high bytes unsigned", "z", "\x80", true},
      {"0xFF last", "\xff", "\x80", false},
      {"equal", "same", "same", false},
  };
  for (const Case& c : cases) EXPECT_EQ(NameLess(c.a, c.b), c.less) << c.what;
}

// Where two names' keys differ, they order the names as NameLess does.
TEST(NameOrderTest, KeysThatDifferOrderAsTheNames) {
  const std::string names[] = {"",         "a",         "A",         "ab",          "aB\x01",   "abcdefgh",
                               "ABCDEFGH", "abcdefgha", "abcdefghB", "abcdefg\xff", "\x80",     "@",
                               "[",        "z",         "Z{",        "a b",         "zzzzzzzzz"};
  int differing = 0;
  for (const std::string& a : names) {
    for (const std::string& b : names) {
      const uint64_t x = NameOrderKey(a), y = NameOrderKey(b);
      // Equal keys decide nothing.
      if (x == y) continue;
      ++differing;
      EXPECT_EQ(x < y, NameLess(a, b)) << a << " / " << b;
    }
  }
  EXPECT_GT(differing, 200);
  // Only the first eight folded bytes count here, so equal keys do not mean equal names; NameLess
  // has to settle those.
  EXPECT_EQ(NameOrderKey("abcdefgh"), NameOrderKey("ABCDEFGHzz"));
}

}  // namespace
}  // namespace zentabi
