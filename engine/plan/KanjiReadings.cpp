#include "plan/KanjiReadings.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>

namespace zentabi {

namespace {

// Long enough that a worker's turn costs nothing beside MeCab's parses, short
// enough that a cancel is heard within a few milliseconds.
constexpr size_t kChunk = 256;

}  // namespace

bool ReadKanjiNames(const std::vector<FolderEntry>& entries, const std::vector<uint32_t>& which,
                    IndexStyle style, const CodePage& codePage, const ReadingDictionary* dictionary,
                    const ScanCancel* cancel, std::vector<ReadIndex>& out) {
  out.clear();
  out.resize(which.size());
  std::atomic<size_t> nextChunk{0};
  std::atomic<bool> stopped{false};
  auto work = [&] {
    for (;;) {
      if (cancel != nullptr && cancel->Cancelled()) {
        stopped.store(true, std::memory_order_relaxed);
        return;
      }
      const size_t begin = nextChunk.fetch_add(kChunk, std::memory_order_relaxed);
      if (begin >= which.size()) return;
      const size_t end = std::min(begin + kChunk, which.size());
      for (size_t i = begin; i < end; ++i) {
        out[i] = ReadingIndexName(entries[which[i]].name, style, codePage, dictionary);
      }
    }
  };

  const size_t chunks = (which.size() + kChunk - 1) / kChunk;
  const size_t cores = std::max(1u, std::thread::hardware_concurrency());
  // Without a dictionary every name is as quick as a kana one.
  const size_t wanted = std::min(cores, chunks);
  const size_t helpers = dictionary != nullptr && wanted > 1 ? wanted - 1 : 0;
  std::vector<std::thread> workers;
  workers.reserve(helpers);
  try {
    for (size_t i = 0; i < helpers; ++i) workers.emplace_back(work);
  } catch (const std::system_error&) {
    // No thread to be had: those started and this one do the rest.
  }
  work();
  for (std::thread& worker : workers) worker.join();
  return !stopped.load(std::memory_order_relaxed) && !(cancel != nullptr && cancel->Cancelled());
}

}  // namespace zentabi
