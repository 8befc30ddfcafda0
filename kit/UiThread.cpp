#include "UiThread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "CoalescedUpdate.h"

namespace kit {

namespace {

// Work for the UI thread passes through a queue under a standard mutex, not
// through the functor of a queued call, so that the hand-over is a plain
// release and acquire that a thread checker can follow; Qt's event only
// wakes the UI thread.
class UiQueue : public QObject {
 public:
  static UiQueue& Instance() {
    static UiQueue* queue = [] {
      auto* created = new UiQueue;
      created->moveToThread(QCoreApplication::instance()->thread());
      return created;
    }();
    return *queue;
  }

  void Post(std::function<void()> work) {
    // The wake-up is made under the lock too: the UI thread reads it under
    // the same lock, so that even the event's bytes pass by release and
    // acquire rather than through Qt's own queue alone.
    std::lock_guard lock(m_mutex);
    m_work.push_back(std::move(work));
    if (!m_wakeQueued) {
      m_wakeQueued = true;
      QCoreApplication::postEvent(this, new QEvent(kWakeEvent));
    }
  }

 protected:
  bool event(QEvent* event) override {
    std::deque<std::function<void()>> work;
    bool wake;
    {
      std::lock_guard lock(m_mutex);
      wake = event->type() == kWakeEvent;
      if (wake) {
        m_wakeQueued = false;
        work.swap(m_work);
      }
    }
    if (!wake) return QObject::event(event);
    // What the worker stored before it asked is shown before it is answered.
    CoalescedUpdate::ApplyAllPending();
    for (const std::function<void()>& item : work) item();
    return true;
  }

 private:
  static constexpr QEvent::Type kWakeEvent = static_cast<QEvent::Type>(QEvent::User + 0x2b1);

  std::mutex m_mutex;
  std::deque<std::function<void()>> m_work;
  bool m_wakeQueued = false;
};

}  // namespace

bool IsUiThread() {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr) return true;
  // A worker asks for every file it moves; the answer stays the same for as
  // long as the application does.
  thread_local const QCoreApplication* answeredFor = nullptr;
  thread_local bool onUiThread = false;
  if (answeredFor != app) {
    onUiThread = QThread::currentThread() == app->thread();
    answeredFor = app;
  }
  return onUiThread;
}

void RunOnUiThread(const std::function<void()>& work) {
  if (IsUiThread()) {
    work();
    return;
  }
  std::mutex mutex;
  std::condition_variable finishedSignal;
  bool finished = false;
  UiQueue::Instance().Post([&] {
    work();
    std::lock_guard lock(mutex);
    finished = true;
    finishedSignal.notify_one();
  });
  std::unique_lock lock(mutex);
  finishedSignal.wait(lock, [&] { return finished; });
}

void PostToUiThread(std::function<void()> work) {
  UiQueue::Instance().Post(std::move(work));
}

}  // namespace kit
