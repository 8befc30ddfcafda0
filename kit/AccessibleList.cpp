/*
 * Gives screen readers a table for a ReportListView, with headings and cells they can read, find
 * on screen, select and toggle. InstallAccessibleList registers MakeList with Qt, which then makes
 * a List for such a view. The List makes a HeaderCell or Cell when a child is first asked for,
 * registers it with Qt and keeps its id under the child's number. That number counts the headings
 * too, so child, indexOfChild, Logical and Cell::Heading must agree on it. A change in the table's
 * shape moves the numbers, so the List then drops what it made. Cells reach back to the List
 * through their view for headings and for selecting whole rows or columns.
 */
#include "AccessibleList.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QTableView>
#include <QWindow>

#include "ReportListView.h"

namespace kit {

namespace {

// Moves a rect from the widget's own coordinates to the screen's. A null rect stays null; moved,
// it would seem to name a place.
QRect OnScreen(const QWidget* widget, QRect rect) {
  if (widget == nullptr || rect.isNull()) return {};
  return rect.translated(widget->mapToGlobal(QPoint(0, 0)));
}

// The handle belongs to the top-level widget, and is null while that has no native window yet.
QWindow* WindowOf(const QWidget* widget) {
  return widget != nullptr && widget->window() != nullptr ? widget->window()->windowHandle() : nullptr;
}

// A heading over a column or beside a row, or (section -1) the corner
// between them. The row headings are hidden but still numbered, as Qt
// numbers them.
class HeaderCell : public QAccessibleInterface {
 public:
  HeaderCell(QTableView* view, int section, Qt::Orientation orientation)
      : m_view(view), m_section(section), m_orientation(orientation) {}

  // The view pointer turns null when the view is destroyed, so this must be asked before the model
  // is used.
  bool isValid() const override { return m_view != nullptr && m_view->model() != nullptr; }
  // No QObject stands behind a heading; Qt knows it by the id that List::child gets when
  // registering it.
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return WindowOf(m_view); }
  QAccessible::Role role() const override {
    if (m_section < 0) return QAccessible::Pane;
    return m_orientation == Qt::Horizontal ? QAccessible::ColumnHeader : QAccessible::RowHeader;
  }
  QString text(QAccessible::Text t) const override {
    if (m_section < 0 || !isValid()) return {};
    const QAbstractItemModel* model = m_view->model();
    // The model's text for speech comes first; where it has none, the heading is spoken as it is
    // shown.
    if (t == QAccessible::Name) {
      const QString spoken = model->headerData(m_section, m_orientation, Qt::AccessibleTextRole).toString();
      return !spoken.isEmpty() ? spoken : model->headerData(m_section, m_orientation).toString();
    }
    if (t == QAccessible::Description)
      return model->headerData(m_section, m_orientation, Qt::AccessibleDescriptionRole).toString();
    return {};
  }
  void setText(QAccessible::Text, const QString&) override {}
  // A section has a place along its header and fills the header's other dimension. A column at
  // position 150, 80 wide, gives (150, 0, 80, header height) before it is moved to the screen. The
  // corner has no section, so its rect is empty.
  QRect rect() const override {
    const QHeaderView* header = Header();
    if (header == nullptr || m_section < 0) return {};
    const int position = header->sectionViewportPosition(m_section);
    const int size = header->sectionSize(m_section);
    return OnScreen(header, m_orientation == Qt::Horizontal ? QRect(position, 0, size, header->height())
                                                            : QRect(0, position, header->width(), size));
  }
  QAccessible::State state() const override {
    QAccessible::State state;
    if (const QHeaderView* header = Header()) {
      // Headings of a hidden header keep their numbers and are marked invisible here. The corner
      // is made as horizontal, so it follows the column header's state.
      state.invisible = !header->testAttribute(Qt::WA_WState_Visible);
      state.disabled = !header->isEnabled();
    }
    return state;
  }
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_view); }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }

  int Section() const { return m_section; }
  Qt::Orientation Orientation() const { return m_orientation; }

 private:
  QHeaderView* Header() const {
    if (m_view == nullptr) return nullptr;
    return m_orientation == Qt::Horizontal ? m_view->horizontalHeader() : m_view->verticalHeader();
  }

  QPointer<QTableView> m_view;
  int m_section;
  Qt::Orientation m_orientation;
};

