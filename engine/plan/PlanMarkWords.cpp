/*
 * Turns a row's scan flags, the move method and the user's clash choice into an outcome, a
 * sentence for the user and the totals shown before Start. OutcomeOf and PlanMarkSentence each
 * test the flags from the blocking ones down to mere notices, and the first match wins, so both
 * must keep the same order or a row's sentence would contradict its count. PlanOutcomeCounts::Add
 * tallies what OutcomeOf answers, and PlanCountWords, HiddenFilesLine and AsksNo read only those
 * totals.
 */
#include "plan/PlanMarkWords.h"

#include "plan/PlanList.h"

namespace zentabi {

// The extern declaration in the included header gives this const array external linkage; without
// it the array would be local to this file and its other users would not link.
const char kIndexFolderNotOwnWords[] =
    "作成するフォルダと同じ名前のフォルダがほかのユーザーのものであるため、"
    "ファイルを渡さないよう移動しません。";

namespace {

// A copy refuses a folder; a link it copies as the link.
bool CopyRefusesFolder(PlanMark mark, bool copies) {
  return (mark.flags & kPlanEntryIsFolder) && copies && !mark.entryIsLink;
}

void AppendCount(std::string& words, const char* what, int64_t count) {
  // A zero count adds nothing, and the separator goes in only after earlier words, so fails 0 with
  // stays 2 gives "移動しないファイル：2 件" with no leading mark.
  if (count <= 0) return;
  if (!words.empty()) words += "、";
  words += what;
  words += "：" + std::to_string(count) + " 件";
}

}  // namespace

PlanOutcome OutcomeOf(PlanMark mark, MoveMethod method, ClashChoice clash) {
  const PlanFlags flags = mark.flags;
  const bool copies = method == kCopyThenDelete;
  if (flags == 0) return PlanOutcome::kNone;
  if (flags & (kPlanIndexRefused | kPlanIndexNotFolder | kPlanIndexNotOwn | kPlanDestinationFolder))
    return PlanOutcome::kFails;
  if (CopyRefusesFolder(mark, copies)) return PlanOutcome::kFails;
  // A copy has no data to read from a FIFO or a device; a move cannot cross
  // file systems; another user's file in a sticky folder is the user's to
  // copy at most, never to take away.
  if (flags & (copies ? kPlanEntryDevice : kPlanIndexMounted)) return PlanOutcome::kFails;
  // Tested before the name clash, so a stuck row counts as failed whatever the clash choice, even
  // under copy then delete, where its source would stay behind.
  if (flags & kPlanEntryStuck) return PlanOutcome::kFails;
  if (flags & kPlanDestinationTaken) {
    // ResolvedClash never returns kMethodDefault, so the default branch means kLeave. With no
    // choice made, a direct move ends as kFails and a copy as kReplaces.
    switch (ResolvedClash(clash, copies)) {
      case ClashChoice::kReplace:
        return PlanOutcome::kReplaces;
      case ClashChoice::kKeepBoth:
        return PlanOutcome::kKeepsBoth;
      default:
        // A direct move left to itself fails, as it always has.
        return copies ? PlanOutcome::kStays : PlanOutcome::kFails;
    }
  }
  // Reached only while the name is free: a folder whose name is taken counts by its clash instead.
  if (flags & kPlanEntryIsFolder) return PlanOutcome::kMovesFolder;
  return PlanOutcome::kNone;
}

std::string PlanMarkSentence(PlanMark mark, MoveMethod method, ClashChoice clash) {
  const PlanFlags flags = mark.flags;
  const bool copies = method == kCopyThenDelete;
  if (flags & kPlanIndexRefused)
    return "「.」や「..」はフォルダ名にできないため、このファイルは移動されません。";
  if (flags & kPlanIndexNotFolder) {
    return "作成するフォルダと同じ名前のファイル（またはリンク）があるため、移動できません。";
  }
  if (flags & kPlanIndexNotOwn) return kIndexFolderNotOwnWords;
  if (flags & kPlanDestinationFolder) return "移動先に同じ名前のフォルダがあるため、移動できません。";
  if (CopyRefusesFolder(mark, copies)) {
    return "これはフォルダです。「コピーしてから削除する」ではフォルダは移動できません。";
  }
  if (copies && (flags & kPlanEntryDevice)) {
    return "これは名前付きパイプ、ソケットまたはデバイスです。"
           "「コピーしてから削除する」ではコピーできないため、移動されません。";
  }
  if (!copies && (flags & kPlanIndexMounted)) {
    return "作成するフォルダが別のファイルシステム（マウントポイント）にあるため、直接移動できません。";
  }
  if (flags & kPlanEntryStuck) {
    return copies ? "ほかのユーザーのファイルで、このフォルダでは削除できないため、"
                    "コピーは作成されますが元のファイルは残ります。"
                  : "ほかのユーザーのファイルで、このフォルダでは移動が許可されないため、移動できません。";
  }
  if (flags & kPlanDestinationTaken) {
    switch (ResolvedClash(clash, copies)) {
      case ClashChoice::kReplace:
        return "移動先の同じ名前のファイルは置き換えられます。";
      case ClashChoice::kKeepBoth:
        return "移動先に同じ名前のファイルがあるため、「名前 (2).拡張子」のように番号を付けて移動します。"
               "どちらのファイルも残ります。";
      default:
        return "移動先に同じ名前のファイルがあるため、このファイルは移動されずに残ります。";
    }
  }
  if (flags & kPlanEntryIsFolder) {
    return mark.entryIsLink ? "これはフォルダへのリンクです。リンクが移動されます。"
                            : "これはフォルダです。フォルダごと移動されます。";
  }
  // Comes last, so the hidden-file notice shows only when no earlier flag gave a sentence.
  if (flags & kPlanDotName)
    return "名前が「.」で始まる隠しファイルです。ほかのファイルと同じく移動されます。";
  return {};
}

void PlanOutcomeCounts::Add(PlanMark mark, MoveMethod method, ClashChoice clash) {
  const PlanOutcome outcome = OutcomeOf(mark, method, clash);
  Add(outcome);
  // Counted on top of the outcome: a dot file that replaces another adds one to replaces and one
  // to hidden, while one with no other flag adds to hidden alone.
  if ((mark.flags & kPlanDotName) && outcome != PlanOutcome::kFails && outcome != PlanOutcome::kStays)
    ++hidden;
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
    case PlanOutcome::kKeepsBoth:
      ++keptBoth;
      break;
    case PlanOutcome::kStays:
      ++stays;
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
  AppendCount(words, "番号を付けて移動するファイル", counts.keptBoth);
  AppendCount(words, "移動しないファイル", counts.stays);
  // Neither Add touches leftOut; whoever fills the counts has to set it.
  AppendCount(words, "除外するファイル", counts.leftOut);
  return words;
}

std::string HiddenFilesLine(const PlanOutcomeCounts& counts) {
  if (counts.hidden <= 0) return {};
  return "隠しファイル " + std::to_string(counts.hidden) + " 件も移動されます。";
}

bool AsksNo(const PlanOutcomeCounts& counts) {
  // Failing, numbered or staying rows do not tip the answer: fails 3 with the rest 0 gives false.
  return counts.replaces > 0 || counts.folders > 0 || counts.hidden > 0;
}

}  // namespace zentabi
