// The widget of a report-view list control: rows of text cells under column
// headings, selected and focused a whole row at a time. It keeps no layout
// per row (all rows are one height), so a model of a million rows is shown
// as quickly as one of ten. The height is the first row's, as a list with
// uniform rows takes it, asked again at each full layout and when the font
// or style changes. Icons in cells are as tall as the text beside them, so a
// row with one is no taller than a row without. The keys move as in a list,
// not a grid: Home and End go to the first and last row, Left and Right
// scroll sideways, Tab leaves the list. The accessible cells it hands out
// (AccessibleList.h) follow the rows whether or not a screen reader is
// listening; a cell's check box turns with its Toggle action. Over a model
// with check boxes (ListRowModel::SetCheckBoxes), Space sets every selected
// row's box to the opposite of the current row's, so Ctrl+A then Space
// checks or clears them all; a click on a box toggles that row alone.
// A column the model edits as text (CellEditRoles.h) is edited with F2, whichever cell of
// the row is current, or a double-click on its cell; a drop-down cell opens
// its list with F4 or Alt+Down, or a double-click, and the arrows choose.
// Enter takes what was typed or chosen, Escape keeps the old: neither
// reaches the dialog's buttons while an editor is open. UI thread.
#pragma once

#include <QTableView>
#include <vector>

namespace kit {

class ReportListView : public QTableView {
  Q_OBJECT

 public:
  explicit ReportListView(QWidget* parent = nullptr);

  void setModel(QAbstractItemModel* model) override;
  void doItemsLayout() override;
  using QTableView::edit;

 protected:
  QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
  bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

 private:
  void FitRowHeight();
  int TextRowHeight() const;
  void ExpectTextRows();
  void FitIconsToText();
  void ForgetAccessibleCells();
  bool ToggleSelectedChecks();
  QRect RowRect(int row) const;
  // The column whose cells are edited so; -1 when none.
  int ColumnEditedAs(int kind) const;

  std::vector<QMetaObject::Connection> m_heardChanges;
};

}  // namespace kit
