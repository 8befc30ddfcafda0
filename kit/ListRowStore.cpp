/*
 * Holds a table's rows as parallel sequences: a row number indexes the first column's places, the
 * text numbers of each later column and, where long enough, the check bits. These must keep
 * matching lengths, so adding a row or column touches them together. Public methods take the mutex
 * and then call helpers that do not lock, since std::mutex cannot be taken twice by one thread.
 * Setting a cell or a row's data also widens a span of changed rows, which the next taker reads
 * and resets; the count of rows tells of insertions.
 */
#include "ListRowStore.h"

#include <algorithm>
#include <climits>

namespace kit {

// Just one of the three deques is in use, picked by m_width; the other two are empty.
size_t ListRowStore::RowNumbers::Size() const {
  return m_width == 1 ? m_bytes.size() : m_width == 2 ? m_halves.size() : m_words.size();
}

uint32_t ListRowStore::RowNumbers::Get(size_t row) const {
  return m_width == 1 ? m_bytes[row] : m_width == 2 ? m_halves[row] : m_words[row];
}

// Widening comes first so that the casts below lose nothing: 256 cut to a byte would become 0, the
// number of the empty text.
void ListRowStore::RowNumbers::Set(size_t row, uint32_t number) {
  WidenFor(number);
  if (m_width == 1) {
    m_bytes[row] = static_cast<uint8_t>(number);
  } else if (m_width == 2) {
    m_halves[row] = static_cast<uint16_t>(number);
  } else {
    m_words[row] = number;
  }
}

void ListRowStore::RowNumbers::Insert(size_t row, uint32_t number) {
  if (row == Size()) return PushBack(number);
  WidenFor(number);
  if (m_width == 1) {
    m_bytes.insert(m_bytes.begin() + static_cast<ptrdiff_t>(row), static_cast<uint8_t>(number));
  } else if (m_width == 2) {
    m_halves.insert(m_halves.begin() + static_cast<ptrdiff_t>(row), static_cast<uint16_t>(number));
  } else {
    m_words.insert(m_words.begin() + static_cast<ptrdiff_t>(row), number);
  }
}

void ListRowStore::RowNumbers::PushBack(uint32_t number) {
  WidenFor(number);
  if (m_width == 1) {
    m_bytes.push_back(static_cast<uint8_t>(number));
  } else if (m_width == 2) {
    m_halves.push_back(static_cast<uint16_t>(number));
  } else {
    m_words.push_back(number);
  }
}

// Rows gained here hold 0 and so read as empty cells.
void ListRowStore::RowNumbers::Resize(size_t rows) {
  if (m_width == 1) {
    m_bytes.resize(rows);
  } else if (m_width == 2) {
    m_halves.resize(rows);
  } else {
    m_words.resize(rows);
  }
}

// Both steps may run in one call: 70,000 arriving in a byte column moves it to two bytes and then
// to four. 255 still fits a byte, 256 does not. The width never shrinks here; a fresh column
// starts at one byte again.
void ListRowStore::RowNumbers::WidenFor(uint32_t number) {
  if (m_width == 1 && number > UINT8_MAX) {
    // The narrow numbers go block by block as the wide ones are made: the
    // column never holds both whole.
    while (!m_bytes.empty()) {
      m_halves.push_back(m_bytes.front());
      m_bytes.pop_front();
    }
    std::deque<uint8_t>().swap(m_bytes);
    m_width = 2;
  }
  if (m_width == 2 && number > UINT16_MAX) {
    while (!m_halves.empty()) {
      m_words.push_back(m_halves.front());
      m_halves.pop_front();
    }
    std::deque<uint16_t>().swap(m_halves);
    m_width = 4;
  }
}

// The empty text takes number 0 before any row exists, because Resize and InsertRow fill new
// places with 0 without asking Number.
ListRowStore::SharedColumn::SharedColumn() {
  texts.emplace_back();
  numbers.emplace(texts.back(), 0);
}

// Tries the text numbered last, then the map, then adds a new one: "ok", "ok", "bad" in a fresh
// column give 1, 1, 2. A text stays after its last row has changed, so numbers already handed out
// keep their meaning.
uint32_t ListRowStore::SharedColumn::Number(std::string_view text) {
  if (text.empty()) return 0;
  if (texts[lastNumber] == text) return lastNumber;
  const auto found = numbers.find(text);
  if (found != numbers.end()) return lastNumber = found->second;
  const auto number = static_cast<uint32_t>(texts.size());
  texts.emplace_back(text);
  // The key must view the stored string, not the caller's text, which may be gone after the call.
  numbers.emplace(texts.back(), number);
  return lastNumber = number;
}

// Appends the bytes and returns their place; the caller holds the mutex. Five bytes added at
// offset 1000 give 1000 | (5 << 40).
ListRowStore::NamePlace ListRowStore::PlaceName(std::string_view name) {
  const auto offset = static_cast<uint64_t>(m_nameBytes.size());
  uint64_t length = name.size();
  if (length >= kLongName) {
    // The length goes in low byte first, as CellLocked reads it back, and the offset then points
    // at these 8 bytes. A name of exactly kLongName bytes comes this way too, since that value is
    // the mark.
    for (int shift = 0; shift < 64; shift += 8) m_nameBytes.push_back(static_cast<char>(length >> shift));
    length = kLongName;
  }
  m_nameBytes.insert(m_nameBytes.end(), name.begin(), name.end());
  return offset | (length << 40);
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
  // With 3 columns, a request for 9 becomes 3 and appends.
  column = std::clamp(column, 0, m_columns);
  const int32_t rows = RowCountLocked();
  // Without rows there are no cells to move, so even a column at 0 needs just one more empty
  // shared column.
  if (column > 0 || rows == 0) {
    SharedColumn added;
    added.rows.Resize(static_cast<size_t>(rows));
    m_shared.insert(m_shared.begin() + (column > 0 ? column - 1 : 0), std::move(added));
    ++m_columns;
    return;
  }
  // A column before the names: every cell moves one right.
  std::deque<NamePlace> names(static_cast<size_t>(rows));
  // One shared column for each present column: the old names become the first of them, numbered
  // like any other text.
  std::deque<SharedColumn> shared(static_cast<size_t>(m_columns));
  for (int32_t row = 0; row < rows; ++row) {
    for (int moved = 0; moved < m_columns; ++moved) {
      SharedColumn& to = shared[static_cast<size_t>(moved)];
      to.rows.PushBack(to.Number(CellLocked(row, moved)));
    }
  }
  // The swaps wait until the loop is done, as CellLocked reads the old members. Each new name is
  // place 0, offset 0 and length 0, which needs no bytes, so the old bytes can go.
  m_names.swap(names);
  std::deque<char>().swap(m_nameBytes);
  m_shared.swap(shared);
  ++m_columns;
}

// Column 0 cannot go: its places are what the rows are counted by.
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
  // The columns themselves stay; each starts afresh, a byte wide with just the empty text.
  for (SharedColumn& column : m_shared) column = SharedColumn();
  std::vector<std::pair<int32_t, uint32_t>>().swap(m_rowData);
  std::vector<bool>().swap(m_unchecked);
  m_uncheckedCount = 0;
  m_firstChanged = m_lastChanged = -1;
  m_dataChanged = false;
}

