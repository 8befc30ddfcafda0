#include "ListRowModel.h"

#include <algorithm>

#include "CoalescedUpdate.h"
#include "DisplayText.h"

namespace kit {

ListRowModel::ListRowModel(ListRowStore& store, QObject* parent)
    : QAbstractTableModel(parent),
      m_store(store),
      m_flush(std::make_unique<CoalescedUpdate>([this] { Flush(); })) {}

ListRowModel::~ListRowModel() = default;

int ListRowModel::rowCount(const QModelIndex& parent) const {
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
    const QString description = Describe(index.row());
    if (description.isEmpty()) return text;
    return text.isEmpty() ? description : text + QLatin1Char('\n') + description;
  }
  if (role == Qt::AccessibleDescriptionRole) {
    const QString description = Describe(index.row());
    return description.isEmpty() ? QVariant() : QVariant(description);
  }
  if (role == Qt::DecorationRole) {
    if (!m_decorate || index.column() != m_decoratedColumn) return {};
    const uint32_t data = m_store.RowData(index.row());
    if (data == 0) return {};
    const QIcon icon = m_decorate(data);
    return icon.isNull() ? QVariant() : QVariant(icon);
  }
  if (role == Qt::CheckStateRole) {
    if (!m_checkBoxes || index.column() != 0) return {};
    return m_store.IsChecked(index.row()) ? Qt::Checked : Qt::Unchecked;
  }
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
  return {};
}

bool ListRowModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::CheckStateRole || !m_checkBoxes || !index.isValid() || index.column() != 0 ||
      index.row() >= m_shownRows) {
    return false;
  }
  SetChecked(index.row(), index.row(), value.value<Qt::CheckState>() == Qt::Checked);
  return true;
}

void ListRowModel::SetCheckBoxes(bool shown) {
  if (shown == m_checkBoxes) return;
  m_checkBoxes = shown;
  if (m_shownRows > 0 && !m_headings.isEmpty()) emit dataChanged(index(0, 0), index(m_shownRows - 1, 0));
}

void ListRowModel::SetChecked(int32_t first, int32_t last, bool checked) {
  if (!m_store.SetChecked(first, last, checked)) return;
  first = std::max(first, 0);
  last = std::min(last, m_shownRows - 1);
  // One signal for the rows shown, however many: the view repaints what it shows.
  if (first <= last && !m_headings.isEmpty()) {
    emit dataChanged(index(first, 0), index(last, 0), {Qt::CheckStateRole});
  }
  if (m_checksChanged) m_checksChanged();
}

void ListRowModel::SetChecked(const std::vector<int32_t>& rows, bool checked) {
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
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
  return {};
}

Qt::ItemFlags ListRowModel::flags(const QModelIndex& index) const {
  // A flat list: saying so spares the view a look per row, at every layout,
  // for whether the row was expanded.
  if (!index.isValid()) return Qt::NoItemFlags;
  const Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
  return m_checkBoxes && index.column() == 0 ? flags | Qt::ItemIsUserCheckable : flags;
}

void ListRowModel::InsertColumn(int column, const QString& heading) {
  column = std::clamp(column, 0, static_cast<int>(m_headings.size()));
  beginInsertColumns(QModelIndex(), column, column);
  m_store.InsertColumn(column);
  m_headings.insert(column, heading);
  endInsertColumns();
}

void ListRowModel::ClearRows() {
  beginResetModel();
  m_store.Clear();
  m_shownRows = 0;
  endResetModel();
}

int32_t ListRowModel::InsertRowNow(int32_t row, std::string firstCell) {
  Flush();
  row = std::clamp(row, 0, m_shownRows);
  beginInsertRows(QModelIndex(), row, row);
  row = m_store.InsertRow(row, std::move(firstCell));
  ++m_shownRows;
  endInsertRows();
  return row;
}

bool ListRowModel::ReplaceRows(ListRowStore& prepared) {
  beginResetModel();
  const bool swapped = m_store.SwapRows(prepared);
  m_shownRows = m_store.RowCount();
  endResetModel();
  return swapped;
}

void ListRowModel::ReplaceRowsAndColumns(ListRowStore& prepared, QStringList headings) {
  beginResetModel();
  m_store.SwapRowsAndColumns(prepared);
  m_headings = std::move(headings);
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
  if (changes.rowCount > m_shownRows) {
    beginInsertRows(QModelIndex(), m_shownRows, changes.rowCount - 1);
    m_shownRows = changes.rowCount;
    endInsertRows();
  }
  const int32_t last = std::min(changes.lastChangedRow, m_shownRows - 1);
  if (changes.firstChangedRow >= 0 && changes.firstChangedRow <= last && !m_headings.isEmpty()) {
    QList<int> roles{Qt::DisplayRole};
    if (changes.dataChanged) roles << Qt::ToolTipRole << Qt::AccessibleDescriptionRole << Qt::DecorationRole;
    emit dataChanged(index(changes.firstChangedRow, 0), index(last, static_cast<int>(m_headings.size()) - 1),
                     roles);
  }
}

}  // namespace kit
