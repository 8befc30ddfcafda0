/*
 * Holds the rows, columns and check marks of a report list and shows them through a model in
 * whatever kit::ReportListView is attached. Cell texts, row data and checks are in m_store, while
 * widths, headings and column order are kept here, so that all can be set before a view exists;
 * OnAttach then applies them. Writes to the store request a flush from m_model, which brings them
 * to the view in a batch, and reads go to the store and see them at once. Steps that need the view
 * up to date, such as opening an editor, flush first.
 */
#include "CListCtrl.h"

#include <QHeaderView>
#include <algorithm>

#include "CellEditRoles.h"
#include "KitConstants.h"
#include "ListRowModel.h"
#include "ReportListView.h"

CListCtrl::CListCtrl() : m_model(std::make_unique<kit::ListRowModel>(m_store)) {}

// The view may outlive this wrapper (it belongs to the window); it must not
// keep painting from a model that is gone.
CListCtrl::~CListCtrl() {
  OnDetach();
}

int CListCtrl::InsertColumn(int column, const QString& heading, int width) {
  // A place past the end means the end: 9 in a list of three columns becomes 3, which is also what
  // the caller gets back.
  column = std::clamp(column, 0, static_cast<int>(m_widths.size()));
  m_model->InsertColumn(column, heading);
  m_widths.insert(m_widths.begin() + column, width);
  m_headings.insert(m_headings.begin() + column, heading);
  // The old order names one column too few to be valid now, so the columns return to their natural
  // order.
  m_order.clear();
  ApplyColumnWidths();
  ApplyColumnOrder();
  return column;
}

bool CListCtrl::DeleteColumn(int column) {
  if (!m_model->RemoveColumn(column)) return false;
  m_widths.erase(m_widths.begin() + column);
  m_headings.erase(m_headings.begin() + column);
  // Columns behind the deleted one move down by one. Deleting column 1 from the order 2, 0, 1
  // drops the 1 and turns 2 into 1, leaving 1, 0.
  std::vector<int> order;
  for (int shown : m_order) {
    if (shown != column) order.push_back(shown > column ? shown - 1 : shown);
  }
  m_order = std::move(order);
  ApplyColumnWidths();
  ApplyColumnOrder();
  return true;
}

void CListCtrl::SetLabelEdit(LabelEdit edit) {
  m_model->SetLabelEdit(kit::ListRowModel::LabelEdit{edit.column, std::move(edit.begin), std::move(edit.end),
                                                     std::move(edit.description)});
  ApplyEditTriggers();
}

// A list takes edits once it has cells to edit (LVS_EDITLABELS set), and then
// no key but F2 (and F4 for a drop-down) starts one: typed letters still go
// to the row they name.
void CListCtrl::ApplyEditTriggers() {
  auto* view = qobject_cast<kit::ReportListView*>(Widget());
  // Without a view nothing is lost, because OnAttach calls this again.
  if (view == nullptr) return;
  const bool edits = m_model->LabelColumn() >= 0 || m_model->HasDropDown();
  view->setEditTriggers(edits ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                              : QAbstractItemView::NoEditTriggers);
}

bool CListCtrl::EditLabel(int32_t row) {
  return OpenEditor(row, m_model->LabelColumn());
}

void CListCtrl::SetDropDown(DropDown dropDown) {
  kit::ListRowModel::DropDown modelDropDown;
  modelDropDown.column = dropDown.column;
  // An empty function must stay empty: wrapped in the lambda it would look set, and calling it
  // would throw.
  if (dropDown.choices) {
    modelDropDown.choices = [choices = std::move(dropDown.choices)](int32_t row) {
      CellChoices cell = choices(row);
      return kit::ListRowModel::Choices{std::move(cell.items), cell.current};
    };
  }
  modelDropDown.chosen = std::move(dropDown.chosen);
  modelDropDown.description = std::move(dropDown.description);
  m_model->SetDropDown(std::move(modelDropDown));
  ApplyEditTriggers();
}

void CListCtrl::SetDropDownColumn(int column) {
  m_model->SetDropDownColumn(column);
}

bool CListCtrl::ShowDropDown(int32_t row) {
  return OpenEditor(row, m_model->DropDownColumn());
}

bool CListCtrl::OpenEditor(int32_t row, int column) {
  auto* view = qobject_cast<kit::ReportListView*>(Widget());
  if (view == nullptr || column < 0) return false;
  // Rows still waiting in the store have no valid index until they are flushed. The column is
  // negative when the list has none to edit, which is refused above.
  m_model->Flush();
  const QModelIndex cell = m_model->index(row, column);
  if (!cell.isValid() || !(cell.flags() & Qt::ItemIsEditable) || !cell.data(kit::kCellMayEditRole).toBool())
    return false;
  view->setFocus();
  view->setCurrentIndex(cell);
  view->edit(cell);
  // edit() returns nothing, so the editor's presence in the cell tells whether it opened.
  return view->indexWidget(cell) != nullptr;
}