int32_t ListRowStore::InsertRow(int32_t row, std::string firstCell) {
  std::lock_guard lock(m_mutex);
  row = std::clamp(row, 0, RowCountLocked());
  if (row == RowCountLocked()) {
    m_names.push_back(PlaceName(firstCell));
  } else {
    m_names.insert(m_names.begin() + row, PlaceName(firstCell));
  }
  // Each shared column gets an empty cell at the same row, or its later cells would belong to the
  // wrong rows.
  for (SharedColumn& column : m_shared) column.rows.Insert(static_cast<size_t>(row), 0);
  // The data of the rows after it moves down with them.
  for (auto it = std::lower_bound(m_rowData.begin(), m_rowData.end(), std::pair<int32_t, uint32_t>(row, 0));
       it != m_rowData.end(); ++it)
    ++it->first;
  // A row at or past the end of the bits already counts as checked. The new row is checked either
  // way, so m_uncheckedCount stands.
  if (static_cast<size_t>(row) < m_unchecked.size()) m_unchecked.insert(m_unchecked.begin() + row, false);
  return row;
}

bool ListRowStore::SetCell(int32_t row, int column, std::string text) {
  std::lock_guard lock(m_mutex);
  if (row < 0 || row >= RowCountLocked() || column < 0 || column >= m_columns) return false;
  if (column == 0) {
    m_names[static_cast<size_t>(row)] = PlaceName(text);
  } else {
    SharedColumn& shared = m_shared[static_cast<size_t>(column - 1)];
    shared.rows.Set(static_cast<size_t>(row), shared.Number(text));
  }
  NoteChange(row);
  return true;
}

std::string ListRowStore::Cell(int32_t row, int column) const {
  std::lock_guard lock(m_mutex);
  return CellLocked(row, column);
}

// The caller holds the mutex. The text is returned as a copy, so it outlives the lock.
std::string ListRowStore::CellLocked(int32_t row, int column) const {
  if (row < 0 || row >= RowCountLocked() || column < 0 || column >= m_columns) return {};
  if (column == 0) {
    const NamePlace place = m_names[static_cast<size_t>(row)];
    auto begin = m_nameBytes.begin() + static_cast<ptrdiff_t>(place & ((uint64_t{1} << 40) - 1));
    uint64_t length = place >> 40;
    // The loop leaves begin just past the 8 length bytes, on the text itself. Going through
    // unsigned char keeps bytes from 0x80 up from spreading sign bits over the length.
    if (length == kLongName) {
      length = 0;
      for (int shift = 0; shift < 64; shift += 8, ++begin)
        length |= uint64_t{static_cast<unsigned char>(*begin)} << shift;
    }
    return std::string(begin, begin + static_cast<ptrdiff_t>(length));
  }
  const SharedColumn& shared = m_shared[static_cast<size_t>(column - 1)];
  return shared.texts[shared.rows.Get(static_cast<size_t>(row))];
}

