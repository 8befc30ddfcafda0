/*
 * Keeps rows in the order they arrive, a row's number being its position. Add, InsertLost and
 * Truncate each work on the store of the current mode: a bare count, a state per row, or full rows
 * pointing into shared names and folders. The mode must be set before the first row, as switching
 * converts nothing; Name, IndexFolder and Identity need full rows.
 */
#include "journal/PlannedRows.h"

#include <algorithm>
#include <cstddef>

namespace zentabi {

void PlannedRows::Reserve(size_t rows) {
  if (m_countOnly) return;
  if (m_statesOnly) {
    m_states.reserve(rows);
    return;
  }
  m_rows.reserve(rows);
  // Most names are short; a longer one grows the buffer once or twice.
  m_names.reserve(rows * 16);
}

void PlannedRows::Add(std::string_view name, std::string_view indexFolder, const FileIdentity& identity) {
  if (m_countOnly) {
    ++m_counted;
    return;
  }
  if (m_statesOnly) {
    m_states.push_back(State::kPlanned);
    return;
  }
  Row row;
  // An offset, not a pointer: appending may move the buffer.
  row.nameAt = m_names.size();
  row.nameSize = static_cast<uint32_t>(name.size());
  m_names.append(name);
  auto [found, added] = m_folderNumbers.try_emplace(std::string(indexFolder), 0);
  if (added) {
    // Numbered by m_folders, not the map: after InsertLost put an empty folder at 0, the first
    // real one gets 1.
    found->second = static_cast<uint32_t>(m_folders.size());
    m_folders.emplace_back(indexFolder);
  }
  row.folder = found->second;
  row.identity = ScanIdentityOf(identity);
  m_rows.push_back(row);
}

void PlannedRows::InsertLost(size_t at, size_t count) {
  if (m_countOnly) {
    m_counted += count;
    return;
  }
  if (m_statesOnly) {
    m_states.insert(m_states.begin() + static_cast<std::ptrdiff_t>(at), count, State::kLost);
    return;
  }
  // A lost row keeps folder 0, so IndexFolder needs an entry there.
  if (m_folders.empty()) m_folders.emplace_back();
  Row lost;
  lost.state = State::kLost;
  m_rows.insert(m_rows.begin() + static_cast<std::ptrdiff_t>(at), count, lost);
}

void PlannedRows::Truncate(size_t at) {
  if (m_countOnly) {
    m_counted = std::min(m_counted, at);
    return;
  }
  // The store not in use is empty and is skipped.
  if (at < m_states.size()) m_states.resize(at);
  if (at < m_rows.size()) m_rows.resize(at);
}

std::string_view PlannedRows::Name(size_t row) const {
  return std::string_view(m_names).substr(m_rows[row].nameAt, m_rows[row].nameSize);
}

FileIdentity PlannedRows::Identity(size_t row) const {
  const ScanIdentity& identity = m_rows[row].identity;
  return identity.inode == 0 ? FileIdentity{} : IdentityOf(identity);
}

const std::string& PlannedRows::IndexFolder(size_t row) const {
  return m_folders[m_rows[row].folder];
}

}  // namespace zentabi
