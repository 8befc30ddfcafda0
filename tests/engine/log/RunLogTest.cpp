#include "log/RunLog.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>

#include <algorithm>
#include <ostream>

#include "FaultyFileSystem.h"
#include "TempDir.h"

namespace zentabi {
namespace {

using testing::TempDir;

// The fixed texts as code page 932 bytes, written out independently of iconv.
const std::string kName932 = "\x83\x74\x83\x40\x83\x43\x83\x8B\x96\xBC\x81\x40";
const std::string kFolder932 =
    "\x8D\xEC\x90\xAC\x82\xB5\x82\xBD\x83\x74\x83\x48\x83\x8B\x83\x5F\x96\xBC\x81\x40";
const std::string kMoved932 =
    "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xCC\x88\xDA\x93\xAE\x82\xC9\x90\xAC\x8C\xF7\x82\xB5\x82\xDC\x82\xB5"
    "\x82"
    "\xBD\x81\x42";
const std::string kDeleteFailed932 =
    "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xCC\x8D\xED\x8F\x9C\x82\xC9\x8E\xB8\x94\x73\x82\xB5\x82\xDC\x82\xB5"
    "\x82"
    "\xBD\x81\x42";
const std::string kCopyFailed932 =
    "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xCC\xBA\xCB\xDF\xB0\x82\xC9\x8E\xB8\x94\x73\x82\xB5\x82\xDC\x82\xB5"
    "\x82"
    "\xBD\x81\x42";
const std::string kMoveFailed932 =
    "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xCC\x88\xDA\x93\xAE\x82\xC9\x8E\xB8\x94\x73\x82\xB5\x82\xDC\x82\xB5"
    "\x82"
    "\xBD\x81\x42";

TEST(LogPath, DoublesTheSeparatorAtTheRootAsRecorded) {
  EXPECT_EQ(LogPathFor("/home/user"), "/home/user/Zentabi.log");
  EXPECT_EQ(LogPathFor("/"), "//Zentabi.log");
}

TEST(LogPath, AnUnknownStartDirectoryGivesNoPlaceAndEveryWriteFailsUntried) {
  EXPECT_EQ(LogPathFor(""), "");
  FaultyFileSystem faulty;
  // Should a write reach for a log at the root, it stays unwritten.
  faulty.FailWhere(
      FsCall::kOpenAt, [](const std::string&) { return true; }, EACCES);
  FileServices services(faulty);
  auto codePage = MakeCodePageUtf8();
  RunLog log(services, LogPathFor(""), *codePage);

  EXPECT_EQ(log.Start("x/").Errno(), ENOENT);
  EXPECT_EQ(log.WriteLogLine("a", "A", LOG_MOVED).Errno(), ENOENT);
  EXPECT_EQ(faulty.TotalCalls(), 0);
}

TEST(LogEscape, ControlBytesBecomeVisibleSoEveryLineStaysOneLine) {
  EXPECT_EQ(EscapeControlBytes("a\nb\tc\rd\x01\x7F"
                               "e"),
            "a\\nb\\tc\\x0Dd\\x01\\x7Fe");
  // A code page 932 trail byte 0x5C (a backslash) and high bytes stay as they are.
  EXPECT_EQ(EscapeControlBytes("\x83\x5C\xFF"), "\x83\x5C\xFF");
}

struct LineCase {
  const char* label;
  int16_t code;
  std::string outcome;  // empty: no outcome text and no TAB before it

