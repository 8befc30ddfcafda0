#include "CoalescedUpdate.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <algorithm>
#include <mutex>
#include <vector>

#include "UiThread.h"

namespace kit {

namespace {

// Every live update, so that a worker's synchronous request can first show
// what it stored before.
struct Registry {
  std::mutex mutex;
  std::vector<CoalescedUpdate*> updates;
};

Registry& Updates() {
  static Registry registry;
  return registry;
}

const QEvent::Type kFireEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

}  // namespace

// A worker wakes the UI thread with a plain event, not with the functor of a
// queued call, and makes and reads it under a lock of its own: what crosses
// threads is handed over by release and acquire that a thread checker can
// follow, not through Qt's queue alone.
class CoalescedUpdate::Target : public QObject {
 public:
  explicit Target(CoalescedUpdate& update) : m_update(update) {}

 protected:
  bool event(QEvent* event) override {
    bool fire;
    {
      std::lock_guard lock(m_update.m_postMutex);
      fire = event->type() == kFireEvent;
    }
    if (!fire) return QObject::event(event);
    m_update.Fire();
    return true;
  }

 private:
  CoalescedUpdate& m_update;
};

CoalescedUpdate::CoalescedUpdate(std::function<void()> apply)
    : m_apply(std::move(apply)), m_target(std::make_unique<Target>(*this)) {
  std::lock_guard lock(Updates().mutex);
  Updates().updates.push_back(this);
}

CoalescedUpdate::~CoalescedUpdate() {
  std::lock_guard lock(Updates().mutex);
  std::erase(Updates().updates, this);
}

void CoalescedUpdate::Request() {
  m_requested.store(true);
  if (IsUiThread()) {
    // The UI thread's own changes do not wait out a worker's frame.
    if (m_frameTimer != nullptr && m_frameTimer->isActive()) {
      m_frameTimer->stop();
      Post();
    } else if (!m_scheduled.exchange(true)) {
      Post();
    }
    return;
  }
  m_fromWorker.store(true);
  if (!m_scheduled.exchange(true)) Post();
}

void CoalescedUpdate::ApplyPending() {
  if (m_requested.exchange(false)) m_apply();
}

void CoalescedUpdate::ApplyAllPending() {
  std::vector<CoalescedUpdate*> updates;
  {
    std::lock_guard lock(Updates().mutex);
    updates = Updates().updates;
  }
  for (CoalescedUpdate* update : updates) {
    {
      // An earlier update's signals may have ended a window and its
      // controls; they are destroyed on this thread, never meanwhile.
      std::lock_guard lock(Updates().mutex);
      if (std::find(Updates().updates.begin(), Updates().updates.end(), update) == Updates().updates.end()) {
        continue;
      }
    }
    update->ApplyPending();
  }
}

void CoalescedUpdate::Post() {
  std::lock_guard lock(m_postMutex);
  QCoreApplication::postEvent(m_target.get(), new QEvent(kFireEvent));
}

void CoalescedUpdate::Fire() {
  const bool fromWorker = m_fromWorker.exchange(false);
  if (m_requested.exchange(false)) {
    m_apply();
    if (fromWorker) {
      // The worker is likely to go on: its next changes wait for a frame,
      // and this stays scheduled, so that they post nothing meanwhile.
      if (m_frameTimer == nullptr) {
        m_frameTimer = new QTimer(m_target.get());
        m_frameTimer->setSingleShot(true);
        m_frameTimer->setInterval(kFrameMs);
        QObject::connect(m_frameTimer, &QTimer::timeout, m_target.get(), [this] { Fire(); });
      }
      m_frameTimer->start();
      return;
    }
  }
  m_scheduled.store(false);
  // A change stored after the check above but before the flag fell found the
  // flag still up and posted nothing: it is taken up here.
  if (m_requested.load() && !m_scheduled.exchange(true)) Post();
}

}  // namespace kit
