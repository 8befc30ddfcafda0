// The small parts of talking to a terminal: the answer to the question, the
// progress line's words, the signals that stop a run, and the plan's store.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "PlanRows.h"
#include "ProgressLine.h"
#include "Question.h"
#include "StopSignals.h"
#include "naming/CodePage.h"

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

// On a terminal the line is drawn over itself from a ticker of its own, and
// taken away before any other line.
TEST(ProgressLineTest, OnATerminalTheLineIsRedrawnInPlaceAndTakenAwayForMessages) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  std::FILE* terminal = std::fopen(::ptsname(master), "w");
  ASSERT_NE(terminal, nullptr);
  std::string seen;
  // What the terminal got, read until it holds text or after 10 s.
  const auto readUntil = [&](const std::string& text) {
    char buffer[4096];
    for (int waited = 0; seen.find(text) == std::string::npos && waited < 1000; ++waited) {
      struct pollfd ready {
        master, POLLIN, 0
      };
      if (::poll(&ready, 1, 10) <= 0) continue;
      const ssize_t got = ::read(master, buffer, sizeof buffer);
      if (got <= 0) break;
      seen.append(buffer, static_cast<size_t>(got));
    }
  };
  const std::unique_ptr<CodePage> utf8 = MakeCodePageUtf8();
  {
    Console console(stdout, terminal, *utf8);
    ASSERT_TRUE(console.ErrorIsTerminal());
    ProgressLine line(console, 10);
    line.SetBarPosition(4);
    readUntil("\r4 / 10 件　");
    line.ShowMessage("ログファイルに書き込めませんでした。");
  }
  std::fclose(terminal);
  readUntil("でした。\r\n");
  ::close(master);
  const size_t drawn = seen.find("\r4 / 10 件　");
  ASSERT_NE(drawn, std::string::npos) << seen;
  // The message stands on a line of its own, the progress erased before it.
  const size_t message = seen.find("\r\x1b[Kログファイルに書き込めませんでした。");
  EXPECT_NE(message, std::string::npos) << seen;
  EXPECT_LT(drawn, message);
  // Nothing is drawn after it: the run had ended. (The terminal ends lines in "\r\n".)
  EXPECT_TRUE(seen.ends_with("でした。\r\n")) << seen;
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
            (std::vector<std::pair<int32_t, PlanFlags>>{{0, kPlanEntryIsFolder}, {2, kPlanIndexRefused}}));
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
