#include "PlanMarks.h"

#include <QApplication>
#include <QStringList>
#include <QStyle>

#include "run/Options.h"

namespace {

using namespace zentabi;

// Above the failure's step and error, below its presence bit.
constexpr int kFlagsShift = 20;
constexpr uint32_t kFlagsMask = 0xFFu << kFlagsShift;
constexpr uint32_t kLinkBit = 1u << 28;
constexpr uint32_t kMarkMask = kFlagsMask | kLinkBit;

}  // namespace

uint32_t WithPlanMark(uint32_t data, PlanMark mark) {
  data &= ~kMarkMask;
  if (mark.flags == 0) return data;
  return data | (static_cast<uint32_t>(mark.flags) << kFlagsShift) | (mark.entryIsLink ? kLinkBit : 0);
}

PlanMark PlanMarkOf(uint32_t data) {
  return PlanMark{static_cast<uint8_t>((data & kFlagsMask) >> kFlagsShift), (data & kLinkBit) != 0};
}

uint32_t FailureOf(uint32_t data) {
  return data & ~kMarkMask;
}

PlanOutcome OutcomeOf(PlanMark mark, int32_t method) {
  const uint8_t flags = mark.flags;
  const bool copies = method == kCopyThenDelete;
  if (flags == 0) return PlanOutcome::kNone;
  if (flags & (kPlanIndexRefused | kPlanIndexNotFolder | kPlanDestinationFolder)) return PlanOutcome::kFails;
  // A copy refuses a folder; a link it copies as the link.
  if ((flags & kPlanEntryIsFolder) && copies && !mark.entryIsLink) return PlanOutcome::kFails;
  if (flags & kPlanDestinationTaken) return copies ? PlanOutcome::kReplaces : PlanOutcome::kFails;
  if (flags & kPlanEntryIsFolder) return PlanOutcome::kMovesFolder;
  return PlanOutcome::kNone;
}

QString PlanMarkText(PlanMark mark, int32_t method) {
  const uint8_t flags = mark.flags;
  const bool copies = method == kCopyThenDelete;
  if (flags == 0) return {};
  if (flags & kPlanIndexRefused) {
    return QStringLiteral("「.」や「..」はフォルダ名にできないため、このファイルは移動されません。");
  }
  if (flags & kPlanIndexNotFolder) {
    return QStringLiteral("作成するフォルダと同じ名前のファイル（またはリンク）があるため、移動できません。");
  }
  if (flags & kPlanDestinationFolder) {
    return QStringLiteral("移動先に同じ名前のフォルダがあるため、移動できません。");
  }
  if ((flags & kPlanEntryIsFolder) && copies && !mark.entryIsLink) {
    return QStringLiteral("これはフォルダです。「コピーしてから削除する」ではフォルダは移動できません。");
  }
  if (flags & kPlanDestinationTaken) {
    return copies
               ? QStringLiteral("移動先の同じ名前のファイルは置き換えられます。")
               : QStringLiteral("移動先に同じ名前のファイルがあるため、このファイルは移動されずに残ります。");
  }
  if (flags & kPlanEntryIsFolder) {
    return mark.entryIsLink ? QStringLiteral("これはフォルダへのリンクです。リンクが移動されます。")
                            : QStringLiteral("これはフォルダです。フォルダごと移動されます。");
  }
  return {};
}

QIcon PlanMarkIcon(PlanMark mark, int32_t method) {
  const PlanOutcome outcome = OutcomeOf(mark, method);
  if (outcome == PlanOutcome::kNone) return {};
  return QApplication::style()->standardIcon(
      outcome == PlanOutcome::kFails ? QStyle::SP_MessageBoxWarning : QStyle::SP_MessageBoxInformation);
}

QString PlanCountLine(const std::vector<std::pair<int32_t, uint32_t>>& rowData, int32_t method,
                      bool& asksNo) {
  int fails = 0, replaces = 0, folders = 0;
  for (const auto& [row, data] : rowData) {
    (void)row;
    switch (OutcomeOf(PlanMarkOf(data), method)) {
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
  asksNo = replaces > 0 || folders > 0;
  QStringList parts;
  if (fails > 0) parts << QStringLiteral("移動できないファイル：%1 件").arg(fails);
  if (replaces > 0) parts << QStringLiteral("置き換えられるファイル：%1 件").arg(replaces);
  if (folders > 0) parts << QStringLiteral("移動されるフォルダ：%1 件").arg(folders);
  return parts.join(QStringLiteral("、"));
}
