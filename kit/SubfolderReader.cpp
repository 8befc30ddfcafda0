#include "SubfolderReader.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <mutex>

#include "CWorkerThread.h"
#include "UiThread.h"

namespace kit {

namespace {

std::atomic<int> g_readersRunning{0};

// Names decoded under the reader's lock at a time, so that a reader going
// away waits for a few names at most.
constexpr size_t kDecodedAtOnce = 256;

struct RawSubfolder {
  std::string name;
  bool link = false;
};

std::vector<RawSubfolder> ReadRaw(const std::string& path, const std::atomic<bool>& stop) {
  std::vector<RawSubfolder> folders;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(path.c_str()), closedir);
  if (!dir) return folders;
  while (const dirent* entry = readdir(dir.get())) {
    if (stop.load(std::memory_order_relaxed)) return {};
    const std::string name = entry->d_name;
    if (name.empty() || name[0] == '.') continue;
    bool link = entry->d_type == DT_LNK;
    bool folder = entry->d_type == DT_DIR;
    if (entry->d_type == DT_UNKNOWN || link) {
      struct stat status {};
      if (entry->d_type == DT_UNKNOWN &&
          fstatat(dirfd(dir.get()), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0)
        link = S_ISLNK(status.st_mode);
      folder = fstatat(dirfd(dir.get()), name.c_str(), &status, 0) == 0 && S_ISDIR(status.st_mode);
    }
    if (folder) folders.push_back({name, link});
  }
  return folders;
}

}  // namespace

// What a worker shares with its reader: the reader while it lives. The
// reader clears it under the lock as it goes; a worker decodes and posts
// under the same lock, so nothing reaches a reader that is gone.
struct SubfolderReader::Link {
  std::mutex mutex;
  SubfolderReader* reader = nullptr;
  std::atomic<bool> stop{false};
};

SubfolderReader::SubfolderReader(BytesToText decode, ListingCallback listed)
    : m_decode(std::move(decode)), m_listed(std::move(listed)), m_link(std::make_shared<Link>()) {
  m_link->reader = this;
}

SubfolderReader::~SubfolderReader() {
  m_link->stop.store(true, std::memory_order_relaxed);
  std::lock_guard lock(m_link->mutex);
  m_link->reader = nullptr;
}

int SubfolderReader::ReadersRunning() {
  return g_readersRunning.load(std::memory_order_acquire);
}

void SubfolderReader::Read(const std::string& path) {
  g_readersRunning.fetch_add(1, std::memory_order_relaxed);
  const CWorkerThread::Body body = [link = m_link, path] {
    std::vector<RawSubfolder> raw = ReadRaw(path, link->stop);
    std::vector<Subfolder> folders;
    folders.reserve(raw.size());
    {
      std::unique_lock decoding(link->mutex, std::defer_lock);
      for (size_t i = 0; i < raw.size(); ++i) {
        if (i % kDecodedAtOnce == 0) {
          if (decoding.owns_lock()) decoding.unlock();
          decoding.lock();
          if (link->reader == nullptr) break;
        }
        QString shown = link->reader->m_decode(raw[i].name);
        folders.push_back({std::move(raw[i].name), std::move(shown), raw[i].link});
      }
    }
    std::sort(folders.begin(), folders.end(), [](const Subfolder& a, const Subfolder& b) {
      const int order = a.shown.compare(b.shown, Qt::CaseInsensitive);
      return order != 0 ? order < 0 : a.name < b.name;
    });
    {
      std::lock_guard lock(link->mutex);
      if (link->reader != nullptr) {
        PostToUiThread([link, path, folders = std::move(folders)]() mutable {
          // The UI thread alone clears the reader, so it is still there if set.
          SubfolderReader* reader = nullptr;
          {
            std::lock_guard uiLock(link->mutex);
            reader = link->reader;
          }
          if (reader != nullptr) reader->m_listed(path, folders);
        });
      }
    }
    g_readersRunning.fetch_sub(1, std::memory_order_release);
    return 0u;
  };
  if (std::unique_ptr<CWorkerThread> worker = CWorkerThread::Begin(body); worker != nullptr) {
    worker->Close();  // a worker still reading is let go, never waited for
    return;
  }
  // No thread to be had: read here, as the picker did before it had one.
  body();
}

}  // namespace kit
