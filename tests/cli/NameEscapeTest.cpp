#include "NameEscape.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "ScopedEnvironment.h"
#include "SkipUnlessCi.h"
#include "TempDir.h"

namespace zentabi::cli {
namespace {

using testing::BuildLocale;
using testing::ScopedEnvironment;
using testing::TempDir;

// What `ls --quoting-style=escape` prints for the folder's names, in the
// locale the environment names.
std::set<std::string> LsNames(const std::string& folder) {
  std::set<std::string> names;
  FILE* ls = ::popen(("ls -1 --quoting-style=escape -- '" + folder + "'").c_str(), "r");
  if (ls == nullptr) return names;
  std::string line;
  for (int c = std::fgetc(ls); c != EOF; c = std::fgetc(ls)) {
    if (c == '\n') {
      names.insert(line);
      line.clear();
    } else {
      line += static_cast<char>(c);
    }
  }
  ::pclose(ls);
  return names;
}

std::set<std::string> OurNames(const std::vector<std::string>& names) {
  std::set<std::string> escaped;
  for (const std::string& name : names) escaped.insert(EscapedName(name));
  return escaped;
}

// ls is the oracle: a folder of hostile names reads the same through both,
// in a UTF-8 locale, the C locale and a Shift-JIS one.
TEST(NameEscapeTest, NamesReadAsLsEscapesThemInEachLocale) {
  TempDir locales;
  if (!BuildLocale(locales.Path(), "ja_JP", "SHIFT_JIS", "ja_JP.SJIS")) {
    SKIP_UNLESS_CI("localedef cannot build ja_JP.SJIS here (Debian's locales package has its sources)");
  }
  const std::vector<std::string> names = {
      "plain.txt",
      "a b",
      "t\tab",
      "n\nl",
      "back\\slash",
      "\x01"
      "ctl",
      "del\x7F",
      "bell\a",
      "cr\r",
      "vt\v",
      "ff\f",
      "bs\b",
      "esc\x1B",
      "\xFF\xFE",
      "q\"uote",
      "s'q",
      "d$ollar",
      "x*y",
      "#hash",
      "tilde~",
      "ソフト.txt",
      "\xC2\x85"
      "nel",
      "\x83\x5C\x83\x74\x83\x67.txt",  // ソフト in Shift-JIS, its second byte a backslash
  };
  TempDir folder;
  for (const std::string& name : names) std::ofstream(folder / name) << "x";

  ScopedEnvironment environment;
  environment.Set("LOCPATH", locales.Path());
  for (const char* locale : {"C.UTF-8", "C", "ja_JP.SJIS"}) {
    SCOPED_TRACE(locale);
    environment.Set("LC_ALL", locale);
    ASSERT_NE(std::setlocale(LC_ALL, ""), nullptr);
    const std::set<std::string> ours = OurNames(names);
    EXPECT_EQ(ours, LsNames(folder.Path()));
    // One line each, whatever the name holds.
    for (const std::string& line : ours) EXPECT_EQ(line.find('\n'), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace zentabi::cli
