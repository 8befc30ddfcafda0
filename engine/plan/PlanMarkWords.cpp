/*
 * Judges a row's scan flags under a move method, as an outcome to count and as a sentence to show.
 * OutcomeOf and PlanMarkSentence test the flags in the same order, so a change to one must be made
 * in the other or the sentence and the counts will disagree. PlanOutcomeCounts::Add tallies the
 * outcomes that PlanCountWords and AsksNo then read.
 */
#include "plan/PlanMarkWords.h"

#include "plan/MoveMethod.h"
#include "plan/PlanList.h"

namespace zentabi {

namespace {

// A copy refuses a folder; a link it copies as the link.
bool CopyRefusesFolder(PlanMark mark, bool copies) {
  // The link is read from entryIsLink, not from the kPlanEntryIsLink bit, so the caller has to set
  // it.
  return (mark.flags & kPlanEntryIsFolder) && copies && !mark.entryIsLink;
}

// A count of zero adds no separator either, so the line never starts with one.
void AppendCount(std::string& words, const char* what, int64_t count) {
  if (count <= 0) return;
  if (!words.empty()) words += "、";
  words += what;
  words += "：" + std::to_string(count) + " 件";
}

}  // namespace

PlanOutcome OutcomeOf(PlanMark mark, int32_t method) {
  const uint8_t flags = mark.flags;
  const bool copies = method == kCopyThenDelete;
  if (flags == 0) return PlanOutcome::kNone;
  if (flags & (kPlanIndexRefused | kPlanIndexNotFolder | kPlanDestinationFolder)) return PlanOutcome::kFails;
  // Tested before the taken destination: flags 0x11 fail when copying, but with entryIsLink set
  // they give kReplaces.
  if (CopyRefusesFolder(mark, copies)) return PlanOutcome::kFails;
  if (flags & kPlanDestinationTaken) return copies ? PlanOutcome::kReplaces : PlanOutcome::kFails;
  if (flags & kPlanEntryIsFolder) return PlanOutcome::kMovesFolder;
  return PlanOutcome::kNone;
}

std::string PlanMarkSentence(PlanMark mark, int32_t method) {
  const uint8_t flags = mark.flags;
  const bool copies = method == kCopyThenDelete;
  if (flags & kPlanIndexRefused)
    return "「.」や「..」はフォルダ名にできないため、このファイルは移動されません。";
  if (flags & kPlanIndexNotFolder) {
    return "作成するフォルダと同じ名前のファイル（またはリンク）があるため、移動できません。";
  }
  if (flags & kPlanDestinationFolder) return "移動先に同じ名前のフォルダがあるため、移動できません。";
  if (CopyRefusesFolder(mark, copies)) {
    return "これはフォルダです。「コピーしてから削除する」ではフォルダは移動できません。";
  }
  if (flags & kPlanDestinationTaken) {
    return copies ? "移動先の同じ名前のファイルは置き換えられます。"
                  : "移動先に同じ名前のファイルがあるため、このファイルは移動されずに残ります。";
  }
  if (flags & kPlanEntryIsFolder) {
    return mark.entryIsLink ? "これはフォルダへのリンクです。リンクが移動されます。"
                            : "これはフォルダです。フォルダごと移動されます。";
  }
  // Reached with no flags, or with kPlanEntryIsLink alone.
  return {};
}

void PlanOutcomeCounts::Add(PlanOutcome outcome) {
  switch (outcome) {
    case PlanOutcome::kFails:
      ++fails;
      break;
    case PlanOutcome::kReplaces:
      ++replaces;
      break;
    case PlanOutcome::kMovesFolder:
      ++folders;
      break;
    case PlanOutcome::kNone:
      break;
  }
}

std::string PlanCountWords(const PlanOutcomeCounts& counts) {
  std::string words;
  AppendCount(words, "移動できないファイル", counts.fails);
  AppendCount(words, "置き換えられるファイル", counts.replaces);
  AppendCount(words, "移動されるフォルダ", counts.folders);
  return words;
}

// Failing rows do not count here: fails 5 with the others 0 gives false.
bool AsksNo(const PlanOutcomeCounts& counts) {
  return counts.replaces > 0 || counts.folders > 0;
}

}  // namespace zentabi
