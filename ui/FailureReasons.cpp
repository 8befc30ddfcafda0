/*
 * Packs a row's failure into 32 bits and back, and turns the engine's wording, taken as UTF-8,
 * into Qt strings.
 */
#include "FailureReasons.h"

#include "naming/CodePage.h"
#include "plan/FailureWords.h"

namespace {

using zentabi::FailedStep;
using zentabi::RowFailure;

constexpr uint32_t kPresent = 0x80000000u;
// Linux's error numbers stay far below 4096.
constexpr uint32_t kErrorMask = 0xFFFu;
// The step sits just above the 12 error bits: step 2 with error 17 packs to 0x80002011.
constexpr int kStepShift = 12;
// Below the plan marks' bits (PlanMarks.cpp) and without kPresent.
constexpr uint32_t kKeptAside = 1u << 29;

}  // namespace

QString CauseText(int error) {
  return QString::fromStdString(zentabi::CauseWords(error));
}

uint32_t PackFailure(RowFailure failure) {
  return kPresent | (static_cast<uint32_t>(failure.step) << kStepShift) |
         (static_cast<uint32_t>(failure.error) & kErrorMask);
}

// kPresent must be cleared before the shift, or it would land in the step as 0x80000.
RowFailure UnpackFailure(uint32_t data) {
  return RowFailure{static_cast<int>(data & kErrorMask),
                    static_cast<FailedStep>((data & ~kPresent) >> kStepShift)};
}

QString ErrorNumberText(int error) {
  return QString::fromStdString(zentabi::ErrorNumberWords(error));
}

uint32_t KeptAsideData() {
  return kKeptAside;
}

// Compares the whole number, so data with any further bit set does not match.
bool IsKeptAside(uint32_t data) {
  return data == kKeptAside;
}

QString KeptAsideReason(const std::string& keptAside) {
  return QString::fromStdString(zentabi::KeptAsideWords(keptAside, zentabi::ActiveCodePage()));
}

QString FailureReason(RowFailure failure) {
  return QString::fromStdString(zentabi::FailureWords(failure));
}
