/*
 * Presents the rows of a ListRowStore to a Qt view, which sees the store through m_shownRows, the
 * row count it has been told of. Rows appended to the store stay unseen until Flush announces
 * them, while inserting, clearing and replacing rows through the model are announced at once.
 * Edits travel the other way: setData checks them, then Later queues the owner's callback on the
 * event loop. Each change that can give a row number a new meaning raises m_rowsGeneration, and a
 * queued edit from an earlier generation is dropped.
 */
#include "ListRowModel.h"

#include <algorithm>

#include "CellEditRoles.h"
#include "CoalescedUpdate.h"
#include "DisplayText.h"

namespace kit {

ListRowModel::ListRowModel(ListRowStore& store, QObject* parent)
    : QAbstractTableModel(parent),
      m_store(store),
      m_flush(std::make_unique<CoalescedUpdate>([this] { Flush(); })) {}

// Defined where CoalescedUpdate is a complete type, which the unique_ptr needs in order to delete
// it.
ListRowModel::~ListRowModel() = default;

int ListRowModel::rowCount(const QModelIndex& parent) const {
  // The count last announced, not the store's own: a Qt view must hear of new rows through
  // beginInsertRows before it can be given them. A valid parent is a cell, and cells have no
  // children.
  return parent.isValid() ? 0 : m_shownRows;
}

int ListRowModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_headings.size());
}

QVariant ListRowModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= m_shownRows) return {};
  if (role == Qt::DisplayRole) return DisplayText(m_store.Cell(index.row(), index.column()));
  if (role == Qt::ToolTipRole) {
    const QString text = DisplayText(m_store.Cell(index.row(), index.column()));
    const QString description = DescribeCell(index);
    if (description.isEmpty()) return text;
    return text.isEmpty() ? description : text + QLatin1Char('\n') + description;
  }
  if (role == Qt::AccessibleDescriptionRole) {
    const QString description = DescribeCell(index);
    return description.isEmpty() ? QVariant() : QVariant(description);
  }
  if (role == Qt::EditRole && index.column() == m_label.column)
    return DisplayText(m_store.Cell(index.row(), index.column()));
  if (role == kCellMayEditRole) {
    // A label cell needs the ended callback to be editable at all. Without a mayEdit callback
    // every row may be edited; with one, the owner decides for each row.
    if (index.column() == m_label.column)
      return static_cast<bool>(m_label.ended) && (!m_label.mayEdit || m_label.mayEdit(index.row()));
    // An empty list of choices counts as not editable, so no editor opens with nothing to pick.
    if (index.column() == m_dropDown.column)
      return HasDropDown(index) && m_dropDown.choices && !m_dropDown.choices(index.row()).items.isEmpty();
    return false;
  }
  if ((role == kCellChoicesRole || role == kCellChoiceRole) && HasDropDown(index) && m_dropDown.choices) {
    const Choices choices = m_dropDown.choices(index.row());
    return role == kCellChoicesRole ? QVariant(choices.items) : QVariant(choices.current);
  }
  if (role == Qt::DecorationRole) {
    if (!m_decorate || index.column() != m_decoratedColumn) return {};
    // Row data of 0 means the row has nothing attached: the decorator is not asked, just as
    // Describe does not ask the describer.
    const uint32_t data = m_store.RowData(index.row());
    if (data == 0) return {};
    const QIcon icon = m_decorate(index.row(), data);
    return icon.isNull() ? QVariant() : QVariant(icon);
  }
  if (role == Qt::CheckStateRole) {
    if (!m_checkBoxes || index.column() != 0) return {};
    return m_store.IsChecked(index.row()) ? Qt::Checked : Qt::Unchecked;
  }
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
  return {};
}

