// Tells a scan that its folder text is no longer wanted: the scan stops at
// the next entry it reads and leaves nothing behind. Set from any thread;
// read by the thread that scans.
#pragma once

#include <atomic>

namespace zentabi {

class ScanCancel {
 public:
  void Cancel() { m_cancelled.store(true, std::memory_order_relaxed); }
  bool Cancelled() const { return m_cancelled.load(std::memory_order_relaxed); }

 private:
  std::atomic<bool> m_cancelled{false};
};

}  // namespace zentabi
