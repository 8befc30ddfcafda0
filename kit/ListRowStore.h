// The rows of a report-view list: raw byte cells, guarded by a mutex. The
// first column's cells (a file's name) differ row by row and are kept one
// after another in one run of bytes; the other columns hold texts that most rows share (an index
// folder, a result, a reading), each kept once per column, the rows holding
// its number, in a byte while the column has at most 256 texts, in two up
// to 65,536. A million rows so cost their names and about a byte a cell.
// Everything grows by small blocks (deques), so a list of 100,000 rows never
// holds a second copy of itself, nor room for as many again. Any thread may
// read a cell or set one; the UI thread alone adds and removes rows, so a row
// number the worker holds stays valid. It also notes what changed since the
// view last looked (TakeChanges). A row may carry a number of its owner's
// (its data); only the rows that carry one hold it.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kit {

class ListRowStore {
 public:
  struct Changes {
    int32_t rowCount = 0;
    int32_t firstChangedRow = -1;  // -1: no cell changed
    int32_t lastChangedRow = -1;
    bool dataChanged = false;  // a row's data changed among those rows
  };

  // Columns declared through InsertColumn.
  int ColumnCount() const;
  // Adds an empty column at column, moving later cells right.
  void InsertColumn(int column);
  // Drops a column after the first, with its cells; later cells move left.
  // False when there is no such column.
  bool RemoveColumn(int column);

  int32_t RowCount() const;
  void Clear();
  // Inserts a row at row (clamped to the end) with firstCell in column 0;
  // returns its row number.
  int32_t InsertRow(int32_t row, std::string firstCell);
  // False when row or column is out of range.
  bool SetCell(int32_t row, int column, std::string text);
  // Empty when out of range.
  std::string Cell(int32_t row, int column) const;

  // A row's data, 0 when it has none; setting 0 takes it away. False when
  // row is out of range.
  bool SetRowData(int32_t row, uint32_t data);
  uint32_t RowData(int32_t row) const;
  // (row, data) for every row that has data, by row.
  std::vector<std::pair<int32_t, uint32_t>> RowsWithData() const;

  // Check boxes (the view shows them where its model says): every row
  // comes checked; a bit a row is kept once one is not. Any thread reads;
  // first to last, clamped to the rows; false when none of them is there.
  bool SetChecked(int32_t first, int32_t last, bool checked);
  bool IsChecked(int32_t row) const;
  int32_t CheckedCount() const;

  Changes TakeChanges();

  // Trades every row (cells and data) with other, which must have as many
  // columns: a list prepared on a worker is shown in one step. Pending
  // changes are dropped; the view is reset by its model.
  bool SwapRows(ListRowStore& other);
  // The same whatever the columns: each takes the other's columns with its rows.
  void SwapRowsAndColumns(ListRowStore& other);

 private:
  // Each row's number of its text in a shared column, as narrow as the
  // column's count of texts allows: widened (once or twice in a column's
  // life) as a text is added that the width cannot number.
  class RowNumbers {
   public:
    size_t Size() const;
    uint32_t Get(size_t row) const;
    void Set(size_t row, uint32_t number);
    void Insert(size_t row, uint32_t number);
    void PushBack(uint32_t number);
    void Resize(size_t rows);

   private:
    void WidenFor(uint32_t number);
    std::deque<uint8_t> m_bytes;
    std::deque<uint16_t> m_halves;
    std::deque<uint32_t> m_words;
    int m_width = 1;
  };

  // A column after the first: each text once, the rows its number (0 the empty text).
  struct SharedColumn {
    SharedColumn();
    // Moved whole (the views go with their texts), never copied.
    SharedColumn(SharedColumn&&) = default;
    SharedColumn& operator=(SharedColumn&&) = default;
    SharedColumn(const SharedColumn&) = delete;
    SharedColumn& operator=(const SharedColumn&) = delete;
    uint32_t Number(std::string_view text);
    RowNumbers rows;
    std::deque<std::string> texts;  // a deque: the views below stay valid as it grows
    std::unordered_map<std::string_view, uint32_t> numbers;
    uint32_t lastNumber = 0;  // rows in name order mostly repeat the text before
  };

  // Where a first column's cell lies in m_nameBytes: its offset in the low
  // 40 bits, its length in the high 24. A cell too long for them (16 MiB) has
  // its length in the 8 bytes before its own, and kLongName here.
  using NamePlace = uint64_t;
  static constexpr uint64_t kLongName = (uint64_t{1} << 24) - 1;

  void NoteChange(int32_t row);
  std::string CellLocked(int32_t row, int column) const;
  NamePlace PlaceName(std::string_view name);
  int32_t RowCountLocked() const { return static_cast<int32_t>(m_names.size()); }

  mutable std::mutex m_mutex;
  int m_declaredColumns = 0;
  int m_columns = 1;                  // cells per row, at least one
  std::deque<NamePlace> m_names;      // the first column's cells, by row
  std::deque<char> m_nameBytes;       // a cell set again leaves its old bytes until Clear
  std::deque<SharedColumn> m_shared;  // the others', from the second on
  int32_t m_firstChanged = -1;
  int32_t m_lastChanged = -1;
  bool m_dataChanged = false;
  // (row, data) for the rows that have data, by row: a list of 100,000 rows
  // with a few that do costs a few entries, not one per row.
  std::vector<std::pair<int32_t, uint32_t>> m_rowData;
  // By row, the rows not checked; rows past its end are checked, so a fill
  // costs nothing for them.
  std::vector<bool> m_unchecked;
  int32_t m_uncheckedCount = 0;
};

}  // namespace kit