void ListRowModel::SetCheckBoxes(bool shown) {
  if (shown == m_checkBoxes) return;
  m_checkBoxes = shown;
  // No roles are named, which tells the view that all of them may have changed, so the boxes
  // appear or go in column 0.
  if (m_shownRows > 0 && !m_headings.isEmpty()) emit dataChanged(index(0, 0), index(m_shownRows - 1, 0));
}

void ListRowModel::SetChecked(int32_t first, int32_t last, bool checked) {
  // The store gets the range as given, before it is cut to the shown rows, so it can cover rows
  // not yet announced. False from the store ends here, with neither a signal nor a call to the
  // listener.
  if (!m_store.SetChecked(first, last, checked)) return;
  first = std::max(first, 0);
  // The signal must stay within the announced rows, since index() is invalid beyond them. With 10
  // rows shown, a call for 5 to 20 signals 5 to 9.
  last = std::min(last, m_shownRows - 1);
  // One signal for the rows shown, however many: the view repaints what it shows.
  if (first <= last && !m_headings.isEmpty()) {
    emit dataChanged(index(first, 0), index(last, 0), {Qt::CheckStateRole});
  }
  if (m_checksChanged) m_checksChanged();
}

void ListRowModel::SetChecked(const std::vector<int32_t>& rows, bool checked) {
  // Start values that any changed shown row replaces. If rows 7, 2 and 5 change, one signal covers
  // 2 to 7, including the untouched rows between. If only rows not yet shown change, first stays
  // at m_shownRows and last is cut to one less, so no signal goes out but the listener is still
  // called.
  int32_t first = m_shownRows;
  int32_t last = -1;
  for (const int32_t row : rows) {
    if (!m_store.SetChecked(row, row, checked)) continue;
    first = std::min(first, row);
    last = std::max(last, row);
  }
  if (last < 0) return;
  last = std::min(last, m_shownRows - 1);
  if (first <= last && !m_headings.isEmpty()) {
    emit dataChanged(index(first, 0), index(last, 0), {Qt::CheckStateRole});
  }
  if (m_checksChanged) m_checksChanged();
}

void ListRowModel::SetCheckListener(std::function<void()> listener) {
  m_checksChanged = std::move(listener);
}

QVariant ListRowModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= m_headings.size()) return {};
  if (role == Qt::DisplayRole) return m_headings.at(section);
  if (role == kCellEditRole) {
    if (section == m_label.column) return static_cast<int>(CellEdit::kLabel);
    if (section == m_dropDown.column) return static_cast<int>(CellEdit::kDropDown);
    return static_cast<int>(CellEdit::kNone);
  }
  // Screen readers say a column's heading with its cells: its description
  // tells how they are changed, the cells' own say what is in them.
  if (role == kCellEditDescriptionRole || role == Qt::AccessibleDescriptionRole) {
    if (section == m_label.column) return m_label.description;
    if (section == m_dropDown.column) return m_dropDown.description;
    return {};
  }
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
  return {};
}

Qt::ItemFlags ListRowModel::flags(const QModelIndex& index) const {
  // A flat list: saying so spares the view a look per row, at every layout,
  // for whether the row was expanded.
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
  if (m_checkBoxes && index.column() == 0) flags |= Qt::ItemIsUserCheckable;
  // Whether the owner lets a cell be changed now is asked only when an
  // editor would open: flags are asked at every paint.
  if ((index.column() == m_label.column && m_label.ended) || HasDropDown(index)) flags |= Qt::ItemIsEditable;
  return flags;
}

