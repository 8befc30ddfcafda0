/*
 * Has the kernel ask a fanotify group for permission whenever one folder is opened, and lets a
 * thread of its own delay the answer. The constructor builds group, mark, eventfd and thread in
 * that order; a failed step leaves a reason and no thread. Answer sleeps in poll on the group and
 * the eventfd, and holds each open on a condition variable that Release signals.
 */
#include "HeldFolder.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/fanotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zentabi::testing {

HeldFolder::HeldFolder(const std::string& path, std::chrono::milliseconds timeout) : m_timeout(timeout) {
  // Permission events need a group of the content class; the default notification class cannot ask
  // for them.
  const int fanotify = fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY | O_LARGEFILE);
  if (fanotify < 0) {
    m_whyNot = std::string("fanotify_init: ") + std::strerror(errno);
    return;
  }
  // FAN_ONDIR is needed because opening a directory raises no event otherwise.
  if (fanotify_mark(fanotify, FAN_MARK_ADD, FAN_OPEN_PERM | FAN_ONDIR, AT_FDCWD, path.c_str()) != 0) {
    m_whyNot = std::string("fanotify_mark: ") + std::strerror(errno);
    ::close(fanotify);
    return;
  }
  m_stop = ::eventfd(0, EFD_CLOEXEC);
  if (m_stop < 0) {
    m_whyNot = std::string("eventfd: ") + std::strerror(errno);
    ::close(fanotify);
    return;
  }
  // Set only after every step succeeded, since Holding and the destructor judge by it, and before
  // the thread starts, since Answer polls it.
  m_fanotify = fanotify;
  m_answerer = std::thread([this] { Answer(); });
}

HeldFolder::~HeldFolder() {
  if (!Holding()) return;
  // A thread holding an open waits on the condition variable and does not see the eventfd, so
  // without this the join could last until the timeout.
  Release();
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = ::write(m_stop, &one, sizeof one);
  m_answerer.join();
  // Closing the group lets through whatever it still holds.
  ::close(m_fanotify);
  ::close(m_stop);
}

bool HeldFolder::Waiting() const {
  std::lock_guard lock(m_mutex);
  return m_waiting;
}

int HeldFolder::TimedOut() const {
  std::lock_guard lock(m_mutex);
  return m_timedOut;
}

void HeldFolder::Release() {
  {
    std::lock_guard lock(m_mutex);
    m_released = true;
  }
  m_releasedChanged.notify_all();
}

void HeldFolder::Answer() {
  alignas(fanotify_event_metadata) char buffer[4096];
  for (;;) {
    pollfd fds[2] = {{m_fanotify, POLLIN, 0}, {m_stop, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents != 0) return;
    const ssize_t length = ::read(m_fanotify, buffer, sizeof buffer);
    if (length <= 0) continue;
    auto* event = reinterpret_cast<fanotify_event_metadata*>(buffer);
    for (ssize_t left = length; FAN_EVENT_OK(event, left); event = FAN_EVENT_NEXT(event, left)) {
      // A queue overflow event carries no descriptor, so there is nothing to answer or close.
      if (event->fd < 0) continue;
      if ((event->mask & FAN_OPEN_PERM) != 0) {
        std::unique_lock lock(m_mutex);
        m_waiting = true;
        // Waiting gives up the mutex, so Waiting and Release can get in. Opens are held one after
        // another, each with a full timeout: with 100 ms, two simultaneous opens pass after about
        // 100 and 200 ms. Once released, later ones pass at once.
        if (!m_releasedChanged.wait_for(lock, m_timeout, [this] { return m_released; })) ++m_timedOut;
        m_waiting = false;
        lock.unlock();
        // The kernel matches the answer to the open by this descriptor number, so the answer goes
        // out before the close.
        const fanotify_response response{event->fd, FAN_ALLOW};
        [[maybe_unused]] const ssize_t written = ::write(m_fanotify, &response, sizeof response);
      }
      ::close(event->fd);
    }
  }
}

}  // namespace zentabi::testing
