// The small parts of talking to a terminal: the answer to the question, the
// progress line's words, the signals that stop a run, and the plan's store.
#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "PlanRows.h"
#include "ProgressLine.h"
#include "Question.h"
#include "StopSignals.h"

namespace zentabi::cli {
namespace {

TEST(QuestionTest, OnlyYOrYesIsYes) {
  for (const char* yes : {"y", "Y", "yes", "YES", " y ", "yes\r"}) EXPECT_TRUE(IsYes(yes)) << yes;
  for (const char* no : {"", "n", "no", "ye", "yess", "y y", "はい"}) EXPECT_FALSE(IsYes(no)) << no;
}

TEST(ProgressLineTest, SaysDoneOfAllThenRateAndTimeLeft) {
  using std::chrono::duration;
  struct Case {
    int64_t done, total;
    double seconds;
    const char* text;
  };
  const Case cases[] = {
      {0, 1000000, 0.0, "0 / 1,000,000 件"},
      {0, 12, 3.0, "0 / 12 件"},
      {500, 1000, 2.0, "500 / 1,000 件　250 件/秒　残り 0:02"},
      {1234, 1000000, 1.0, "1,234 / 1,000,000 件　1,234 件/秒　残り 13:29"},
      {100, 1000000, 1.0, "100 / 1,000,000 件　100 件/秒　残り 2:46:39"},
      {10, 10, 5.0, "10 / 10 件　2 件/秒　残り 0:00"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProgressText(c.done, c.total, duration<double>(c.seconds)), c.text) << c.done;
  }
}

TEST(StopSignalsTest, ASignalRaisesTheAbortFlagWhileHeldAndTheOldActionsComeBack) {
  struct sigaction before {};
  sigaction(SIGTERM, nullptr, &before);
  std::atomic<int16_t> abort{0};
  {
    const StopSignals signals(abort);
    EXPECT_EQ(signals.Caught(), 0);
    ::raise(SIGTERM);
    ::raise(SIGINT);
    EXPECT_EQ(abort.load(), 1);
    // The first one names the exit status.
    EXPECT_EQ(signals.Caught(), SIGTERM);
    ::raise(SIGPIPE);  // ignored while held
  }
  struct sigaction after {};
  sigaction(SIGTERM, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

TEST(StopSignalsTest, ASignalIgnoredBeforeStaysIgnored) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction old {};
  sigaction(SIGHUP, &ignore, &old);
  std::atomic<int16_t> abort{0};
  {
    const StopSignals signals(abort);
    ::raise(SIGHUP);
    EXPECT_EQ(abort.load(), 0);
    EXPECT_EQ(signals.Caught(), 0);
  }
  sigaction(SIGHUP, &old, nullptr);
}

TEST(PlanRowsTest, KeepsNamesIndexFoldersAndFlagsByRow) {
  PlanRows rows;
  rows.ExpectRows(3);
  const std::string names[] = {"a\nb", std::string("z\0y", 3), ""};
  for (const std::string& name : names) {
    const int32_t row = rows.AppendRow(name);
    rows.SetIndexFolder(row, name.empty() ? "" : name.substr(0, 1));
  }
  rows.SetPlanFlags(2, kPlanDestinationTaken);
  rows.SetPlanFlags(0, kPlanEntryIsFolder);
  rows.SetPlanFlags(2, kPlanIndexRefused);
  ASSERT_EQ(rows.Count(), 3);
  for (int32_t row = 0; row < 3; ++row) {
    EXPECT_EQ(rows.Name(row), names[row]);
    EXPECT_EQ(rows.ReadCell(row, kColumnIndexFolder), names[row].substr(0, 1));
  }
  EXPECT_EQ(rows.Flagged(),
            (std::vector<std::pair<int32_t, uint8_t>>{{0, kPlanEntryIsFolder}, {2, kPlanIndexRefused}}));
  FileIdentity identity;
  EXPECT_FALSE(rows.ReadIdentity(1, identity));
  identity.inode = 42;
  identity.size = 7;
  rows.SetIdentity(1, identity);
  FileIdentity read;
  EXPECT_TRUE(rows.ReadIdentity(1, read));
  EXPECT_EQ(read.inode, 42u);
  EXPECT_FALSE(rows.ReadIdentity(0, read));
}

}  // namespace
}  // namespace zentabi::cli