bool ListRowStore::SetRowData(int32_t row, uint32_t data) {
  std::lock_guard lock(m_mutex);
  if (row < 0 || row >= RowCountLocked()) return false;
  // Entries are sorted by row and never hold data 0, so the pair (row, 0) finds the row's own
  // entry or the spot where it belongs. Setting the value already there returns true without
  // noting a change.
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

bool ListRowStore::SetChecked(int32_t first, int32_t last, bool checked) {
  std::lock_guard lock(m_mutex);
  const int32_t rows = RowCountLocked();
  first = std::max(first, 0);
  last = std::min(last, rows - 1);
  if (first > last) return false;
  // Nothing is unchecked, so the bits need not be grown or walked.
  if (checked && m_uncheckedCount == 0) return true;
  if (first == 0 && last == rows - 1) {
    // All at once: no bit left to walk.
    if (checked) {
      std::vector<bool>().swap(m_unchecked);
    } else {
      m_unchecked.assign(static_cast<size_t>(rows), true);
    }
    m_uncheckedCount = checked ? 0 : rows;
    return true;
  }
  // The bits may end before the last row; they are filled up as checked so that the range below
  // exists.
  if (static_cast<size_t>(rows) > m_unchecked.size()) m_unchecked.resize(static_cast<size_t>(rows), false);
  const auto begin = m_unchecked.begin() + first;
  const auto end = m_unchecked.begin() + last + 1;
  const auto wasUnchecked = static_cast<int32_t>(std::count(begin, end, true));
  std::fill(begin, end, !checked);
  // The count follows just the bits that flip. Clearing rows 2 to 5 with one already clear adds 4
  // - 1 = 3; checking them again takes off 4.
  m_uncheckedCount += checked ? -wasUnchecked : (last - first + 1) - wasUnchecked;
  return true;
}

bool ListRowStore::IsChecked(int32_t row) const {
  std::lock_guard lock(m_mutex);
  if (row < 0 || row >= RowCountLocked()) return false;
  return static_cast<size_t>(row) >= m_unchecked.size() || !m_unchecked[static_cast<size_t>(row)];
}

int32_t ListRowStore::CheckedCount() const {
  std::lock_guard lock(m_mutex);
  return RowCountLocked() - m_uncheckedCount;
}

// Reading and resetting under one lock puts a change from another thread either in this result or
// in the next, never in neither.
ListRowStore::Changes ListRowStore::TakeChanges() {
  std::lock_guard lock(m_mutex);
  Changes changes{RowCountLocked(), m_firstChanged, m_lastChanged, m_dataChanged};
  m_firstChanged = m_lastChanged = -1;
  m_dataChanged = false;
  return changes;
}

bool ListRowStore::SwapRows(ListRowStore& other) {
  // Must come before the lock, which would otherwise take the same mutex twice. Two different
  // stores are locked without deadlock even if another thread swaps them the other way round.
  if (&other == this) return true;
  std::scoped_lock lock(m_mutex, other.m_mutex);
  if (m_columns != other.m_columns) return false;
  // Places are offsets into the name bytes, so the two must travel together.
  m_names.swap(other.m_names);
  m_nameBytes.swap(other.m_nameBytes);
  m_shared.swap(other.m_shared);
  m_rowData.swap(other.m_rowData);
  m_unchecked.swap(other.m_unchecked);
  std::swap(m_uncheckedCount, other.m_uncheckedCount);
  m_firstChanged = m_lastChanged = other.m_firstChanged = other.m_lastChanged = -1;
  m_dataChanged = other.m_dataChanged = false;
  return true;
}

void ListRowStore::SwapRowsAndColumns(ListRowStore& other) {
  if (&other == this) return;
  std::scoped_lock lock(m_mutex, other.m_mutex);
  std::swap(m_declaredColumns, other.m_declaredColumns);
  // The number of columns goes with m_shared, because CellLocked checks its index against the one
  // and then reads the other.
  std::swap(m_columns, other.m_columns);
  m_names.swap(other.m_names);
  m_nameBytes.swap(other.m_nameBytes);
  m_shared.swap(other.m_shared);
  m_rowData.swap(other.m_rowData);
  m_unchecked.swap(other.m_unchecked);
  std::swap(m_uncheckedCount, other.m_uncheckedCount);
  m_firstChanged = m_lastChanged = other.m_firstChanged = other.m_lastChanged = -1;
  m_dataChanged = other.m_dataChanged = false;
}

// Keeps one span, not a list: changes to rows 3 and 90 report 3 to 90, untouched rows between
// included. The caller holds the mutex.
void ListRowStore::NoteChange(int32_t row) {
  if (m_firstChanged < 0 || row < m_firstChanged) m_firstChanged = row;
  if (row > m_lastChanged) m_lastChanged = row;
}

}  // namespace kit