// The header knows the width the user may have dragged the column to; the recorded one serves only
// while no view is attached.
int CListCtrl::GetColumnWidth(int column) const {
  if (auto* view = qobject_cast<kit::ReportListView*>(Widget()))
    return view->horizontalHeader()->sectionSize(column);
  return column >= 0 && column < static_cast<int>(m_widths.size()) ? m_widths[column] : 0;
}

bool CListCtrl::DeleteAllItems() {
  m_model->ClearRows();
  return true;
}

bool CListCtrl::ReplaceAllItems(kit::ListRowStore& prepared) {
  return m_model->ReplaceRows(prepared);
}

bool CListCtrl::ReplaceAllItems(kit::ListRowStore& prepared, const std::vector<Column>& columns) {
  // The rows must have been prepared for exactly these columns; otherwise nothing is changed.
  if (static_cast<int>(columns.size()) != prepared.ColumnCount()) return false;
  bool same = columns.size() == m_headings.size();
  for (size_t column = 0; same && column < columns.size(); ++column)
    same = columns[column].heading == m_headings[column];
  // With equal headings only the rows are replaced, and the columns keep their order and widths;
  // the widths passed in are ignored.
  if (same) return ReplaceAllItems(prepared);

  std::vector<int> widths;
  QStringList headings;
  for (size_t column = 0; column < columns.size(); ++column) {
    // A heading keeps its width only at the same index. Going from Name, Size to Name, Date, Size
    // keeps the width of Name, while Date and Size take the widths passed in. The current widths
    // are read here, before the model changes the header's sections.
    const bool kept = column < m_headings.size() && columns[column].heading == m_headings[column];
    widths.push_back(kept ? GetColumnWidth(static_cast<int>(column)) : columns[column].width);
    headings << columns[column].heading;
  }
  // The header drops and adds sections at the end of its own order.
  m_order.clear();
  ApplyColumnOrder();
  m_model->ReplaceRowsAndColumns(prepared, headings);
  m_widths = std::move(widths);
  m_headings.assign(headings.begin(), headings.end());
  ApplyColumnWidths();
  return true;
}

// The order must name each column exactly once, so sorted it has to read 0, 1, 2 and so on. 2, 0,
// 1 passes for three columns; 0, 0, 2 fails at the second place, and 0, 1 fails by its length. A
// refused order leaves the current one in force.
bool CListCtrl::SetColumnOrderArray(const std::vector<int>& order) {
  std::vector<int> sorted = order;
  std::sort(sorted.begin(), sorted.end());
  for (size_t place = 0; place < sorted.size(); ++place)
    if (sorted[place] != static_cast<int>(place)) return false;
  if (sorted.size() != m_widths.size()) return false;
  m_order = order;
  ApplyColumnOrder();
  return true;
}

int32_t CListCtrl::InsertItem(int32_t row, const std::string& text) {
  if (row < 0) return -1;
  // The model's count covers the rows already shown. With five shown and eight stored, an
  // insertion at 2 must reach the view at once, since it shifts visible rows, while one at 6 can
  // wait for the batch.
  if (row < m_model->rowCount()) return m_model->InsertRowNow(row, text);
  // Rows the view has not been shown yet are added in the store alone and
  // reach the view in one batch.
  row = m_store.InsertRow(row, text);
  m_model->RequestFlush();
  return row;
}

bool CListCtrl::SetItemText(int32_t row, int column, const std::string& text) {
  if (!m_store.SetCell(row, column, text)) return false;
  m_model->RequestFlush();
  return true;
}

// Reads the store, so a text just set is returned even before the view has been told of it.
std::string CListCtrl::GetItemText(int32_t row, int column) const {
  return m_store.Cell(row, column);
}

int32_t CListCtrl::GetItemCount() const {
  return m_store.RowCount();
}

bool CListCtrl::SetItemData(int32_t row, uint32_t data) {
  if (!m_store.SetRowData(row, data)) return false;
  m_model->RequestFlush();
  return true;
}

uint32_t CListCtrl::GetItemData(int32_t row) const {
  return m_store.RowData(row);
}

