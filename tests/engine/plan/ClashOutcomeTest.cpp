#include <gtest/gtest.h>

#include "plan/MoveMethod.h"
#include "plan/PlanMarkWords.h"

namespace zentabi {
namespace {

constexpr PlanMark kClash{kPlanDestinationTaken, false};

// What a clash ends as, by method and choice; what the start question
// then counts.
TEST(ClashOutcomeTest, AClashEndsAsItsChoiceSays) {
  const struct {
    MoveMethod method;
    ClashChoice clash;
    PlanOutcome outcome;
    const char* counted;
  } cases[] = {
      {kMoveDirectly, ClashChoice::kMethodDefault, PlanOutcome::kFails, "移動できないファイル：1 件"},
      {kMoveDirectly, ClashChoice::kLeave, PlanOutcome::kFails, "移動できないファイル：1 件"},
      {kMoveDirectly, ClashChoice::kKeepBoth, PlanOutcome::kKeepsBoth, "番号を付けて移動するファイル：1 件"},
      {kMoveDirectly, ClashChoice::kReplace, PlanOutcome::kReplaces, "置き換えられるファイル：1 件"},
      {kCopyThenDelete, ClashChoice::kMethodDefault, PlanOutcome::kReplaces, "置き換えられるファイル：1 件"},
      {kCopyThenDelete, ClashChoice::kLeave, PlanOutcome::kStays, "移動しないファイル：1 件"},
      {kCopyThenDelete, ClashChoice::kKeepBoth, PlanOutcome::kKeepsBoth,
       "番号を付けて移動するファイル：1 件"},
      {kCopyThenDelete, ClashChoice::kReplace, PlanOutcome::kReplaces, "置き換えられるファイル：1 件"},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(std::to_string(each.method) + "/" + std::to_string(static_cast<int>(each.clash)));
    EXPECT_EQ(OutcomeOf(kClash, each.method, each.clash), each.outcome);
    PlanOutcomeCounts counts;
    counts.Add(kClash, each.method, each.clash);
    EXPECT_EQ(PlanCountWords(counts), each.counted);
    EXPECT_FALSE(PlanMarkSentence(kClash, each.method, each.clash).empty());
    // A choice the method makes anyway reads as the method's own.
    if (ResolvedClash(each.clash, each.method == kCopyThenDelete) ==
        ResolvedClash(ClashChoice::kMethodDefault, each.method == kCopyThenDelete)) {
      EXPECT_EQ(PlanMarkSentence(kClash, each.method, each.clash), PlanMarkSentence(kClash, each.method));
    }
  }
}

// Whatever is chosen, a row that cannot go for another reason still fails,
// and a choice means nothing to a row without a clash.
TEST(ClashOutcomeTest, AChoiceChangesOnlyAClashThatCouldGo) {
  for (MoveMethod method : {kMoveDirectly, kCopyThenDelete}) {
    for (ClashChoice clash : {ClashChoice::kLeave, ClashChoice::kKeepBoth, ClashChoice::kReplace}) {
      for (PlanFlags other : {kPlanIndexNotOwn, kPlanIndexRefused, kPlanEntryStuck}) {
        const PlanMark mark{static_cast<PlanFlags>(kPlanDestinationTaken | other), false};
        EXPECT_EQ(OutcomeOf(mark, method, clash), PlanOutcome::kFails);
        EXPECT_EQ(PlanMarkSentence(mark, method, clash), PlanMarkSentence(mark, method));
      }
      const PlanMark folder{kPlanEntryIsFolder, false};
      EXPECT_EQ(OutcomeOf(folder, method, clash), OutcomeOf(folder, method));
    }
  }
}

// A hidden file told to stay is no hidden file that goes; the question's
// default stays Yes where nothing is replaced.
TEST(ClashOutcomeTest, ChoicesThatLoseNothingAskYes) {
  const PlanMark hidden{static_cast<PlanFlags>(kPlanDestinationTaken | kPlanDotName), false};
  PlanOutcomeCounts counts;
  counts.Add(hidden, kCopyThenDelete, ClashChoice::kLeave);
  counts.Add(kClash, kMoveDirectly, ClashChoice::kKeepBoth);
  EXPECT_EQ(counts.hidden, 0);
  EXPECT_FALSE(AsksNo(counts));
  EXPECT_EQ(PlanCountWords(counts), "番号を付けて移動するファイル：1 件、移動しないファイル：1 件");
  counts.Add(kClash, kMoveDirectly, ClashChoice::kReplace);
  EXPECT_TRUE(AsksNo(counts));
}

}  // namespace
}  // namespace zentabi
