#include "DroppedPathLookup.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>

#include "CWorkerThread.h"

namespace {

std::atomic<int> g_lookupsRunning{0};

std::optional<std::string> FolderTextOf(const zentabi::FileServices& services, std::string path) {
  zentabi::FolderHandle folder;
  const zentabi::Status status = services.OpenFolder(path, folder);
  if (!status.Ok()) {
    if (status.Errno() != ENOTDIR) return std::nullopt;
    // A file: the folder it lies in.
    while (path.size() > 1 && path.ends_with('/')) path.pop_back();
    path.erase(path.rfind('/') + 1);
  }
  if (!path.ends_with('/')) path += '/';
  return path;
}

}  // namespace

// Written once by the worker, under the lock; read by the UI thread once
// answered is seen under it.
struct DroppedPathLookup::State {
  std::mutex mutex;
  std::condition_variable answeredChanged;
  bool answered = false;
  std::optional<std::string> folder;
};

DroppedPathLookup::DroppedPathLookup(const zentabi::FileServices& services, std::string path)
    : m_path(std::move(path)), m_state(std::make_shared<State>()) {
  g_lookupsRunning.fetch_add(1, std::memory_order_relaxed);
  const CWorkerThread::Body body = [state = m_state, services, path = m_path] {
    std::optional<std::string> folder = FolderTextOf(services, path);
    {
      std::lock_guard lock(state->mutex);
      state->folder = std::move(folder);
      state->answered = true;
    }
    state->answeredChanged.notify_all();
    g_lookupsRunning.fetch_sub(1, std::memory_order_release);
    return 0u;
  };
  m_worker = CWorkerThread::Begin(body);
  // No thread to be had: looked at here, as drops were before they had one.
  if (m_worker == nullptr) body();
}

DroppedPathLookup::~DroppedPathLookup() = default;

bool DroppedPathLookup::Answered(std::chrono::milliseconds wait) const {
  std::unique_lock lock(m_state->mutex);
  return m_state->answeredChanged.wait_for(lock, wait, [this] { return m_state->answered; });
}

const std::optional<std::string>& DroppedPathLookup::Folder() const {
  return m_state->folder;
}

int DroppedPathLookup::LookupsRunning() {
  return g_lookupsRunning.load(std::memory_order_acquire);
}
