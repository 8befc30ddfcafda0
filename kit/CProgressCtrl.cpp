/*
 * Holds range and position in atomics and copies them to the QProgressBar in ShowPosition, which
 * runs directly on the UI thread and through m_positionUpdate for other threads.
 */
#include "CProgressCtrl.h"

#include <QProgressBar>
#include <algorithm>

#include "CoalescedUpdate.h"
#include "UiThread.h"

CProgressCtrl::CProgressCtrl()
    : m_positionUpdate(std::make_unique<kit::CoalescedUpdate>([this] { ShowPosition(); })) {}

CProgressCtrl::~CProgressCtrl() = default;

void CProgressCtrl::SetRange(int16_t lower, int16_t upper) {
  SetRange32(lower, upper);
}

void CProgressCtrl::SetRange32(int lower, int upper) {
  m_lower = lower;
  m_upper = upper;
  // std::clamp needs its upper bound no lower than its lower one; the max ensures that, so a range
  // of 10 to 5 pins the position at 10.
  m_position = std::clamp(m_position.load(), lower, std::max(lower, upper));
  ShowPosition();
}

void CProgressCtrl::GetRange(int& lower, int& upper) const {
  lower = m_lower;
  upper = m_upper;
}

int CProgressCtrl::SetPos(int position) {
  const int lower = m_lower;
  // Swaps in one step, so concurrent callers each get the value they replaced. With range 0 to
  // 100, SetPos(150) stores 100.
  const int previous = m_position.exchange(std::clamp(position, lower, std::max(lower, m_upper.load())));
  if (kit::IsUiThread()) {
    ShowPosition();
  } else {
    m_positionUpdate->Request();
  }
  return previous;
}

void CProgressCtrl::OnAttach() {
  if (auto* bar = qobject_cast<QProgressBar*>(Widget())) bar->setTextVisible(false);
  ShowPosition();
}

void CProgressCtrl::ShowPosition() {
  auto* bar = qobject_cast<QProgressBar*>(Widget());
  if (bar == nullptr) return;
  bar->setRange(m_lower, std::max(m_lower.load(), m_upper.load()));
  bar->setValue(m_position);
}
