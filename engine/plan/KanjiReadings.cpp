#include "plan/KanjiReadings.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>

namespace zentabi {

namespace {

// Long enough that a worker's turn costs nothing beside MeCab's parses, short
// enough that a cancel is heard within a few milliseconds; no more than a
// byte can number its folders.
constexpr size_t kChunk = 256;

// A reading longer than its two bytes of length can say is cut (no word reads so long).
constexpr size_t kLongestReading = 0xFFFF;

}  // namespace

bool KanjiReadings::Read(const std::vector<FolderEntry>& entries, const std::vector<uint32_t>& which,
                         IndexStyle style, const CodePage& codePage, const ReadingDictionary* dictionary,
                         const ScanCancel* cancel) {
  const size_t chunks = (which.size() + kChunk - 1) / kChunk;
  m_chunks.clear();
  m_chunks.resize(chunks);
  m_chunk = m_offset = m_taken = 0;
  m_count = which.size();
  std::atomic<size_t> nextChunk{0};
  std::atomic<bool> stopped{false};
  auto work = [&] {
    for (;;) {
      if (cancel != nullptr && cancel->Cancelled()) {
        stopped.store(true, std::memory_order_relaxed);
        return;
      }
      const size_t chunk = nextChunk.fetch_add(1, std::memory_order_relaxed);
      if (chunk >= chunks) return;
      Chunk& into = m_chunks[chunk];
      const size_t end = std::min((chunk + 1) * kChunk, which.size());
      for (size_t i = chunk * kChunk; i < end; ++i) {
        const ReadIndex index = ReadingIndexName(entries[which[i]].name, style, codePage, dictionary);
        const auto found = std::find(into.folders.begin(), into.folders.end(), index.folder);
        const size_t folder = static_cast<size_t>(found - into.folders.begin());
        if (found == into.folders.end()) into.folders.push_back(index.folder);
        const size_t length = std::min(index.reading.size(), kLongestReading);
        into.bytes.push_back(static_cast<char>(folder));
        into.bytes.push_back(static_cast<char>(length & 0xFF));
        into.bytes.push_back(static_cast<char>(length >> 8));
        into.bytes.append(index.reading, 0, length);
      }
      into.bytes.shrink_to_fit();
    }
  };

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

ReadIndex KanjiReadings::TakeNext() {
  if (m_chunk >= m_chunks.size()) return {};
  Chunk& chunk = m_chunks[m_chunk];
  const std::string& bytes = chunk.bytes;
  ReadIndex index;
  const auto folder = static_cast<unsigned char>(bytes[m_offset]);
  const size_t length = static_cast<unsigned char>(bytes[m_offset + 1]) |
                        static_cast<size_t>(static_cast<unsigned char>(bytes[m_offset + 2])) << 8;
  index.folder = chunk.folders[folder];
  index.reading.assign(bytes, m_offset + 3, length);
  m_offset += 3 + length;
  ++m_taken;
  if (m_taken == kChunk || m_chunk * kChunk + m_taken == m_count) {
    chunk = Chunk();
    ++m_chunk;
    m_offset = m_taken = 0;
  }
  return index;
}

bool ReadKanjiNames(const std::vector<FolderEntry>& entries, const std::vector<uint32_t>& which,
                    IndexStyle style, const CodePage& codePage, const ReadingDictionary* dictionary,
                    const ScanCancel* cancel, std::vector<ReadIndex>& out) {
  out.clear();
  out.resize(which.size());
  KanjiReadings readings;
  if (!readings.Read(entries, which, style, codePage, dictionary, cancel)) return false;
  for (ReadIndex& index : out) index = readings.TakeNext();
  return true;
}

}  // namespace zentabi