bool ListRowModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role == Qt::CheckStateRole) {
    if (!m_checkBoxes || !index.isValid() || index.column() != 0 || index.row() >= m_shownRows) return false;
    // Anything but Qt::Checked, a partial check included, unchecks the row.
    SetChecked(index.row(), index.row(), value.value<Qt::CheckState>() == Qt::Checked);
    return true;
  }
  if (role != Qt::EditRole || !index.isValid() || index.row() >= m_shownRows) return false;
  const int32_t row = index.row();
  const int column = index.column();
  if (column == m_label.column && m_label.ended) {
    const std::string old = m_store.Cell(row, column);
    // Compared with the text the old bytes show as, so that the parts the user left alone keep
    // their exact bytes.
    std::string bytes = BytesOfEditedText(old, DisplayText(old), value.toString());
    // True is returned before the owner has decided. The owner's callback runs later from the
    // event loop, outside the view's call to setData, and may refuse the text by returning false,
    // which leaves the cell as it was.
    Later([this, row, column, bytes = std::move(bytes)] {
      // The columns may have moved while the call waited. If a column was inserted before label
      // column 2, the label is now column 3 and the edit made for 2 is dropped.
      if (!m_label.ended || column != m_label.column || !m_label.ended(row, bytes)) return;
      // Flushed at once, so the new text shows without waiting for a requested flush.
      if (m_store.SetCell(row, column, bytes)) Flush();
    });
    return true;
  }
  if (column == m_dropDown.column && m_dropDown.chosen && HasDropDown(index)) {
    const int item = value.toInt();
    if (item < 0) return false;
    // Unlike a label edit, this writes nothing to the store: the owner is told the row and the
    // item's index.
    Later([this, row, column, item] {
      if (m_dropDown.chosen && column == m_dropDown.column) m_dropDown.chosen(row, item);
    });
    return true;
  }
  return false;
}

void ListRowModel::Later(std::function<void()> call) {
  QMetaObject::invokeMethod(
      this,
      [this, generation = m_rowsGeneration, call = std::move(call)] {
        if (generation == m_rowsGeneration) call();
      },
      Qt::QueuedConnection);
}

bool ListRowModel::HasDropDown(const QModelIndex& index) const {
  // An empty cell in the drop-down column has no drop-down, so the store's text decides row by
  // row.
  return index.column() == m_dropDown.column && !m_store.Cell(index.row(), index.column()).empty();
}

QString ListRowModel::DescribeCell(const QModelIndex& index) const {
  const QString row = Describe(index.row());
  if (!HasDropDown(index) || m_dropDown.description.isEmpty()) return row;
  return row.isEmpty() ? m_dropDown.description : m_dropDown.description + QLatin1Char('\n') + row;
}

void ListRowModel::SetLabelEdit(LabelEdit edit) {
  m_label = std::move(edit);
  RowDataMeaningChanged();
}

void ListRowModel::SetDropDown(DropDown dropDown) {
  m_dropDown = std::move(dropDown);
  RowDataMeaningChanged();
}

void ListRowModel::SetDropDownColumn(int column) {
  m_dropDown.column = column;
  RowDataMeaningChanged();
}

void ListRowModel::InsertColumn(int column, const QString& heading) {
  // Out-of-range positions go to the nearest end: with 3 headings, 99 becomes 3 and the column is
  // appended.
  column = std::clamp(column, 0, static_cast<int>(m_headings.size()));
  beginInsertColumns(QModelIndex(), column, column);
  m_store.InsertColumn(column);
  m_headings.insert(column, heading);
  // The edited columns follow their contents: inserting at 1 moves a label column from 2 to 3. An
  // unset column, -1, is below every position and stays unset.
  for (int* edited : {&m_label.column, &m_dropDown.column})
    if (*edited >= column) ++*edited;
  endInsertColumns();
}

bool ListRowModel::RemoveColumn(int column) {
  // Column 0, which carries the check boxes, cannot be removed.
  if (column <= 0 || column >= m_headings.size()) return false;
  beginRemoveColumns(QModelIndex(), column, column);
  const bool removed = m_store.RemoveColumn(column);
  if (removed) {
    m_headings.removeAt(column);
    for (int* edited : {&m_label.column, &m_dropDown.column}) {
      // Removing the edited column itself unsets it, which turns that kind of editing off; columns
      // to its right shift down by one.
      if (*edited == column)
        *edited = -1;
      else if (*edited > column)
        --*edited;
    }
  }
  endRemoveColumns();
  return removed;
}

