// A progress bar. The position is clamped into the range, as the platform's
// bar does. SetPos and GetPos may be called from any thread: the position is
// stored at once and the bar is repainted by a coalesced update
// (CoalescedUpdate.h). The range is set on the UI thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "CWnd.h"

namespace kit {
class CoalescedUpdate;
}

class CProgressCtrl : public CWnd {
 public:
  CProgressCtrl();
  ~CProgressCtrl() override;

  // The platform's 16-bit range.
  void SetRange(int16_t lower, int16_t upper);
  // The same with 32-bit bounds, for counts beyond 32,767.
  void SetRange32(int lower, int upper);
  void GetRange(int& lower, int& upper) const;

  // Returns the previous position.
  int SetPos(int position);
  int GetPos() const { return m_position; }

 protected:
  void OnAttach() override;

 private:
  void ShowPosition();

  std::atomic<int> m_lower{0};
  std::atomic<int> m_upper{100};
  std::atomic<int> m_position{0};
  std::unique_ptr<kit::CoalescedUpdate> m_positionUpdate;
};
