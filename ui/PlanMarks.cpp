/*
 * Packs a scan's mark into a row's 32-bit data beside its failure, and turns marks into the list's
 * sentences, icons and clash items and the confirmation's count lines. PlanMarkOf reads back the
 * bits WithPlanMark puts in; the chosen-folder bit has its own pair of functions, so the two can
 * be written in either order without disturbing each other. The move method and the clash choice
 * are not packed: they come in with each call, so a change of either leaves the row data as it is.
 */
#include "PlanMarks.h"

#include <QApplication>
#include <QStyle>
#include <iterator>

#include "plan/MoveMethod.h"

namespace {

using namespace zentabi;

// Above the failure's step and error, below its presence bit.
constexpr int kFlagsShift = 16;
// Bits 16 to 27. Flags 0x005 on a link entry pack to 0x00050000 | 0x10000000 = 0x10050000.
constexpr uint32_t kFlagsMask = 0xFFFu << kFlagsShift;
constexpr uint32_t kLinkBit = 1u << 28;
constexpr uint32_t kMarkMask = kFlagsMask | kLinkBit;
// Beside a mark and a failure alike (1 << 29 is a kept-aside row's, 1 << 31 a failure's).
constexpr uint32_t kFolderChosenBit = 1u << 30;

// The position here is the item number for all three clash item functions, so a reorder moves them
// together.
constexpr ClashChoice kItemChoices[] = {ClashChoice::kLeave, ClashChoice::kKeepBoth, ClashChoice::kReplace};

}  // namespace

uint32_t WithPlanMark(uint32_t data, PlanMark mark) {
  data &= ~kMarkMask;
  // Without flags the link bit goes too, so an unmarked row keeps nothing of its mark.
  if (mark.flags == 0) return data;
  // Flags must fit in twelve bits: nothing masks them here, and 0x1000 would land on the link bit.
  return data | (static_cast<uint32_t>(mark.flags) << kFlagsShift) | (mark.entryIsLink ? kLinkBit : 0);
}

PlanMark PlanMarkOf(uint32_t data) {
  return PlanMark{static_cast<zentabi::PlanFlags>((data & kFlagsMask) >> kFlagsShift),
                  (data & kLinkBit) != 0};
}

uint32_t FailureOf(uint32_t data) {
  return data & ~(kMarkMask | kFolderChosenBit);
}

uint32_t WithFolderChosen(uint32_t data, bool chosen) {
  return chosen ? data | kFolderChosenBit : data & ~kFolderChosenBit;
}

bool FolderChosenOf(uint32_t data) {
  return (data & kFolderChosenBit) != 0;
}

QString PlanMarkText(PlanMark mark, MoveMethod method, ClashChoice clash) {
  return QString::fromStdString(zentabi::PlanMarkSentence(mark, method, clash));
}

QString FolderChosenText() {
  return QStringLiteral(
      "作成するフォルダは手で変更されています。索引の方式を変えてもこのフォルダのままです。");
}

QString ClashColumnHeading() {
  return QStringLiteral("同名のとき");
}

QString ClashColumnDescription() {
  return QStringLiteral("移動先に同じ名前のファイルがあるときの扱いです。F4 キーで選べます。");
}

QStringList ClashChoiceItems() {
  QStringList items;
  for (ClashChoice choice : kItemChoices) items << QString::fromUtf8(zentabi::ClashChoiceWords(choice));
  return items;
}

ClashChoice ClashChoiceOfItem(int item) {
  // An item outside 0 to 2, such as -1, means no choice of the user's own.
  if (item < 0 || item >= static_cast<int>(std::size(kItemChoices))) return ClashChoice::kMethodDefault;
  return kItemChoices[item];
}

int ClashItemOf(ClashChoice clash, MoveMethod method) {
  // Resolved first, since kMethodDefault has no item of its own to be found.
  const ClashChoice resolved = zentabi::ResolvedClash(clash, method == zentabi::kCopyThenDelete);
  for (int item = 0; item < static_cast<int>(std::size(kItemChoices)); ++item)
    if (kItemChoices[item] == resolved) return item;
  return 0;
}

QIcon PlanMarkIcon(PlanMark mark, MoveMethod method, ClashChoice clash) {
  const PlanOutcome outcome = OutcomeOf(mark, method, clash);
  if (outcome == PlanOutcome::kNone) return {};
  return QApplication::style()->standardIcon(
      outcome == PlanOutcome::kFails ? QStyle::SP_MessageBoxWarning : QStyle::SP_MessageBoxInformation);
}

QString PlanCountLine(const std::vector<std::pair<int32_t, uint32_t>>& rowData, MoveMethod method,
                      bool& asksNo, const std::function<ClashChoice(int32_t row)>& clashOf,
                      const std::function<bool(int32_t row)>& leftOut, int64_t leftOutCount) {
  zentabi::PlanOutcomeCounts counts;
  for (const auto& [row, data] : rowData) {
    if (leftOut && leftOut(row)) continue;
    const PlanMark mark = PlanMarkOf(data);
    // The user's choice is looked up only for rows whose mark is a clash.
    counts.Add(mark, method, clashOf && zentabi::IsClash(mark) ? clashOf(row) : ClashChoice::kMethodDefault);
  }
  // The caller's number: the loop skips left-out rows without counting them.
  counts.leftOut = leftOutCount;
  asksNo = zentabi::AsksNo(counts);
  QString line = QString::fromStdString(zentabi::PlanCountWords(counts));
  if (const std::string hidden = zentabi::HiddenFilesLine(counts); !hidden.empty()) {
    if (!line.isEmpty()) line += QLatin1Char('\n');
    line += QString::fromStdString(hidden);
  }
  return line;
}