void ListRowModel::ClearRows() {
  beginResetModel();
  m_store.Clear();
  m_shownRows = 0;
  ++m_rowsGeneration;
  endResetModel();
}

int32_t ListRowModel::InsertRowNow(int32_t row, std::string firstCell) {
  // Rows already appended to the store must be announced first. Otherwise the position would be
  // clamped to an outdated count, and the view's rows would no longer match the store's.
  Flush();
  row = std::clamp(row, 0, m_shownRows);
  ++m_rowsGeneration;
  beginInsertRows(QModelIndex(), row, row);
  row = m_store.InsertRow(row, std::move(firstCell));
  ++m_shownRows;
  endInsertRows();
  return row;
}

bool ListRowModel::ReplaceRows(ListRowStore& prepared) {
  beginResetModel();
  const bool swapped = m_store.SwapRows(prepared);
  ++m_rowsGeneration;
  // Read after the swap and inside the reset, so the view's next look finds the count of the rows
  // now in the store.
  m_shownRows = m_store.RowCount();
  endResetModel();
  return swapped;
}

void ListRowModel::ReplaceRowsAndColumns(ListRowStore& prepared, QStringList headings) {
  // Rows and headings change within one reset, so the view does not meet new rows under old
  // headings.
  beginResetModel();
  m_store.SwapRowsAndColumns(prepared);
  m_headings = std::move(headings);
  ++m_rowsGeneration;
  m_shownRows = m_store.RowCount();
  endResetModel();
}

void ListRowModel::SetRowDescriber(RowDescriber describe) {
  m_describe = std::move(describe);
  RowDataMeaningChanged();
}

void ListRowModel::SetRowDecorator(int column, RowDecorator decorate) {
  m_decoratedColumn = column;
  m_decorate = std::move(decorate);
  RowDataMeaningChanged();
}

void ListRowModel::RowDataMeaningChanged() {
  if (m_shownRows > 0 && !m_headings.isEmpty()) {
    // Display text is left out, as only what is derived from row data or descriptions is affected.
    emit dataChanged(index(0, 0), index(m_shownRows - 1, static_cast<int>(m_headings.size()) - 1),
                     {Qt::ToolTipRole, Qt::AccessibleDescriptionRole, Qt::DecorationRole});
  }
}

QString ListRowModel::Describe(int32_t row) const {
  if (!m_describe) return {};
  const uint32_t data = m_store.RowData(row);
  return data != 0 ? m_describe(row, data) : QString();
}

void ListRowModel::RequestFlush() {
  m_flush->Request();
}

void ListRowModel::Flush() {
  const ListRowStore::Changes changes = m_store.TakeChanges();
  // Growth only, added at the end: with 10 rows shown and 13 in the store, rows 10 to 12 are
  // announced. This comes before the change signal, whose range may reach into the new rows and
  // needs valid indexes.
  if (changes.rowCount > m_shownRows) {
    beginInsertRows(QModelIndex(), m_shownRows, changes.rowCount - 1);
    m_shownRows = changes.rowCount;
    endInsertRows();
  }
  const int32_t last = std::min(changes.lastChangedRow, m_shownRows - 1);
  // A negative first row means no cell changed.
  if (changes.firstChangedRow >= 0 && changes.firstChangedRow <= last && !m_headings.isEmpty()) {
    QList<int> roles{Qt::DisplayRole};
    // Tooltips, descriptions and icons are refreshed only if row data changed, sparing the view
    // that work for plain text updates.
    if (changes.dataChanged) roles << Qt::ToolTipRole << Qt::AccessibleDescriptionRole << Qt::DecorationRole;
    emit dataChanged(index(changes.firstChangedRow, 0), index(last, static_cast<int>(m_headings.size()) - 1),
                     roles);
  }
}

}  // namespace kit
