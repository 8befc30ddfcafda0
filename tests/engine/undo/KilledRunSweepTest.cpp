// A copy run killed mid-copy leaves a full-size temporary copy in its index
// folder. Before the next run starts, it goes, and the journal says so once:
// the run after that finds a summary at its end and reads no more.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "FaultyFileSystem.h"
#include "UndoFixture.h"
#include "files/TemporaryCopyName.h"
#include "journal/JournalStore.h"
#include "undo/BeforeRun.h"
#include "undo/KilledRunSweep.h"
#include "undo/UndoClaim.h"

namespace zentabi {
namespace {

using testing::MemoryPlanList;
using testing::MemoryProgressView;
using testing::TemporaryCopiesIn;
using testing::UndoFixture;

constexpr Options kCopy{kCopyThenDelete, false, false};

// A copy run of two files killed while a copy is flushed, its temporary
// file standing; its journal's path.
std::string KilledMidCopy(const UndoFixture& fixture) {
  fixture.outer.WriteFile("in/apple", std::string(1 << 20, 'a'));
  fixture.outer.WriteFile("in/berry", std::string(1 << 20, 'b'));
  MemoryPlanList list;
  fixture.Scan(list);
  const pid_t child = ::fork();
  if (child == 0) {
    FaultyFileSystem faulty;
    std::atomic<int> fsyncs = 0;
    faulty.BeforeEachCall([&](FsCall kind) {
      if (kind == FsCall::kFsync && ++fsyncs == 3) ::_exit(0);
    });
    fixture.Sort(kCopy, list, FileServices(faulty));
    ::_exit(1);
  }
  int status = 0;
  EXPECT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the run was not killed mid-copy";
  EXPECT_GE(TemporaryCopiesIn(fixture.In()), 1);
  std::vector<std::string> paths;
  const FileServices kernel;
  EXPECT_TRUE(JournalStore(kernel, fixture.RunsFolder()).List(paths).Ok());
  EXPECT_EQ(paths.size(), 1u);
  return paths.empty() ? std::string() : paths[0];
}

TEST(KilledRunSweep, TheTemporaryCopiesOfAKilledRunGoBeforeTheNextRunOnce) {
  UndoFixture fixture;
  const std::string journal = KilledMidCopy(fixture);
  ASSERT_FALSE(HasFailure());

  const FileServices kernel;
  const JournalStore store(kernel, fixture.RunsFolder());
  // Not while a run or an undo holds it.
  {
    UndoClaim held;
    ASSERT_TRUE(held.ClaimJournal(store, journal).Ok());
    EXPECT_EQ(SweepKilledRuns(kernel, store), 0);
    EXPECT_GE(TemporaryCopiesIn(fixture.In()), 1);
  }
  EXPECT_EQ(SweepKilledRuns(kernel, store), 1);
  EXPECT_EQ(TemporaryCopiesIn(fixture.In()), 0);
  EXPECT_TRUE(JournalEndsWithSummary(kernel, journal));
  EXPECT_EQ(SweepKilledRuns(kernel, store), 0);

  // The run itself is still undone as it was left.
  MemoryPlanList undoList;
  MemoryProgressView view;
  if (!fixture.Candidate().path.empty()) fixture.Undo(undoList, view);
  EXPECT_EQ(TemporaryCopiesIn(fixture.In()), 0);
  EXPECT_EQ(fixture.outer.ReadFile("in/apple"), std::string(1 << 20, 'a'));
  EXPECT_EQ(fixture.outer.ReadFile("in/berry"), std::string(1 << 20, 'b'));
}

// A folder that would not open (a drive not mounted, the folder renamed for
// a while) keeps its temporary copies: its journal says nothing yet, and a
// later sweep, once the folder is back, removes them.
TEST(KilledRunSweep, AFolderThatWouldNotOpenIsSweptWhenItIsBack) {
  UndoFixture fixture;
  const std::string journal = KilledMidCopy(fixture);
  ASSERT_FALSE(HasFailure());
  const FileServices kernel;
  const JournalStore store(kernel, fixture.RunsFolder());

  ASSERT_EQ(::rename(fixture.In().c_str(), (fixture.outer / "away").c_str()), 0);
  EXPECT_EQ(SweepKilledRuns(kernel, store), 0);
  EXPECT_FALSE(JournalEndsWithSummary(kernel, journal));
  ASSERT_EQ(::rename((fixture.outer / "away").c_str(), fixture.In().c_str()), 0);
  EXPECT_GE(TemporaryCopiesIn(fixture.In()), 1);

  EXPECT_EQ(SweepKilledRuns(kernel, store), 1);
  EXPECT_EQ(TemporaryCopiesIn(fixture.In()), 0);
  EXPECT_TRUE(JournalEndsWithSummary(kernel, journal));
}

// Before a run from either front end: the runs folder given is the one
// swept, else the environment's becomes the run's.
TEST(KilledRunSweep, BeforeARunItsRunsFolderIsSweptAndSetWhenNotGiven) {
  UndoFixture fixture;
  const std::string journal = KilledMidCopy(fixture);
  ASSERT_FALSE(HasFailure());
  const FileServices kernel;

  SortRunInput given;
  given.journalFolder = fixture.RunsFolder();
  EXPECT_EQ(PrepareRun(kernel, given), 1);
  EXPECT_EQ(given.journalFolder, fixture.RunsFolder());
  EXPECT_EQ(TemporaryCopiesIn(fixture.In()), 0);
  EXPECT_TRUE(JournalEndsWithSummary(kernel, journal));

  SortRunInput unset;
  PrepareRun(kernel, unset);
  EXPECT_EQ(unset.journalFolder, JournalFolderFromEnvironment());
}

}  // namespace
}  // namespace zentabi