// A cell. Its Toggle turns its check box where it has one; elsewhere it
// selects or unselects the row, as in Qt's own tables.
class Cell : public QAccessibleInterface,
             public QAccessibleTableCellInterface,
             public QAccessibleActionInterface {
 public:
  Cell(QTableView* view, const QModelIndex& index) : m_view(view), m_index(index) {}

  bool isValid() const override {
    // The persistent index turns invalid when its row or column is removed, so a cell still held
    // by a caller answers with empty text and rect instead of another cell's.
    return m_view != nullptr && m_view->model() != nullptr && m_index.isValid();
  }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return WindowOf(m_view); }
  QAccessible::Role role() const override { return QAccessible::Cell; }
  QString text(QAccessible::Text t) const override {
    if (!isValid()) return {};
    if (t == QAccessible::Name) {
      // As for headings: the text for speech, else the text shown.
      const QString spoken = m_index.data(Qt::AccessibleTextRole).toString();
      return !spoken.isEmpty() ? spoken : m_index.data(Qt::DisplayRole).toString();
    }
    if (t == QAccessible::Description) return m_index.data(Qt::AccessibleDescriptionRole).toString();
    return {};
  }
  // Cells are changed through their editors, which check what is typed.
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    if (!isValid()) return {};
    return OnScreen(m_view->viewport(), m_view->visualRect(m_index));
  }
  QAccessible::State state() const override {
    QAccessible::State state;
    if (!isValid()) return state;
    // A cell scrolled out of the view, or one whose rect is empty, does not meet the view's area
    // and is reported invisible.
    const QRect shown = OnScreen(m_view, m_view->rect());
    if (!shown.intersects(rect())) state.invisible = true;
    const QItemSelectionModel* selection = m_view->selectionModel();
    if (selection != nullptr && selection->isSelected(m_index)) state.selected = true;
    if (selection != nullptr && selection->currentIndex() == m_index) state.focused = true;
    const QVariant box = m_index.data(Qt::CheckStateRole);
    // A partly checked box is not reported as checked, and a cell without a check value converts
    // to 0, which is unchecked.
    if (box.toInt() == Qt::Checked) state.checked = true;
    const Qt::ItemFlags flags = m_index.flags();
    // The same two conditions as HasBox: the flag alone, without a value to show, makes no box.
    if ((flags & Qt::ItemIsUserCheckable) && box.isValid()) state.checkable = true;
    if (flags & Qt::ItemIsSelectable) {
      state.selectable = true;
      state.focusable = true;
      if (m_view->selectionMode() == QAbstractItemView::MultiSelection) state.multiSelectable = true;
      if (m_view->selectionMode() == QAbstractItemView::ExtendedSelection) state.extSelectable = true;
    }
    if (flags & Qt::ItemIsEditable) state.editable = true;
    return state;
  }
  QAccessibleInterface* parent() const override { return table(); }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  void* interface_cast(QAccessible::InterfaceType type) override {
    // The casts must stay: the result is a void pointer, and with several base classes each
    // interface lies at its own offset in the object. Returning plain this would make the caller
    // use the wrong one.
    if (type == QAccessible::TableCellInterface) return static_cast<QAccessibleTableCellInterface*>(this);
    if (type == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
    return nullptr;
  }

  int columnExtent() const override { return 1; }
  int rowExtent() const override { return 1; }
  QList<QAccessibleInterface*> columnHeaderCells() const override { return Heading(Qt::Horizontal); }
  QList<QAccessibleInterface*> rowHeaderCells() const override { return Heading(Qt::Vertical); }
  int columnIndex() const override { return m_index.column(); }
  int rowIndex() const override { return m_index.row(); }
  bool isSelected() const override {
    return isValid() && m_view->selectionModel() != nullptr && m_view->selectionModel()->isSelected(m_index);
  }
  QAccessibleInterface* table() const override { return QAccessible::queryAccessibleInterface(m_view); }

  QStringList actionNames() const override { return {toggleAction()}; }
  // Space is named just for cells with a box; where Toggle selects, no key is given.
  QStringList keyBindingsForAction(const QString& name) const override {
    if (name == toggleAction() && HasBox()) return {QStringLiteral("Space")};
    return {};
  }
  // A cell with a box changes the model and leaves the selection alone; a cell without one changes
  // the selection.
  void doAction(const QString& name) override {
    if (name != toggleAction() || !isValid()) return;
    if (HasBox()) {
      // Only what the user could click: not while the list is disabled.
      if (!m_view->isEnabled() || !(m_index.flags() & Qt::ItemIsEnabled)) return;
      // A partly checked box counts as not checked, so toggling it checks it.
      const bool checked = m_index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
      m_view->model()->setData(m_index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
      return;
    }
    ToggleSelection();
  }

  const QPersistentModelIndex& Index() const { return m_index; }

 private:
  // Decides between the two meanings of Toggle, and whether Space is offered for it.
  bool HasBox() const {
    return isValid() && (m_index.flags() & Qt::ItemIsUserCheckable) &&
           m_index.data(Qt::CheckStateRole).isValid();
  }

  QList<QAccessibleInterface*> Heading(Qt::Orientation orientation) const;

  // Whole rows and columns go through the List, whose Select and Unselect keep to the selection
  // mode. What remains is single cells, or a view for which no table interface was found.
  void ToggleSelection() {
    QItemSelectionModel* selection = m_view->selectionModel();
    if (selection == nullptr || m_view->selectionMode() == QAbstractItemView::NoSelection) return;
    QAccessibleInterface* list = table();
    QAccessibleTableInterface* rows = list != nullptr ? list->tableInterface() : nullptr;
    const bool selected = isSelected();
    if (m_view->selectionBehavior() == QAbstractItemView::SelectRows && rows != nullptr) {
      selected ? rows->unselectRow(m_index.row()) : rows->selectRow(m_index.row());
      return;
    }
    if (m_view->selectionBehavior() == QAbstractItemView::SelectColumns && rows != nullptr) {
      selected ? rows->unselectColumn(m_index.column()) : rows->selectColumn(m_index.column());
      return;
    }
    // The selection model does not know the view's mode and would add this cell to the one already
    // selected, so the old one is cleared first.
    if (!selected && m_view->selectionMode() == QAbstractItemView::SingleSelection) m_view->clearSelection();
    selection->select(m_index, selected ? QItemSelectionModel::Deselect : QItemSelectionModel::Select);
  }

  // Turns null by itself when the view is destroyed; the null tests in this class depend on that.
  QPointer<QTableView> m_view;
  // Persistent, so it follows its cell when rows are inserted or moved above it; a plain index
  // would go stale.
  QPersistentModelIndex m_index;
};

// The table, and the keeper of its children: it makes them on demand and deletes them through
// Forget. It reads the model and the selection from the view at each call, so a model set later
// needs no notice here.
class List : public QAccessibleWidget, public QAccessibleTableInterface {
 public:
  explicit List(QTableView* view) : QAccessibleWidget(view, QAccessible::Table) {}
  // The children are registered with Qt on their own, so they would outlive the table if not
  // deleted here.
  ~List() override { Forget(); }

  QString text(QAccessible::Text t) const override {
    return t == QAccessible::Description ? View()->accessibleDescription() : View()->accessibleName();
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
    // The interfaces an ordinary widget offers still come from the base class.
    return QAccessibleWidget::interface_cast(type);
  }

  // Children: a row of headings above the rows, a column of row headings
  // left of the columns, the corner where the two meet.
  int childCount() const override {
    if (Model() == nullptr) return 0;
    // 10 rows of 3 columns make (10 + 1) * (3 + 1) = 44 children.
    return (Model()->rowCount(Root()) + kHeadingRow) * (Model()->columnCount(Root()) + kHeadingColumn);
  }
  QAccessibleInterface* child(int logical) const override {
    if (Model() == nullptr || logical < 0 || logical >= childCount()) return nullptr;
    // A child made before is looked up by its id, so a number keeps giving the same object until
    // Forget.
    if (const auto known = m_children.constFind(logical); known != m_children.constEnd())
      return QAccessible::accessibleInterface(known.value());
    const int columns = Model()->columnCount(Root()) + kHeadingColumn;
    // Undoes Logical. With 3 columns a line has 4 children, so 9 gives row 9 / 4 - 1 = 1 and
    // column 9 % 4 - 1 = 0. Child 0 gives -1 and -1, the corner; 1 to 3 are the column headings
    // and 4 is the heading of row 0.
    const int row = logical / columns - kHeadingRow;
    const int column = logical % columns - kHeadingColumn;
    QAccessibleInterface* made = nullptr;
    if (row < 0 && column < 0) {
      made = new HeaderCell(View(), -1, Qt::Horizontal);
    } else if (row < 0) {
      made = new HeaderCell(View(), column, Qt::Horizontal);
    } else if (column < 0) {
      made = new HeaderCell(View(), row, Qt::Vertical);
    } else {
      const QModelIndex index = Model()->index(row, column, Root());
      // Leaves before anything is made, so no dead cell is stored under this number.
      if (!index.isValid()) return nullptr;
      made = new Cell(View(), index);
    }
    // Registering hands the object to Qt, which from then on knows it by this id; Forget must
    // delete it through the id.
    m_children.insert(logical, QAccessible::registerAccessibleInterface(made));
    return made;
  }
  // The reverse of child, worked out from where the cell is now. A cell whose row is gone, or an
  // interface of another class, gives -1.
  int indexOfChild(const QAccessibleInterface* child) const override {
    if (Model() == nullptr || child == nullptr) return -1;
    if (const auto* cell = dynamic_cast<const Cell*>(child)) {
      const QModelIndex index = cell->Index();
      return index.isValid() ? Logical(index.row(), index.column()) : -1;
    }
    if (const auto* heading = dynamic_cast<const HeaderCell*>(child)) {
      if (heading->Section() < 0) return 0;
      return heading->Orientation() == Qt::Horizontal ? Logical(-1, heading->Section())
                                                      : Logical(heading->Section(), -1);
    }
    return -1;
  }
  // Finds cells, not headings: the screen point is taken into the viewport, where the view looks
  // up its index. Where it finds none the answer is null.
  QAccessibleInterface* childAt(int x, int y) const override {
    const QPoint inside = View()->viewport()->mapFromGlobal(QPoint(x, y));
    const QModelIndex index = View()->indexAt(inside);
    return index.isValid() ? child(Logical(index.row(), index.column())) : nullptr;
  }
  QAccessibleInterface* focusChild() const override {
    const QModelIndex current = View()->currentIndex();
    // The current cell has the focus only while the view or its viewport has it; otherwise the
    // base class answers.
    if (current.isValid() && (View()->hasFocus() || View()->viewport()->hasFocus()))
      return child(Logical(current.row(), current.column()));
    return QAccessibleWidget::focusChild();
  }

  QAccessibleInterface* caption() const override { return nullptr; }
  QAccessibleInterface* summary() const override { return nullptr; }
  QString columnDescription(int column) const override {
    return Model() != nullptr ? Model()->headerData(column, Qt::Horizontal).toString() : QString();
  }
  QString rowDescription(int row) const override {
    return Model() != nullptr ? Model()->headerData(row, Qt::Vertical).toString() : QString();
  }
  int columnCount() const override { return Model() != nullptr ? Model()->columnCount(Root()) : 0; }
  int rowCount() const override { return Model() != nullptr ? Model()->rowCount(Root()) : 0; }
  QAccessibleInterface* cellAt(int row, int column) const override {
    // The index is checked before Logical, which does not check its range: with 3 columns, row 0
    // and column 3 would give 8, the heading of row 1.
    if (Model() == nullptr || !Model()->index(row, column, Root()).isValid()) return nullptr;
    return child(Logical(row, column));
  }

  int selectedCellCount() const override {
    return Selection() ? int(Selection()->selectedIndexes().size()) : 0;
  }
  // Counts columns selected over their whole length, so a few selected cells in a column do not
  // count. Rows below are counted the same way.
  int selectedColumnCount() const override {
    return Selection() ? int(Selection()->selectedColumns().size()) : 0;
  }
  int selectedRowCount() const override { return Selection() ? int(Selection()->selectedRows().size()) : 0; }
  QList<QAccessibleInterface*> selectedCells() const override {
    QList<QAccessibleInterface*> cells;
    if (Selection() == nullptr) return cells;
    // Asks child for each selected cell, so those not yet made are made and registered here; a
    // large selection makes as many objects.
    for (const QModelIndex& index : Selection()->selectedIndexes())
      cells.append(child(Logical(index.row(), index.column())));
    return cells;
  }
  QList<int> selectedColumns() const override {
    QList<int> columns;
    if (Selection() == nullptr) return columns;
    for (const QModelIndex& index : Selection()->selectedColumns()) columns.append(index.column());
    return columns;
  }
  QList<int> selectedRows() const override {
    QList<int> rows;
    if (Selection() == nullptr) return rows;
    for (const QModelIndex& index : Selection()->selectedRows()) rows.append(index.row());
    return rows;
  }
  bool isColumnSelected(int column) const override {
    return Selection() != nullptr && Selection()->isColumnSelected(column, Root());
  }
  bool isRowSelected(int row) const override {
    return Selection() != nullptr && Selection()->isRowSelected(row, Root());
  }

  // The orientation is that of the line's heading: Vertical stands for a row, Horizontal for a
  // column.
  bool selectRow(int row) override { return Select(row, Qt::Vertical); }
  bool selectColumn(int column) override { return Select(column, Qt::Horizontal); }
  bool unselectRow(int row) override { return Unselect(row, Qt::Vertical); }
  bool unselectColumn(int column) override { return Unselect(column, Qt::Horizontal); }

  // Cells are made again when asked after the rows or columns changed.
  void modelChange(QAccessibleTableModelChangeEvent* event) override {
    // A change of data leaves the numbers as they were, and the cells read the new values from the
    // model. Other changes can shift them: cell (1, 0) is child 9 with 3 columns but 11 with 4, so
    // the stored ids would name the wrong cells.
    if (event->modelChangeType() != QAccessibleTableModelChangeEvent::DataChanged) Forget();
  }

 private:
  // Qt counts the headings whether they are shown or not; the focus and
  // selection events the view sends count so.
  static constexpr int kHeadingRow = 1;
  // Cell::Heading counts with plain ones instead of these two constants; if either changes, it
  // must change too.
  static constexpr int kHeadingColumn = 1;

  // The constructor takes nothing but a QTableView, so the cast holds.
  QTableView* View() const { return static_cast<QTableView*>(widget()); }
  QAbstractItemModel* Model() const { return View()->model(); }
  QItemSelectionModel* Selection() const { return View()->selectionModel(); }
  QModelIndex Root() const { return View()->rootIndex(); }
  // Row -1 means the column headings and column -1 the row headings. With 3 columns, cell (1, 0)
  // is 2 * 4 + 0 + 1 = 9, the heading of column 2 is 3, and (-1, -1) is 0.
  int Logical(int row, int column) const {
    return (row + kHeadingRow) * (columnCount() + kHeadingColumn) + column + kHeadingColumn;
  }
  // Deletes the objects as well as their registration, so a pointer got from child must not be
  // kept across a change of the table's shape.
  void Forget() {
    for (const QAccessible::Id id : std::as_const(m_children)) QAccessible::deleteAccessibleInterface(id);
    m_children.clear();
  }

  // As a click would select a row (or column) in each selection mode.
  bool Select(int line, Qt::Orientation orientation) {
    const bool rows = orientation == Qt::Vertical;
    if (Model() == nullptr || Selection() == nullptr) return false;
    // The first cell stands for the line; the Rows or Columns flag at the end widens it to the
    // whole line. An empty table has no such cell, and the call fails.
    const QModelIndex index = rows ? Model()->index(line, 0, Root()) : Model()->index(0, line, Root());
    // A view that selects whole columns cannot select a row, nor the other way round.
    const auto across = rows ? QAbstractItemView::SelectColumns : QAbstractItemView::SelectRows;
    if (!index.isValid() || View()->selectionBehavior() == across) return false;
    const auto isSelected = [&](int other) {
      return rows ? Selection()->isRowSelected(other, Root()) : Selection()->isColumnSelected(other, Root());
    };
    switch (View()->selectionMode()) {
      case QAbstractItemView::NoSelection:
        return false;
      case QAbstractItemView::SingleSelection:
        // Where single cells are selected, a line of several cells would break the rule of one; a
        // line of just one cell may pass.
        if (View()->selectionBehavior() == QAbstractItemView::SelectItems &&
            (rows ? columnCount() : rowCount()) > 1)
          return false;
        View()->clearSelection();
        break;
      case QAbstractItemView::ContiguousSelection:
        if ((line == 0 || !isSelected(line - 1)) && !isSelected(line + 1)) View()->clearSelection();
        break;
      // The modes that allow several separate lines add this one to what is selected.
      default:
        break;
    }
    Selection()->select(index, QItemSelectionModel::Select |
                                   (rows ? QItemSelectionModel::Rows : QItemSelectionModel::Columns));
    return true;
  }

  // True means the deselection was passed on, not that the line had been selected. The mode
  // decides whether it may go, and in a contiguous selection how much goes with it.
  bool Unselect(int line, Qt::Orientation orientation) {
    const bool rows = orientation == Qt::Vertical;
    if (Model() == nullptr || Selection() == nullptr) return false;
    const QModelIndex index = rows ? Model()->index(line, 0, Root()) : Model()->index(0, line, Root());
    if (!index.isValid()) return false;
    QItemSelection lines(index, index);
    const int selected = rows ? selectedRowCount() : selectedColumnCount();
    switch (View()->selectionMode()) {
      case QAbstractItemView::SingleSelection:
        // One line selected stays so: a click never leaves none.
        if (selected == 1) return false;
        break;
      case QAbstractItemView::ContiguousSelection: {
        // As in single selection, the last selected line stays.
        if (selected == 1) return false;
        const auto isSelected = [&](int other) {
          return rows ? Selection()->isRowSelected(other, Root())
                      : Selection()->isColumnSelected(other, Root());
        };
        // A line inside the run cuts off what follows it.
        if ((line == 0 || isSelected(line - 1)) && isSelected(line + 1)) {
          // With rows 2 to 6 selected, unselecting 4 takes away everything from 4 to the last row
          // and leaves 2 and 3, still one run. Unselecting 2 or 6, at an end of the run, removes
          // that row alone.
          lines = QItemSelection(index, rows ? Model()->index(rowCount() - 1, 0, Root())
                                             : Model()->index(0, columnCount() - 1, Root()));
        }
        break;
      }
      default:
        break;
    }
    Selection()->select(lines, QItemSelectionModel::Deselect |
                                   (rows ? QItemSelectionModel::Rows : QItemSelectionModel::Columns));
    return true;
  }

  // From a child's number to its id with Qt. Mutable because child is const and fills it; the
  // entries hold only while the table keeps its shape.
  mutable QHash<int, QAccessible::Id> m_children;
};

// Works out the heading's number as Logical does. With 3 columns a line has 4 children, so the
// cell in row 2, column 1 has column heading 2 and row heading (2 + 1) * 4 = 12.
QList<QAccessibleInterface*> Cell::Heading(Qt::Orientation orientation) const {
  QAccessibleInterface* list = table();
  if (list == nullptr || list->tableInterface() == nullptr || !isValid()) return {};
  const int columns = m_view->model()->columnCount(m_view->rootIndex()) + 1;
  const int logical = orientation == Qt::Horizontal ? m_index.column() + 1 : (m_index.row() + 1) * columns;
  QAccessibleInterface* heading = list->child(logical);
  if (heading == nullptr) return {};
  return {heading};
}

// Qt asks its factories by class name. Null for other classes, or for an object that is not such a
// view, leaves the choice to Qt's other factories.
QAccessibleInterface* MakeList(const QString& className, QObject* object) {
  if (className != QLatin1String(ReportListView::staticMetaObject.className())) return nullptr;
  auto* view = qobject_cast<ReportListView*>(object);
  return view != nullptr ? new List(view) : nullptr;
}

}  // namespace

// The static is initialized once, so the factory is installed by the first call and later calls do
// nothing.
void InstallAccessibleList() {
  static const bool installed = [] {
    QAccessible::installFactory(MakeList);
    return true;
  }();
  (void)installed;
}

}  // namespace kit
