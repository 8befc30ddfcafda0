// What the undo texts work out for themselves: the run's time in local time,
// padded as the window has always shown it, and the run's folder in the code
// page the run named it in, on one line. The sentences around them are held
// by the window's tests.
#include "undo/UndoWords.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ctime>
#include <memory>

#include "ScopedEnvironment.h"

namespace zentabi {
namespace {

using ::testing::HasSubstr;
using testing::ScopedEnvironment;

TEST(UndoWordsTest, TheRunsTimeIsLocalWithEveryFieldPadded) {
  struct Case {
    const char* name;
    const char* zone;
    struct timespec started;
    const char* words;
  };
  const Case cases[] = {
      {"the epoch in UTC", "UTC0", {0, 0}, "1970/01/01 00:00:00"},
      {"the epoch nine hours east", "JST-9", {0, 0}, "1970/01/01 09:00:00"},
      {"single digits", "UTC0", {1136171045, 0}, "2006/01/02 03:04:05"},
      {"the last nanosecond of a second", "UTC0", {1136171045, 999999999}, "2006/01/02 03:04:05"},
      {"nanoseconds past a second", "UTC0", {1136171045, 1500000000}, "2006/01/02 03:04:06"},
      {"a year of three digits", "UTC0", {-30610224001, 0}, "0999/12/31 23:59:59"},
  };
  {
    ScopedEnvironment environment;
    for (const Case& c : cases) {
      environment.Set("TZ", c.zone);
      EXPECT_EQ(RunTimeWords(c.started), c.words) << c.name;
    }
  }
  tzset();
}

TEST(UndoWordsTest, TheFolderShowsInTheCodePageTheRunNamedItOnOneLine) {
  const std::unique_ptr<CodePage> utf8 = MakeCodePageUtf8();
  const std::unique_ptr<CodePage> cp932 = MakeCodePage932();
  struct Case {
    const char* name;
    const char* named;
    const CodePage& active;
    const char* folder;
    const char* words;
  };
  const Case cases[] = {
      {"a Shift-JIS run under UTF-8", "932", *utf8, "/home/u/\x83\x65\x83\x58\x83\x67", "/home/u/テスト"},
      {"a UTF-8 run under Shift-JIS", "UTF-8", *cp932, "/home/u/テスト", "/home/u/テスト"},
      {"a Shift-JIS run under Shift-JIS", "932", *cp932, "/home/u/\x83\x5c", "/home/u/ソ"},
      {"control bytes among Shift-JIS", "932", *utf8, "/a\n\x83\x5c\tb\x01", "/a\\nソ\\tb\\x01"},
      {"a code page no run names", "", *cp932, "/home/u/テスト", "/home/u/テスト"},
  };
  for (const Case& c : cases) {
    JournalHeader header;
    header.folder = c.folder;
    header.codePage = c.named;
    EXPECT_EQ(FolderWords(header, c.active), c.words) << c.name;
  }
}

// Nothing in a folder's name is a place for the count.
TEST(UndoWordsTest, APercentInTheFolderStaysAsItIs) {
  UndoCandidate candidate;
  candidate.path = "/state/run-00000000000000000001.journal";
  candidate.contents.header.folder = "/home/u/50%1 off %2";
  candidate.contents.header.codePage = "UTF-8";
  candidate.remaining = 7;
  EXPECT_THAT(UndoCommandTipWords(candidate, *MakeCodePageUtf8()),
              HasSubstr("「/home/u/50%1 off %2」で整理した 7 件のファイルを元に戻します。"));
}

}  // namespace
}  // namespace zentabi