  friend void PrintTo(const LineCase& c, std::ostream* out) { *out << c.label; }
};

class LogBytes932 : public ::testing::TestWithParam<LineCase> {};

TEST_P(LogBytes932, OutcomeLineIsExactlyTheDesignedBytes) {
  TempDir dir;
  auto codePage = MakeCodePage932();
  FileServices services;
  RunLog log(services, LogPathFor(dir.Path()), *codePage);

  ASSERT_TRUE(log.Start("D:/photo/").Ok());
  ASSERT_TRUE(log.WriteLogLine("readme.txt", "R", GetParam().code).Ok());

  std::string expected = "D:/photo/\r\n" + kName932 + "readme.txt\t" + kFolder932 + "R";
  if (!GetParam().outcome.empty()) expected += "\t" + GetParam().outcome;
  expected += "\r\n";
  EXPECT_EQ(dir.ReadFile("Zentabi.log"), expected);
}

INSTANTIATE_TEST_SUITE_P(Codes, LogBytes932,
                         ::testing::Values(LineCase{"moved", 0, kMoved932},
                                           LineCase{"deleteFailed", 1, kDeleteFailed932},
                                           LineCase{"copyFailed", 2, kCopyFailed932},
                                           LineCase{"moveFailed", 3, kMoveFailed932},
                                           LineCase{"unknownCode", 7, ""}, LineCase{"negativeCode", -1, ""}),
                         [](const auto& param) { return std::string(param.param.label); });

TEST(LogBytesUtf8, SameTextsInUtf8AndRawNameBytesKept) {
  TempDir dir;
  auto codePage = MakeCodePageUtf8();
  FileServices services;
  RunLog log(services, LogPathFor(dir.Path()), *codePage);

  ASSERT_TRUE(log.Start("写真/").Ok());
  // A name that is not valid UTF-8 is logged as its bytes.
  ASSERT_TRUE(log.WriteLogLine("\xFF\xFEx.txt", "\xFF\xFE", LOG_COPY_FAILED).Ok());
  EXPECT_EQ(
      dir.ReadFile("Zentabi.log"),
      "写真/\r\nファイル名　\xFF\xFEx.txt\t作成したフォルダ名　\xFF\xFE\tファイルのｺﾋﾟｰに失敗しました。\r\n");
}

TEST(LogFile, OnlyTheHeaderTruncatesAndAppendingCreatesAMissingLog) {
  TempDir dir;
  auto codePage = MakeCodePageUtf8();
  FileServices services;
  RunLog log(services, LogPathFor(dir.Path()), *codePage);

  ASSERT_TRUE(log.WriteLogLine("a", "A", LOG_MOVE_FAILED).Ok());
  ASSERT_TRUE(log.WriteLogLine("b", "B", LOG_MOVE_FAILED).Ok());
  std::string twoLines = dir.ReadFile("Zentabi.log");
  EXPECT_EQ(std::count(twoLines.begin(), twoLines.end(), '\n'), 2);

  ASSERT_TRUE(log.Start("first/").Ok());
  ASSERT_TRUE(log.Start("second/\n").Ok());
  EXPECT_EQ(dir.ReadFile("Zentabi.log"), "second/\\n\r\n");
}

TEST(LogFile, FailureIsReportedWithItsErrno) {
  TempDir dir;
  FaultyFileSystem faulty;
  faulty.FailWhere(
      FsCall::kOpenAt, [](const std::string& path) { return path.ends_with("Zentabi.log"); }, EACCES);
  FileServices services(faulty);
  auto codePage = MakeCodePageUtf8();
  RunLog log(services, LogPathFor(dir.Path()), *codePage);

  EXPECT_EQ(log.Start("x/").Errno(), EACCES);
  EXPECT_EQ(log.WriteLogLine("a", "A", LOG_MOVED).Errno(), EACCES);
  EXPECT_FALSE(dir.Exists("Zentabi.log"));
}

// Another file taking the log's name mid-run (a user's own Zentabi.log
// moved in, the log renamed away) never gets the run's lines: they go on in
// the log the header opened.
TEST(LogFile, TheRunsLinesStayInTheLogItStartedWhateverTakesTheName) {
  TempDir dir;
  auto codePage = MakeCodePageUtf8();
  FileServices services;
  RunLog log(services, LogPathFor(dir.Path()), *codePage);
  ASSERT_TRUE(log.Start("x/").Ok());
  ASSERT_EQ(::rename((dir / "Zentabi.log").c_str(), (dir / "moved.log").c_str()), 0);
  dir.WriteFile("Zentabi.log", "the user's own\n");

  ASSERT_TRUE(log.WriteLogLine("a", "A", LOG_MOVED).Ok());
  EXPECT_EQ(dir.ReadFile("Zentabi.log"), "the user's own\n");
  EXPECT_EQ(dir.ReadFile("moved.log"), "x/\r\n" + log.FormatLine("a", "A", LOG_MOVED));
}

// Started from a launcher (working directory "/") or any folder the user
// cannot write, the log goes to the state folder, made private where it is
// missing; each log asks the start-up directory first, so the log comes back
// there once it can take it. Where neither can take it, the failure named is
// the start-up directory's.
TEST(LogFile, WhereTheStartDirectoryCannotTakeItTheLogGoesToTheStateFolder) {
  TempDir start;
  TempDir state;
  const std::string fallback = state / "home/.local/state/zentabi/Zentabi.log";
  auto codePage = MakeCodePageUtf8();
  {
    FaultyFileSystem faulty;
    faulty.FailWhere(
        FsCall::kOpenAt, [&](const std::string& path) { return path == LogPathFor(start.Path()); }, EACCES);
    FileServices services(faulty);
    RunLog log(services, LogPathFor(start.Path()), *codePage, fallback);
    ASSERT_TRUE(log.Start("x/").Ok());
    ASSERT_TRUE(log.WriteLogLine("a", "A", LOG_MOVED).Ok());
    EXPECT_EQ(log.Path(), fallback);
    EXPECT_FALSE(start.Exists("Zentabi.log"));
    EXPECT_EQ(state.ReadFile("home/.local/state/zentabi/Zentabi.log"),
              "x/\r\n" + log.FormatLine("a", "A", LOG_MOVED));
    struct stat st {};
    ASSERT_EQ(::stat(fallback.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    ASSERT_EQ(::stat((state / "home/.local/state/zentabi").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);

    // No start-up directory known: the state folder all the same.
    RunLog unknown(services, LogPathFor(""), *codePage, fallback);
    ASSERT_TRUE(unknown.WriteLogLine("b", "B", LOG_MOVE_FAILED).Ok());
    EXPECT_EQ(unknown.Path(), fallback);
  }
  FileServices services;
  RunLog writable(services, LogPathFor(start.Path()), *codePage, fallback);
  ASSERT_TRUE(writable.Start("y/").Ok());
  EXPECT_EQ(writable.Path(), LogPathFor(start.Path()));
  EXPECT_EQ(start.ReadFile("Zentabi.log"), "y/\r\n");

  FaultyFileSystem neither;
  neither.FailWhere(
      FsCall::kOpenAt, [](const std::string& path) { return path.ends_with("Zentabi.log"); }, EACCES);
  neither.FailWhere(
      FsCall::kMkdirAt, [](const std::string&) { return true; }, EROFS);
  FileServices failing(neither);
  RunLog nowhere(failing, LogPathFor(start.Path()), *codePage, state / "other/zentabi/Zentabi.log");
  EXPECT_EQ(nowhere.Start("z/").Errno(), EACCES);
  EXPECT_EQ(nowhere.Path(), LogPathFor(start.Path()));
}

}  // namespace
}  // namespace zentabi
