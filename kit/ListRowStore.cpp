#include "ListRowStore.h"

#include <algorithm>

namespace kit {

ListRowStore::SharedColumn::SharedColumn() {
  texts.emplace_back();
  numbers.emplace(texts.back(), 0);
}

uint32_t ListRowStore::SharedColumn::Number(std::string text) {
  if (text.empty()) return 0;
  const auto found = numbers.find(text);
  if (found != numbers.end()) return found->second;
  const auto number = static_cast<uint32_t>(texts.size());
  texts.push_back(std::move(text));
  numbers.emplace(texts.back(), number);
  return number;
}

ListRowStore::NamePlace ListRowStore::PlaceName(const std::string& name) {
  NamePlace place{static_cast<uint64_t>(m_nameBytes.size()), static_cast<uint32_t>(name.size())};
  m_nameBytes.insert(m_nameBytes.end(), name.begin(), name.end());
  return place;
}

int ListRowStore::ColumnCount() const {
  std::lock_guard lock(m_mutex);
  return m_declaredColumns;
}

void ListRowStore::InsertColumn(int column) {
  std::lock_guard lock(m_mutex);
  // Rows hold column 0 before any column is declared; the first declared
  // column is that one.
  if (m_declaredColumns++ == 0) return;
  column = std::clamp(column, 0, m_columns);
  const int32_t rows = RowCountLocked();
  if (column > 0 || rows == 0) {
    SharedColumn added;
    added.rows.resize(static_cast<size_t>(rows));
    m_shared.insert(m_shared.begin() + (column > 0 ? column - 1 : 0), std::move(added));
    ++m_columns;
    return;
  }
  // A column before the names: every cell moves one right.
  std::deque<NamePlace> names(static_cast<size_t>(rows));
  std::deque<SharedColumn> shared(static_cast<size_t>(m_columns));
  for (int32_t row = 0; row < rows; ++row) {
    for (int moved = 0; moved < m_columns; ++moved) {
      SharedColumn& to = shared[static_cast<size_t>(moved)];
      to.rows.push_back(to.Number(CellLocked(row, moved)));
    }
  }
  m_names.swap(names);
  std::deque<char>().swap(m_nameBytes);
  m_shared.swap(shared);
  ++m_columns;
}

bool ListRowStore::RemoveColumn(int column) {
  std::lock_guard lock(m_mutex);
  if (column <= 0 || column >= m_columns || column >= m_declaredColumns) return false;
  m_shared.erase(m_shared.begin() + (column - 1));
  --m_columns;
  --m_declaredColumns;
  return true;
}

int32_t ListRowStore::RowCount() const {
  std::lock_guard lock(m_mutex);
  return RowCountLocked();
}

void ListRowStore::Clear() {
  std::lock_guard lock(m_mutex);
  // A deque keeps a block after clear(); nothing of a large list stays.
  std::deque<NamePlace>().swap(m_names);
  std::deque<char>().swap(m_nameBytes);
  for (SharedColumn& column : m_shared) column = SharedColumn();
  std::vector<std::pair<int32_t, uint32_t>>().swap(m_rowData);
  m_firstChanged = m_lastChanged = -1;
  m_dataChanged = false;
}

int32_t ListRowStore::InsertRow(int32_t row, std::string firstCell) {
  std::lock_guard lock(m_mutex);
  row = std::clamp(row, 0, RowCountLocked());
  m_names.insert(m_names.begin() + row, PlaceName(firstCell));
  for (SharedColumn& column : m_shared) column.rows.insert(column.rows.begin() + row, 0);
  // The data of the rows after it moves down with them.
  for (auto it = std::lower_bound(m_rowData.begin(), m_rowData.end(), std::pair<int32_t, uint32_t>(row, 0));
       it != m_rowData.end(); ++it)
    ++it->first;
  return row;
}

bool ListRowStore::SetCell(int32_t row, int column, std::string text) {
  std::lock_guard lock(m_mutex);
  if (row < 0 || row >= RowCountLocked() || column < 0 || column >= m_columns) return false;
  if (column == 0) {
    m_names[static_cast<size_t>(row)] = PlaceName(text);
  } else {
    SharedColumn& shared = m_shared[static_cast<size_t>(column - 1)];
    shared.rows[static_cast<size_t>(row)] = shared.Number(std::move(text));
  }
  NoteChange(row);
  return true;
}

std::string ListRowStore::Cell(int32_t row, int column) const {
  std::lock_guard lock(m_mutex);
  return CellLocked(row, column);
}

std::string ListRowStore::CellLocked(int32_t row, int column) const {
  if (row < 0 || row >= RowCountLocked() || column < 0 || column >= m_columns) return {};
  if (column == 0) {
    const NamePlace place = m_names[static_cast<size_t>(row)];
    const auto begin = m_nameBytes.begin() + static_cast<ptrdiff_t>(place.offset);
    return std::string(begin, begin + place.length);
  }
  const SharedColumn& shared = m_shared[static_cast<size_t>(column - 1)];
  return shared.texts[shared.rows[static_cast<size_t>(row)]];
}

bool ListRowStore::SetRowData(int32_t row, uint32_t data) {
  std::lock_guard lock(m_mutex);
  if (row < 0 || row >= RowCountLocked()) return false;
  auto it = std::lower_bound(m_rowData.begin(), m_rowData.end(), std::pair<int32_t, uint32_t>(row, 0));
  const bool present = it != m_rowData.end() && it->first == row;
  if (data == 0) {
    if (!present) return true;
    m_rowData.erase(it);
  } else if (present) {
    if (it->second == data) return true;
    it->second = data;
  } else {
    m_rowData.insert(it, {row, data});  // rows are mostly given data in order: at the end
  }
  NoteChange(row);
  m_dataChanged = true;
  return true;
}

uint32_t ListRowStore::RowData(int32_t row) const {
  std::lock_guard lock(m_mutex);
  auto it = std::lower_bound(m_rowData.begin(), m_rowData.end(), std::pair<int32_t, uint32_t>(row, 0));
  return it != m_rowData.end() && it->first == row ? it->second : 0;
}

std::vector<std::pair<int32_t, uint32_t>> ListRowStore::RowsWithData() const {
  std::lock_guard lock(m_mutex);
  return m_rowData;
}

ListRowStore::Changes ListRowStore::TakeChanges() {
  std::lock_guard lock(m_mutex);
  Changes changes{RowCountLocked(), m_firstChanged, m_lastChanged, m_dataChanged};
  m_firstChanged = m_lastChanged = -1;
  m_dataChanged = false;
  return changes;
}

bool ListRowStore::SwapRows(ListRowStore& other) {
  if (&other == this) return true;
  std::scoped_lock lock(m_mutex, other.m_mutex);
  if (m_columns != other.m_columns) return false;
  m_names.swap(other.m_names);
  m_nameBytes.swap(other.m_nameBytes);
  m_shared.swap(other.m_shared);
  m_rowData.swap(other.m_rowData);
  m_firstChanged = m_lastChanged = other.m_firstChanged = other.m_lastChanged = -1;
  m_dataChanged = other.m_dataChanged = false;
  return true;
}

void ListRowStore::SwapRowsAndColumns(ListRowStore& other) {
  if (&other == this) return;
  std::scoped_lock lock(m_mutex, other.m_mutex);
  std::swap(m_declaredColumns, other.m_declaredColumns);
  std::swap(m_columns, other.m_columns);
  m_names.swap(other.m_names);
  m_nameBytes.swap(other.m_nameBytes);
  m_shared.swap(other.m_shared);
  m_rowData.swap(other.m_rowData);
  m_firstChanged = m_lastChanged = other.m_firstChanged = other.m_lastChanged = -1;
  m_dataChanged = other.m_dataChanged = false;
}

void ListRowStore::NoteChange(int32_t row) {
  if (m_firstChanged < 0 || row < m_firstChanged) m_firstChanged = row;
  if (row > m_lastChanged) m_lastChanged = row;
}

}  // namespace kit
