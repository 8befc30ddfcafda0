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
#include "undo/KilledRunSweep.h"
#include "undo/UndoClaim.h"

namespace zentabi {
namespace {

using testing::MemoryPlanList;
using testing::MemoryProgressView;
using testing::UndoFixture;

constexpr Options kCopy{kCopyThenDelete, 0, 0};

// Temporary copies anywhere under the folder.
int TemporaryCopiesIn(const std::string& folder) {
  int count = 0;
  for (const auto& [path, entry] : testing::ReadFolderTree(folder)) {
    const size_t slash = path.rfind('/');
    if (IsTemporaryCopyName(slash == std::string::npos ? path : path.substr(slash + 1))) ++count;
  }
  return count;
}

TEST(KilledRunSweep, TheTemporaryCopiesOfAKilledRunGoBeforeTheNextRunOnce) {
  UndoFixture fixture;
  fixture.outer.WriteFile("in/apple", std::string(1 << 20, 'a'));
  fixture.outer.WriteFile("in/berry", std::string(1 << 20, 'b'));
  MemoryPlanList list;
  fixture.Scan(list);
  // Killed while a copy is flushed, its temporary file standing.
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
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the run was not killed mid-copy";
  ASSERT_GE(TemporaryCopiesIn(fixture.In()), 1);

  const FileServices kernel;
  const JournalStore store(kernel, fixture.RunsFolder());
  // Not while a run or an undo holds it.
  std::vector<std::string> paths;
  ASSERT_TRUE(store.List(paths).Ok());
  ASSERT_EQ(paths.size(), 1u);
  const std::string journal = paths[0];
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

}  // namespace
}  // namespace zentabi
