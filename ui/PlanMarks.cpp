#include "PlanMarks.h"

#include <QApplication>
#include <QStyle>

namespace {

using namespace zentabi;

// Above the failure's step and error, below its presence bit.
constexpr int kFlagsShift = 16;
constexpr uint32_t kFlagsMask = 0xFFFu << kFlagsShift;
constexpr uint32_t kLinkBit = 1u << 28;
constexpr uint32_t kMarkMask = kFlagsMask | kLinkBit;

}  // namespace

uint32_t WithPlanMark(uint32_t data, PlanMark mark) {
  data &= ~kMarkMask;
  if (mark.flags == 0) return data;
  return data | (static_cast<uint32_t>(mark.flags) << kFlagsShift) | (mark.entryIsLink ? kLinkBit : 0);
}

PlanMark PlanMarkOf(uint32_t data) {
  return PlanMark{static_cast<zentabi::PlanFlags>((data & kFlagsMask) >> kFlagsShift),
                  (data & kLinkBit) != 0};
}

uint32_t FailureOf(uint32_t data) {
  return data & ~kMarkMask;
}

QString PlanMarkText(PlanMark mark, zentabi::MoveMethod method) {
  return QString::fromStdString(zentabi::PlanMarkSentence(mark, method));
}

QIcon PlanMarkIcon(PlanMark mark, zentabi::MoveMethod method) {
  const PlanOutcome outcome = OutcomeOf(mark, method);
  if (outcome == PlanOutcome::kNone) return {};
  return QApplication::style()->standardIcon(
      outcome == PlanOutcome::kFails ? QStyle::SP_MessageBoxWarning : QStyle::SP_MessageBoxInformation);
}

QString PlanCountLine(const std::vector<std::pair<int32_t, uint32_t>>& rowData, zentabi::MoveMethod method,
                      bool& asksNo) {
  zentabi::PlanOutcomeCounts counts;
  for (const auto& [row, data] : rowData) {
    (void)row;
    counts.Add(PlanMarkOf(data), method);
  }
  asksNo = zentabi::AsksNo(counts);
  QString line = QString::fromStdString(zentabi::PlanCountWords(counts));
  if (const std::string hidden = zentabi::HiddenFilesLine(counts); !hidden.empty()) {
    if (!line.isEmpty()) line += QLatin1Char('\n');
    line += QString::fromStdString(hidden);
  }
  return line;
}
