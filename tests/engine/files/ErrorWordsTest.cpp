/*
 * Checks that ErrorWords gives the C library's message for an error number in the locale named by
 * the environment, converted to UTF-8 and followed by the number, using Japanese locales built
 * into a temporary folder.
 */
#include "files/ErrorWords.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "ScopedEnvironment.h"
#include "SkipUnlessCi.h"
#include "TempDir.h"

namespace zentabi {
namespace {

using testing::BuildLocale;
using testing::ScopedEnvironment;
using testing::TempDir;

TEST(ErrorWordsTest, TheLibrarysWordsInTheUsersLanguageInUtf8WithTheNumber) {
  TempDir locales;
  if (!BuildLocale(locales.Path(), "ja_JP", "UTF-8", "ja_JP.UTF-8") ||
      !BuildLocale(locales.Path(), "ja_JP", "SHIFT_JIS", "ja_JP.SJIS")) {
    SKIP_UNLESS_CI(
        "localedef cannot build the Japanese locales here (Debian's locales package has their sources)");
  }
  ScopedEnvironment environment;
  environment.Set("LOCPATH", locales.Path());
  // LANGUAGE would take precedence over LC_ALL when the library picks a translation.
  environment.Unset("LANGUAGE");
  struct Case {
    const char* locale;
    int error;
    const char* words;
  };
  // Under Shift-JIS too the words come in UTF-8; where the locale is
  // missing, in the library's own English.
  const Case cases[] = {
      {"ja_JP.UTF-8", EACCES, "許可がありません (13)"},
      {"ja_JP.SJIS", EACCES, "許可がありません (13)"},
      {"ja_JP.UTF-8", ENOSPC, "デバイスに空き領域がありません (28)"},
      {"C", EACCES, "Permission denied (13)"},
      {"xx_XX.UTF-8", ENOENT, "No such file or directory (2)"},
  };
  for (const Case& c : cases) {
    // Changed between calls in one process, so ErrorWords has to look at the environment each
    // time.
    environment.Set("LC_ALL", c.locale);
    EXPECT_EQ(ErrorWords(c.error), c.words) << c.locale;
  }
}

}  // namespace
}  // namespace zentabi
