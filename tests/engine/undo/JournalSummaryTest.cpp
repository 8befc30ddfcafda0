// What the menu reads of a journal: its two ends when its last line is a
// summary, a few kilobytes whatever the journal's size, and the same count
// a full read gives, through runs that end, undos whole, partial, refused or
// given up; a run or undo killed before its summary is counted through.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <string>
#include <vector>

#include "FaultyFileSystem.h"
#include "MemoryViews.h"
#include "UndoFixture.h"
#include "journal/RunJournal.h"

namespace zentabi {
namespace {

using testing::MemoryPlanList;
using testing::MemoryProgressView;
using testing::UndoFixture;

const Options kMove{kMoveDirectly, false, false};
const Options kCopy{kCopyThenDelete, false, false};

std::string NewestJournal(const UndoFixture& fixture) {
  std::vector<std::string> paths;
  EXPECT_TRUE(JournalStore(FileServices(), fixture.RunsFolder()).List(paths).Ok());
  return paths.empty() ? std::string() : paths.front();
}

// The summary agrees with a full read; whether its two ends were enough.
void ExpectSummaryAgrees(const std::string& path, bool fromTheEnds, const char* what) {
  SCOPED_TRACE(what);
  JournalContents contents;
  Status error;
  ASSERT_EQ(ReadJournal(FileServices(), path, contents, error), JournalProblem::kNone);
  const std::vector<int64_t> remaining = contents.Remaining();
  const int64_t kept = contents.RemainingKept();

  FaultyFileSystem counting;
  JournalSummary summary;
  ASSERT_EQ(SummarizeJournal(FileServices(counting), path, summary, error), JournalProblem::kNone);
  EXPECT_EQ(summary.remaining, static_cast<int64_t>(remaining.size()));
  EXPECT_EQ(summary.header.folder, contents.header.folder);
  EXPECT_EQ(summary.header.started.tv_sec, contents.header.started.tv_sec);
  // Undo's question says both, and how the run ended, either way.
  EXPECT_EQ(summary.kept, kept);
  EXPECT_EQ(summary.runEnd, contents.runEnd);
  if (fromTheEnds) {
    EXPECT_EQ(counting.Calls(FsCall::kRead), 0);
    EXPECT_LE(counting.Calls(FsCall::kReadAt), 2);
  } else {
    EXPECT_GT(counting.Calls(FsCall::kRead), 0);
  }
}

TEST(JournalSummaryTest, TheTwoEndsSayWhatAFullReadSays) {
  UndoFixture fixture;
  for (int i = 0; i < 1300; ++i) fixture.outer.WriteFile("in/f" + std::to_string(i), "x");
  fixture.outer.MakeFolder("in/A");
  fixture.outer.WriteFile("in/A/a1", "old a1");
  fixture.outer.WriteFile("in/a1", "new a1");
  ASSERT_EQ(fixture.ScanAndSort(kCopy).failures, 0);
  const std::string path = NewestJournal(fixture);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  ASSERT_GT(st.st_size, 2 * 65536) << "larger than the two ends read";
  ExpectSummaryAgrees(path, true, "a copy run that ended, one file kept");

  {
    MemoryPlanList list;
    MemoryProgressView view;
    std::atomic<int16_t> abort{0};
    int started = 0;
    view.onLabel = [&](const std::string&) {
      if (++started == 100) abort = 1;
    };
    fixture.Undo(list, view, FileServices(), kMove, &abort);
  }
  ExpectSummaryAgrees(path, true, "an undo stopped part of the way");

  ASSERT_EQ(::unlink((fixture.outer / "in/F/f0").c_str()), 0);
  {
    MemoryPlanList list;
    MemoryProgressView view;
    EXPECT_EQ(fixture.Undo(list, view).failures, 1);
  }
  ExpectSummaryAgrees(path, true, "an undo with a row that stays");
  EXPECT_TRUE(fixture.Candidate().path.empty());
}

TEST(JournalSummaryTest, ARefusedRunGivenUpSaysNothingIsLeft) {
  UndoFixture fixture;
  fixture.outer.WriteFile("in/a", "a");
  ASSERT_EQ(fixture.ScanAndSort(kMove).failures, 0);
  const std::string path = NewestJournal(fixture);
  const FileServices kernel;
  ASSERT_TRUE(AbandonUndo(kernel, JournalStore(kernel, fixture.RunsFolder()), path, Status{ENOENT},
                          JournalEnd::kFinished)
                  .Ok());
  ExpectSummaryAgrees(path, true, "given up");
}

// Asked again after an undo the user stopped, undo offers what is left.
TEST(JournalSummaryTest, AnUndoStoppedHalfwayLeavesTheRestToOffer) {
  UndoFixture fixture;
  for (const char* name : {"a", "b", "c", "d"}) fixture.outer.WriteFile(std::string("in/") + name, name);
  ASSERT_EQ(fixture.ScanAndSort(kMove).moved, 4);
  std::atomic<int16_t> abort{0};
  MemoryPlanList list;
  MemoryProgressView view;
  int labels = 0;
  view.onLabel = [&](const std::string&) {
    if (++labels == 2) abort = 1;
  };
  EXPECT_EQ(fixture.Undo(list, view, FileServices(), Options{kMoveDirectly, false, false}, &abort).back, 2);
  const UndoCandidate summary = JournalStore(FileServices(), fixture.RunsFolder()).FindUndoableSummary();
  EXPECT_EQ(summary.remaining, 2);
  EXPECT_EQ(summary.contents.runEnd, JournalEnd::kFinished);
  ExpectSummaryAgrees(NewestJournal(fixture), true, "undo stopped");
}

// Killed in a child, so that nothing of the run's end is written.
TEST(JournalSummaryTest, ARunKilledBeforeItsSummaryIsCountedThrough) {
  UndoFixture fixture;
  for (const char* name : {"a", "b", "c", "d"}) fixture.outer.WriteFile(std::string("in/") + name, name);
  MemoryPlanList list;
  ASSERT_EQ(fixture.Scan(list), 4);
  std::fflush(nullptr);
  const pid_t child = ::fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    list.onRead = [&](int32_t row, int) {
      if (row == 2) ::raise(SIGKILL);
    };
    fixture.Sort(kMove, list);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  ExpectSummaryAgrees(NewestJournal(fixture), false, "killed");
}

}  // namespace
}  // namespace zentabi
