// The rows a direct-move run wrote into its journal before the first file
// moved, as read back, compact enough that a million of them take tens of
// megabytes: each row's name in one shared buffer, its index folder an index
// into a short list, its file's identity packed as the scan packs it (an
// identity that does not fit matches no file, so undo never moves it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "files/FileServices.h"

namespace zentabi {

class PlannedRows {
 public:
  enum class State : uint8_t {
    kPlanned,  // may have moved: undo looks
    kFailed,   // the run said its move did not happen
    kUndone,   // undo put it back
    kStays,    // undo tried it, and showed why it cannot come back
    kLost,     // its line could not be read: its number is known, its file not
  };

  // Room for rows rows ahead (the run's row count): no growing copy.
  void Reserve(size_t rows);
  // Rows are then counted, not kept: a journal is checked whole without
  // holding it.
  void CountOnly() { m_countOnly = true; }
  // Rows then keep their state alone, a byte each: what a summary counts.
  void StatesOnly() { m_statesOnly = true; }

  void Add(std::string_view name, std::string_view indexFolder, const FileIdentity& identity);
  // count rows whose lines could not be read, put in at row at, so that the
  // rows after them keep their numbers.
  void InsertLost(size_t at, size_t count);
  // Forgets the rows from row at on.
  void Truncate(size_t at);

  size_t Size() const { return m_countOnly ? m_counted : m_statesOnly ? m_states.size() : m_rows.size(); }
  bool Empty() const { return Size() == 0; }
  std::string_view Name(size_t row) const;
  const std::string& IndexFolder(size_t row) const;
  FileIdentity Identity(size_t row) const;
  State StateOf(size_t row) const { return m_statesOnly ? m_states[row] : m_rows[row].state; }
  void SetState(size_t row, State state) {
    if (m_statesOnly) {
      m_states[row] = state;
    } else if (!m_countOnly) {
      m_rows[row].state = state;
    }
  }

 private:
  // 48 bytes a row.
#pragma pack(push, 4)
  struct Row {
    uint64_t nameAt = 0;
    uint32_t nameSize = 0;
    uint32_t folder = 0;  // in m_folders
    ScanIdentity identity;
    State state = State::kPlanned;
  };
#pragma pack(pop)

  std::string m_names;
  std::vector<std::string> m_folders;
  std::unordered_map<std::string, uint32_t> m_folderNumbers;
  std::vector<Row> m_rows;
  bool m_countOnly = false;
  bool m_statesOnly = false;
  std::vector<State> m_states;  // with StatesOnly, in place of m_rows
  size_t m_counted = 0;
};

}  // namespace zentabi