void CListCtrl::SetRowDescriber(std::function<QString(uint32_t data)> describe) {
  // Clearing passes on an empty function, since a wrapper around nothing would count as a
  // describer and throw when called.
  if (!describe) {
    m_model->SetRowDescriber({});
    return;
  }
  m_model->SetRowDescriber(
      [describe = std::move(describe)](int32_t, uint32_t data) { return describe(data); });
}

void CListCtrl::SetRowDescriberByRow(std::function<QString(int32_t row, uint32_t data)> describe) {
  m_model->SetRowDescriber(std::move(describe));
}

void CListCtrl::SetRowDecorator(int column, std::function<QIcon(uint32_t data)> decorate) {
  if (!decorate) {
    m_model->SetRowDecorator(column, {});
    return;
  }
  m_model->SetRowDecorator(
      column, [decorate = std::move(decorate)](int32_t, uint32_t data) { return decorate(data); });
}

void CListCtrl::SetRowDecoratorByRow(int column, std::function<QIcon(int32_t row, uint32_t data)> decorate) {
  m_model->SetRowDecorator(column, std::move(decorate));
}

void CListCtrl::RefreshRowData() {
  // Waiting rows go to the view first, so that the notice that follows covers them too.
  m_model->Flush();
  m_model->RowDataMeaningChanged();
}

std::vector<std::pair<int32_t, uint32_t>> CListCtrl::RowsWithData() const {
  return m_store.RowsWithData();
}

// The new style replaces the old one whole; to add a bit, combine it with the value in force,
// which is what this returns.
uint32_t CListCtrl::SetExtendedStyle(uint32_t style) {
  const uint32_t before = m_extendedStyle;
  m_extendedStyle = style;
  m_model->SetCheckBoxes((style & LVS_EX_CHECKBOXES) != 0);
  return before;
}

bool CListCtrl::SetCheck(int32_t row, bool check) {
  if (!(m_extendedStyle & LVS_EX_CHECKBOXES)) return false;
  // Row -1 stands for all rows: with four of them the range is 0 to 3. An empty list succeeds
  // early, because its range would run from 0 to -1.
  if (row == -1) {
    if (m_store.RowCount() == 0) return true;
    m_model->SetChecked(0, m_store.RowCount() - 1, check);
    return true;
  }
  if (row < 0 || row >= m_store.RowCount()) return false;
  m_model->SetChecked(row, row, check);
  return true;
}

bool CListCtrl::SetCheck(const std::vector<int32_t>& rows, bool check) {
  if (!(m_extendedStyle & LVS_EX_CHECKBOXES)) return false;
  m_model->SetChecked(rows, check);
  return true;
}

// Without the check box style every row reads as unchecked, whatever the store holds.
bool CListCtrl::GetCheck(int32_t row) const {
  return (m_extendedStyle & LVS_EX_CHECKBOXES) && m_store.IsChecked(row);
}

int32_t CListCtrl::GetCheckedCount() const {
  return m_extendedStyle & LVS_EX_CHECKBOXES ? m_store.CheckedCount() : 0;
}

void CListCtrl::SetCheckListener(std::function<void()> listener) {
  m_model->SetCheckListener(std::move(listener));
}

void CListCtrl::OnAttach() {
  auto* view = qobject_cast<kit::ReportListView*>(Widget());
  if (view == nullptr) return;
  // The model comes first: the header has no sections to size or order until it knows the columns.
  view->setModel(m_model.get());
  ApplyEditTriggers();
  ApplyColumnWidths();
  ApplyColumnOrder();
}

void CListCtrl::OnDetach() {
  if (auto* view = qobject_cast<kit::ReportListView*>(Widget())) view->setModel(nullptr);
}

void CListCtrl::ApplyColumnWidths() {
  auto* view = qobject_cast<kit::ReportListView*>(Widget());
  if (view == nullptr) return;
  for (size_t column = 0; column < m_widths.size(); ++column) {
    view->horizontalHeader()->resizeSection(static_cast<int>(column), m_widths[column]);
  }
}

// Fills the places from left to right. A section is only ever fetched from further right, so
// places already settled stay put. For the order 2, 0, 1, column 2 moves to the front and the
// other two are then in place. An empty m_order asks for the natural order, which undoes any
// earlier one.
void CListCtrl::ApplyColumnOrder() {
  auto* view = qobject_cast<kit::ReportListView*>(Widget());
  if (view == nullptr) return;
  QHeaderView* header = view->horizontalHeader();
  const int count = header->count();
  for (int place = 0; place < count; ++place) {
    const int column = place < static_cast<int>(m_order.size()) ? m_order[place] : place;
    if (column < count && header->visualIndex(column) != place)
      header->moveSection(header->visualIndex(column), place);
  }
}
