// The index folders of the names a reading style needs the dictionary for,
// read in parallel: one worker a core, each taking chunks of names in turn.
// Called by the scan's thread, which works as one of them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "files/FileServices.h"
#include "files/ScanCancel.h"
#include "naming/CodePage.h"
#include "naming/IndexStyle.h"
#include "naming/NameReading.h"

namespace zentabi {

// What the dictionary read of many names, kept small: a chunk's readings in
// one run of bytes, each folder a number into the chunk's few folders. Read
// once, then taken in order; a chunk is freed as its last name is taken.
class KanjiReadings {
 public:
  // Reads the names entries[which[i]].name. False when cancel was set
  // meanwhile: each worker stops before its next chunk and what was read is
  // to be thrown away.
  bool Read(const std::vector<FolderEntry>& entries, const std::vector<uint32_t>& which, IndexStyle style,
            const CodePage& codePage, const ReadingDictionary* dictionary, const ScanCancel* cancel);
  // The ReadIndex of the next name of which; empty past the last.
  ReadIndex TakeNext();

 private:
  struct Chunk {
    std::vector<std::string> folders;  // each once
    // Per name: its folder's number, its reading's length (two bytes, low
    // first), the reading.
    std::string bytes;
  };
  std::vector<Chunk> m_chunks;
  size_t m_chunk = 0;
  size_t m_offset = 0;
  size_t m_taken = 0;  // of the current chunk
  size_t m_count = 0;
};

// out[i] becomes the ReadIndex of entries[which[i]].name. False when cancel
// was set meanwhile: out is then as many empty indexes.
bool ReadKanjiNames(const std::vector<FolderEntry>& entries, const std::vector<uint32_t>& which,
                    IndexStyle style, const CodePage& codePage, const ReadingDictionary* dictionary,
                    const ScanCancel* cancel, std::vector<ReadIndex>& out);

}  // namespace zentabi
