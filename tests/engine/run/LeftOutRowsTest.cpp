// Rows the user left out of a run: never moved, no index folder made for
// them, not in the journal's plan, told 対象外 and neither counted nor
// logged; the rows around them are journaled by their place among the rows
// that go, so that undo takes back exactly what moved.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "MemoryViews.h"
#include "run/Texts.h"
#include "undo/UndoFixture.h"

namespace zentabi {
namespace {

using testing::MemoryPlanList;
using testing::MemoryProgressView;
using testing::UndoFixture;

// a.txt and d.txt left out; c.txt's name is taken in C, so a direct move
// fails it and a copy replaces the file there.
void LayDown(UndoFixture& fixture, MemoryPlanList& list) {
  for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"}) {
    fixture.outer.WriteFile(std::string("in/") + name, name);
    list.Add(name, std::string(1, static_cast<char>(name[0] - 'a' + 'A')));
  }
  fixture.outer.MakeFolder("in/C");
  fixture.outer.WriteFile("in/C/c.txt", "old c");
  list.leftOut = {0, 3};
}

TEST(LeftOutRowsTest, StayUntoldInTheJournalAndTheRowsAroundThemUndoAsTheyWent) {
  for (const Options& options :
       {Options{kMoveDirectly, true, false}, Options{kCopyThenDelete, true, false}}) {
    SCOPED_TRACE((options.moveMethod == kCopyThenDelete) ? "copy then delete" : "move directly");
    UndoFixture fixture;
    MemoryPlanList list;
    LayDown(fixture, list);

    const SortRunOutcome outcome = fixture.Sort(options, list);
    EXPECT_EQ(outcome.leftOut, 2);
    EXPECT_EQ(outcome.moved, (options.moveMethod == kCopyThenDelete) ? 3 : 2);
    EXPECT_EQ(outcome.failures, (options.moveMethod == kCopyThenDelete) ? 0 : 1);
    const std::vector<std::string> results = list.Column(kColumnResult);
    EXPECT_EQ(results[0], texts::kLeftOut);
    EXPECT_EQ(results[3], texts::kLeftOut);
    EXPECT_EQ(results[1], "OK");
    EXPECT_EQ(results[2], (options.moveMethod == kCopyThenDelete) ? "OK" : "NG");
    EXPECT_EQ(results[4], "OK");
    // Neither moved nor given a folder.
    EXPECT_TRUE(fixture.outer.Exists("in/a.txt"));
    EXPECT_TRUE(fixture.outer.Exists("in/d.txt"));
    EXPECT_FALSE(fixture.outer.Exists("in/A"));
    EXPECT_FALSE(fixture.outer.Exists("in/D"));
    EXPECT_TRUE(fixture.outer.Exists("in/B/b.txt"));
    EXPECT_TRUE(fixture.outer.Exists("in/E/e.txt"));
    // Logged as if the list held only the rows that go.
    const std::string log = fixture.logDir.ReadFile("Zentabi.log");
    EXPECT_EQ(log.find("a.txt"), std::string::npos);
    EXPECT_EQ(log.find("d.txt"), std::string::npos);
    EXPECT_NE(log.find("e.txt"), std::string::npos);

    const UndoCandidate candidate = fixture.Candidate();
    ASSERT_EQ(candidate.problem, JournalProblem::kNone);
    const JournalContents& journal = candidate.contents;
    EXPECT_EQ(journal.header.rowCount, 3);
    if (!(options.moveMethod == kCopyThenDelete)) {
      EXPECT_EQ(journal.planned.Size(), 3u);
      EXPECT_EQ(journal.reached, 3);
    }
    std::vector<std::string> remaining;
    for (const int64_t sequence : journal.Remaining()) remaining.push_back(journal.RecordAt(sequence).name);
    std::sort(remaining.begin(), remaining.end());
    // c.txt's failure names its own planned row, not e.txt's.
    const std::vector<std::string> moved = (options.moveMethod == kCopyThenDelete)
                                               ? std::vector<std::string>{"b.txt", "c.txt", "e.txt"}
                                               : std::vector<std::string>{"b.txt", "e.txt"};
    EXPECT_EQ(remaining, moved);

    MemoryPlanList undoList;
    MemoryProgressView view;
    const UndoOutcome undone = fixture.Undo(undoList, view);
    EXPECT_EQ(undone.failures, 0);
    EXPECT_EQ(fixture.outer.List("in"),
              (std::vector<std::string>{"C", "a.txt", "b.txt", "c.txt", "d.txt", "e.txt"}));
    EXPECT_EQ(fixture.outer.ReadFile("in/C/c.txt"), "old c");
    EXPECT_EQ(fixture.outer.ReadFile("in/c.txt"), "c.txt");
  }
}

TEST(LeftOutRowsTest, ARunWithEveryRowLeftOutOrStoppedStillTellsEachLeftOutRow) {
  for (const bool stopped : {false, true}) {
    SCOPED_TRACE(stopped ? "aborted before the first row" : "every row left out");
    UndoFixture fixture;
    MemoryPlanList list;
    LayDown(fixture, list);
    if (!stopped) list.leftOut = {0, 1, 2, 3, 4};
    const std::atomic<int16_t> abort{static_cast<int16_t>(stopped ? 1 : 0)};
    const SortRunOutcome outcome =
        fixture.Sort(Options{kMoveDirectly, true, false}, list, FileServices(), &abort);
    EXPECT_FALSE(outcome.refused);
    EXPECT_EQ(outcome.moved, 0);
    EXPECT_EQ(outcome.failures, 0);
    const std::vector<std::string> results = list.Column(kColumnResult);
    for (int32_t row = 0; row < list.Count(); ++row) {
      EXPECT_EQ(results[row], list.leftOut.contains(row) ? texts::kLeftOut : "") << row;
    }
    EXPECT_EQ(fixture.outer.List("in"),
              (std::vector<std::string>{"C", "a.txt", "b.txt", "c.txt", "d.txt", "e.txt"}));
    // Nothing went: no journal stands before the runs before it.
    if (!stopped) {
      EXPECT_TRUE(fixture.Candidate().path.empty());
    }
  }
}

}  // namespace
}  // namespace zentabi
