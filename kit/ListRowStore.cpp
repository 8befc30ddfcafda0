#include "ListRowStore.h"

#include <algorithm>
#include <iterator>

namespace kit {

int ListRowStore::ColumnCount() const {
  std::lock_guard lock(m_mutex);
  return m_declaredColumns;
}

void ListRowStore::InsertColumn(int column) {
  std::lock_guard lock(m_mutex);
  // Rows hold column 0 before any column is declared; the first declared
  // column is that one.
  if (m_declaredColumns++ == 0) return;
  const int32_t rows = static_cast<int32_t>(m_cells.size() / m_columns);
  column = std::clamp(column, 0, m_columns);
  std::deque<std::string> cells;
  for (int32_t row = 0; row < rows; ++row) {
    auto begin = m_cells.begin() + static_cast<ptrdiff_t>(row) * m_columns;
    std::move(begin, begin + column, std::back_inserter(cells));
    cells.emplace_back();
    std::move(begin + column, begin + m_columns, std::back_inserter(cells));
  }
  m_cells = std::move(cells);
  ++m_columns;
}

int32_t ListRowStore::RowCount() const {
  std::lock_guard lock(m_mutex);
  return static_cast<int32_t>(m_cells.size() / m_columns);
}

void ListRowStore::Clear() {
  std::lock_guard lock(m_mutex);
  // A deque keeps a block after clear(); nothing of a large list stays.
  std::deque<std::string>().swap(m_cells);
  std::vector<std::pair<int32_t, uint32_t>>().swap(m_rowData);
  m_firstChanged = m_lastChanged = -1;
  m_dataChanged = false;
}

int32_t ListRowStore::InsertRow(int32_t row, std::string firstCell) {
  std::lock_guard lock(m_mutex);
  const int32_t rows = static_cast<int32_t>(m_cells.size() / m_columns);
  row = std::clamp(row, 0, rows);
  auto at = m_cells.begin() + static_cast<ptrdiff_t>(row) * m_columns;
  at = m_cells.insert(at, static_cast<size_t>(m_columns), std::string());
  *at = std::move(firstCell);
  // The data of the rows after it moves down with them.
  for (auto it = std::lower_bound(m_rowData.begin(), m_rowData.end(), std::pair<int32_t, uint32_t>(row, 0));
       it != m_rowData.end(); ++it)
    ++it->first;
  return row;
}

bool ListRowStore::SetCell(int32_t row, int column, std::string text) {
  std::lock_guard lock(m_mutex);
  if (row < 0 || column < 0 || column >= m_columns) return false;
  const size_t index = static_cast<size_t>(row) * m_columns + column;
  if (index >= m_cells.size()) return false;
  m_cells[index] = std::move(text);
  NoteChange(row);
  return true;
}

std::string ListRowStore::Cell(int32_t row, int column) const {
  std::lock_guard lock(m_mutex);
  if (row < 0 || column < 0 || column >= m_columns) return {};
  const size_t index = static_cast<size_t>(row) * m_columns + column;
  return index < m_cells.size() ? m_cells[index] : std::string();
}

bool ListRowStore::SetRowData(int32_t row, uint32_t data) {
  std::lock_guard lock(m_mutex);
  if (row < 0 || static_cast<size_t>(row) >= m_cells.size() / m_columns) return false;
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
  Changes changes{static_cast<int32_t>(m_cells.size() / m_columns), m_firstChanged, m_lastChanged,
                  m_dataChanged};
  m_firstChanged = m_lastChanged = -1;
  m_dataChanged = false;
  return changes;
}

bool ListRowStore::SwapRows(ListRowStore& other) {
  if (&other == this) return true;
  std::scoped_lock lock(m_mutex, other.m_mutex);
  if (m_columns != other.m_columns) return false;
  m_cells.swap(other.m_cells);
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
  m_cells.swap(other.m_cells);
  m_rowData.swap(other.m_rowData);
  m_firstChanged = m_lastChanged = other.m_firstChanged = other.m_lastChanged = -1;
  m_dataChanged = other.m_dataChanged = false;
}

void ListRowStore::NoteChange(int32_t row) {
  if (m_firstChanged < 0 || row < m_firstChanged) m_firstChanged = row;
  if (row > m_lastChanged) m_lastChanged = row;
}

}  // namespace kit
