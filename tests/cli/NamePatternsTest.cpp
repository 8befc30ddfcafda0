// --exclude and --only over names of any bytes: shell patterns in the
// locale's characters, a leading "." matched as any character, exclusions
// winning over --only, names that are not UTF-8 matched byte for byte.
#include "NamePatterns.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

namespace zentabi::cli {
namespace {

TEST(NamePatternsTest, ATableOfPatternsAndHostileNames) {
  // The wildcard rows need a UTF-8 locale: "?" has to take the three bytes of あ as one character,
  // so "?.txt" matches "あ.txt" but not "あい.txt". Where each byte counted as a character, the first
  // of these rows would fail.
  setlocale(LC_ALL, "C.UTF-8");
  struct PatternCase {
    const char* label;
    std::vector<std::string> excluded;
    std::vector<std::string> only;
    std::string name;
    // What Goes must answer. A name goes when no excluded pattern matches it and, if only is not
    // empty, at least one of its patterns does. With "secret*" excluded and "*.txt" in only,
    // "secret.txt" matches both and stays out, while "notes.txt" matches just the second and goes.
    bool goes;
  };
  const std::vector<PatternCase> cases = {
      {"no pattern", {}, {}, "a.txt", true},
      {"a suffix", {"*.txt"}, {}, "a.txt", false},
      {"the whole name, not a part", {"a"}, {}, "a.txt", true},
      {"a star takes a leading dot", {"*"}, {}, ".hidden", false},
      {"hidden files alone", {".*"}, {}, ".hidden", false},
      {"hidden files alone leave the rest", {".*"}, {}, "x.y", true},
      {"a question mark is one character", {"?.txt"}, {}, "あ.txt", false},
      {"not one byte of it", {"?.txt"}, {}, "あい.txt", true},
      {"a newline in the name", {"new?line"}, {}, "new\nline", false},
      {"a tab and spaces", {"*\t*"}, {}, "tab\there x", false},
      {"bytes that are not UTF-8", {"*.txt"}, {}, "\xFF\xFE.txt", false},
      {"a lone byte for a question mark", {"?.txt"}, {}, "\xFF.txt", false},
      {"a name like an option", {"-rf"}, {}, "-rf", false},
      {"an escaped star is a star", {"\\*"}, {}, "*", false},
      {"an escaped star matches no other", {"\\*"}, {}, "a", true},
      {"a bracket set", {}, {"[ab]*"}, "apple", true},
      {"outside the set", {}, {"[ab]*"}, "cherry", false},
      {"a negated set", {}, {"[!a]*"}, "apple", false},
      {"only one of two", {}, {"*.jpg", "*.png"}, "x.png", true},
      {"only none of two", {}, {"*.jpg", "*.png"}, "x.gif", false},
      {"an exclusion wins over only", {"secret*"}, {"*.txt"}, "secret.txt", false},
      {"only, not excluded", {"secret*"}, {"*.txt"}, "notes.txt", true},
      {"dots alone", {"..*"}, {}, "..x", false},
      {"kanji in the pattern", {"東京*"}, {}, "東京タワー.jpg", false},
      {"half-width kana", {"ｱ*"}, {}, "ｱｲｳ.txt", false},
      {"an unclosed bracket is itself", {"[a"}, {}, "[a", false},
      {"a percent and a backslash name", {"%*"}, {}, "%41\\", false},
  };
  for (const PatternCase& c : cases) {
    // Built afresh for each row, so no pattern carries over into the next. The label is printed on
    // a failure because several rows share the same name or pattern.
    const NamePatterns patterns{c.excluded, c.only};
    EXPECT_EQ(patterns.Goes(c.name), c.goes) << c.label;
  }
}

}  // namespace
}  // namespace zentabi::cli
