/*
 * Words the end of a run or an undo and settles the exit status. The summary functions only build
 * text from an outcome's counts; PrintEndReport prints that text after the failed rows.
 */
#include "RunReport.h"

#include "CommandTexts.h"
#include "ExitStatus.h"
#include "log/RunLog.h"
#include "plan/FailureWords.h"
#include "run/Texts.h"

namespace zentabi::cli {

namespace {

std::string Part(const char* words, int64_t count) {
  return words + std::to_string(count) + texts::kCountAfter;
}

}  // namespace

int PrintEndReport(Console& console, const PlanRows& rows, const std::string& summary, int signal,
                   bool everyRowDone) {
  for (const auto& [row, failure] : rows.Failed())
    console.PrintNameLine(rows.Name(row), FailureWords(failure));
  console.PrintLines(summary);
  // A caught signal decides the status even when every row was done.
  if (signal != 0) {
    console.PrintLines(texts::kStopped);
    return ExitForSignal(signal);
  }
  return everyRowDone ? kExitDone : kExitSomeStayed;
}

std::string RunSummary(const SortRunOutcome& outcome, int32_t rowCount, const CodePage& codePage) {
  std::string text =
      Part(texts::kMoved, outcome.moved) + "、" + Part(zentabi::texts::kFailedCountBefore, outcome.failures);
  // Rows with no outcome, counted in 64 bits: 10 rows with 6 moved, 1 failed and 1 left out leave
  // 2. At 0 the part is dropped.
  if (const int64_t left = int64_t{rowCount} - outcome.moved - outcome.failures - outcome.leftOut; left > 0) {
    text += "、" + Part(texts::kNotReached, left);
  }
  if (outcome.leftOut > 0) text += "、" + Part(zentabi::texts::kLeftOutCountBefore, outcome.leftOut);
  // The total stands before the bracket, its shares inside: 3 in the trash and 2 aside give 5.
  const int64_t replaced = outcome.keptInTrash + outcome.keptAside;
  if (replaced > 0) {
    text += "、" + Part(texts::kReplaced, replaced) + "（";
    if (outcome.keptInTrash > 0)
      text += texts::kReplacedToTrash + std::to_string(outcome.keptInTrash) + texts::kCountAfter;
    if (outcome.keptInTrash > 0 && outcome.keptAside > 0) text += "、";
    if (outcome.keptAside > 0) {
      // Escaped while still in the code page's bytes, then converted, as the summary is UTF-8.
      text += "「" + codePage.ToUtf8(EscapeControlBytes(outcome.backupFolder)) + "」へ " +
              std::to_string(outcome.keptAside) + texts::kCountAfter;
    }
    text += "）";
  }
  return text;
}

std::string UndoSummary(const UndoOutcome& outcome, int32_t rowCount) {
  std::string text = Part(texts::kBack, outcome.back) + "、" + Part(texts::kNotBack, outcome.failures);
  // 5 rows with 3 back and 1 failed leave 1 not reached.
  if (const int64_t left = int64_t{rowCount} - outcome.back - outcome.failures; left > 0) {
    text += "、" + Part(texts::kUndoNotReached, left);
  }
  return text;
}

}  // namespace zentabi::cli
