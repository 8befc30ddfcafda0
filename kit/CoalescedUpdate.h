// Brings a control's widget up to date with what any thread stored in it, on
// the UI thread, without a round trip per change. A worker that stores a
// value for every file asks here; the widget is brought up to date at once
// when it was quiet, and after that at most once a frame while the worker
// keeps asking, so that a run of many files costs the UI thread a few
// dozen updates a second rather than one per file. Requests made on the UI
// thread itself are served at the next turn of the event loop, as before.
//
// Before the UI thread serves a worker's request that waits for it (a
// message box, the shell's open request: RunOnUiThread), everything the
// worker stored earlier is shown (ApplyAllPending): what a worker asked for
// first is seen first, as the label naming the file a notice is about.
//
// Threads: made, applied and destroyed on the UI thread; Request from any.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class QTimer;

namespace kit {

class CoalescedUpdate {
 public:
  // How long a worker's further changes wait after an update: one frame.
  static constexpr int kFrameMs = 16;

  explicit CoalescedUpdate(std::function<void()> apply);
  ~CoalescedUpdate();
  CoalescedUpdate(const CoalescedUpdate&) = delete;
  CoalescedUpdate& operator=(const CoalescedUpdate&) = delete;

  // Any thread: the stored value changed; apply will run on the UI thread.
  void Request();
  // UI thread: runs apply now if a change waits.
  void ApplyPending();

  // UI thread: every waiting change of every control is applied.
  static void ApplyAllPending();

 private:
  class Target;

  void Post();
  void Fire();

  std::function<void()> m_apply;
  // Held while a wake-up is made and while the UI thread looks at it.
  std::mutex m_postMutex;
  // Receives the posted wake-ups; deleted with this object, which drops them.
  std::unique_ptr<Target> m_target;
  QTimer* m_frameTimer = nullptr;  // made on first need, owned by m_target
  std::atomic<bool> m_requested{false};
  std::atomic<bool> m_fromWorker{false};
  // A posted wake-up or the frame timer will look at m_requested.
  std::atomic<bool> m_scheduled{false};
};

}  // namespace kit
