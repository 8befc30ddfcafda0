/*
 * Builds the plan that is listed or run, and works out how its rows will end. ScanPlan scans the
 * folder into plan.rows, lets a plan file replace those rows, then marks the ones the patterns
 * turn away. CountOutcomes puts the marked rows through OutcomeUnder, which weighs a taken name
 * against the clash choice, and PlanSummary turns the counts into lines.
 */
#include "PlanScan.h"

#include <unistd.h>

#include "CommandTexts.h"
#include "ExitStatus.h"
#include "PlanFile.h"
#include "files/ErrorWords.h"
#include "journal/JournalStore.h"
#include "log/RunLog.h"
#include "plan/FolderScan.h"
#include "plan/MoveMethod.h"
#include "plan/OwnFolders.h"
#include "run/Texts.h"

namespace zentabi::cli {

int ScanPlan(const CommandRequest& request, Console& console, const FileServices& services,
             ScannedPlan& plan) {
  FolderHandle folder;
  // Opened as a check alone: the scan is given the path, not this handle.
  if (const Status opened = services.OpenFolder(request.folder, folder); !opened.Ok()) {
    console.PrintLines(std::string(texts::kNotAFolder) + console.Page().ToUtf8(request.folder) + "\n" +
                       ErrorWords(opened.Errno()));
    return kExitRefused;
  }
  const std::string logPath =
      request.workingDirectory.empty() ? std::string() : LogPathFor(request.workingDirectory);
  // The same folders left out as in the window.
  const OwnFolders own(services, OwnPlacesFromEnvironment(), ::geteuid());
  OwnFoldersLeftOut leftOut{own};
  plan.count = ScanFolder(request.folder, plan.rows, services, console.Page(), logPath,
                          IndexLookup::kChooseByCost, nullptr, &leftOut, request.indexStyle);
  plan.ownLeftOut = leftOut.count;
  // Must come before the plan file is taken, as TakePlanFile builds new rows and copies the choice
  // from these.
  plan.rows.ChooseClash(request.onClash);
  if (!request.planFile.empty()) {
    if (const int status = TakePlanFile(request, console, services, plan); status != kExitDone) return status;
  }
  // After the plan file, whose new rows replace the scanned ones: marks set earlier would be lost
  // with the old rows.
  if (!request.patterns.Empty()) {
    for (int32_t row = 0; row < plan.rows.Count(); ++row) {
      if (!request.patterns.Goes(std::string(plan.rows.Name(row)))) plan.rows.LeaveOut(row);
    }
  }
  return kExitDone;
}

// With only kPlanDestinationTaken set, kKeepBoth gives the outcome of an unmarked row and sets
// keepsBoth, kReplace gives kReplaces, and a choice resolved to kLeave gives kFails.
PlanOutcome OutcomeUnder(PlanFlags flags, MoveMethod method, ClashChoice clash, bool& keepsBoth) {
  keepsBoth = false;
  const bool link = (flags & kPlanEntryIsLink) != 0;
  const PlanOutcome outcome = OutcomeOf(PlanMark{flags, link}, method);
  if ((flags & kPlanDestinationTaken) == 0) return outcome;
  // What the row meets besides the taken name decides first.
  const auto others = static_cast<PlanFlags>(flags & ~kPlanDestinationTaken);
  const PlanOutcome otherwise = OutcomeOf(PlanMark{others, link}, method);
  // A row that would fail even with its name free fails under every clash choice.
  if (otherwise == PlanOutcome::kFails) return otherwise;
  switch (ResolvedClash(clash, method == kCopyThenDelete)) {
    case ClashChoice::kKeepBoth:
      keepsBoth = true;
      return otherwise;
    case ClashChoice::kReplace:
      return PlanOutcome::kReplaces;
    case ClashChoice::kLeave:
    case ClashChoice::kMethodDefault:
      break;
  }
  return PlanOutcome::kFails;
}

PlanCounts CountOutcomes(const ScannedPlan& plan, MoveMethod method) {
  PlanCounts counts;
  const ClashChoice clash = plan.rows.Clash();
  for (const auto& [row, flags] : plan.rows.Flagged()) {
    // A row that does not go ends as nothing its mark says.
    if (plan.rows.LeftOut(row)) continue;
    bool keepsBoth = false;
    const PlanOutcome outcome = OutcomeUnder(flags, method, clash, keepsBoth);
    counts.outcomes.Add(outcome);
    // Counted on top of the row's outcome, not instead of it.
    if ((flags & kPlanDotName) && outcome != PlanOutcome::kFails) ++counts.outcomes.hidden;
    if (keepsBoth) ++counts.keepsBoth;
  }
  // Taken from the rows' own tally, because a row left out without a mark is never met in the
  // loop.
  counts.outcomes.leftOut = plan.rows.LeftOutCount();
  // Rows a plan file kept that changed since: none of them goes.
  counts.outcomes.fails += plan.changed;
  return counts;
}

std::string PlanSummary(const ScannedPlan& plan, const PlanCounts& counts) {
  // With a plan file, plan.count lacks the changed rows: 98 unchanged and 2 changed are told as
  // 100.
  std::string text = texts::kFilesBefore + std::to_string(plan.count + plan.changed) + texts::kCountAfter;
  std::string words = PlanCountWords(counts.outcomes);
  if (counts.keepsBoth > 0) {
    if (!words.empty()) words += "、";
    words += texts::kKeepsBoth + std::to_string(counts.keepsBoth) + texts::kCountAfter;
  }
  if (!words.empty()) text += "\n" + words;
  if (const std::string hidden = HiddenFilesLine(counts.outcomes); !hidden.empty()) text += "\n" + hidden;
  if (plan.leftOutByPlan > 0) {
    text += "\n" + std::string(texts::kPlanLeftOutBefore) + std::to_string(plan.leftOutByPlan) +
            texts::kPlanLeftOutAfter;
  }
  if (plan.ownLeftOut > 0) {
    text += "\n" + std::string(zentabi::texts::kOwnFoldersLeftOutBefore) + std::to_string(plan.ownLeftOut) +
            zentabi::texts::kOwnFoldersLeftOutAfter;
  }
  return text;
}

}  // namespace zentabi::cli
