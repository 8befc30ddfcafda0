#include "ReportListView.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <algorithm>
#include <utility>
#include <vector>

#include "AccessibleList.h"
#include "ListRowModel.h"

#include "CellEditRoles.h"

namespace kit {

namespace {

// What the style leaves under any icon in a cell, to keep the icons of
// neighbouring rows apart.
constexpr int kIconGap = 2;

CellEdit EditKindOf(const QAbstractItemModel* model, int column) {
  if (model == nullptr || column < 0) return CellEdit::kNone;
  return static_cast<CellEdit>(model->headerData(column, Qt::Horizontal, kCellEditRole).toInt());
}

bool IsDropDownKey(const QEvent* event) {
  if (event == nullptr || event->type() != QEvent::KeyPress) return false;
  const auto* key = static_cast<const QKeyEvent*>(event);
  return (key->key() == Qt::Key_F4 && key->modifiers() == Qt::NoModifier) ||
         (key->key() == Qt::Key_Down && (key->modifiers() & ~Qt::KeypadModifier) == Qt::AltModifier);
}

// Focus belongs to the row, which the view frames as a whole; a cell of its
// own would frame only the cell the arrow keys last reached. Cells the model
// lets be changed get a line editor or a drop-down list, named after their
// column for screen readers.
class RowFocusDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override {
    const QAbstractItemModel* model = index.model();
    QWidget* editor = nullptr;
    if (EditKindOf(model, index.column()) == CellEdit::kDropDown) {
      auto* box = new QComboBox(parent);
      box->addItems(index.data(kCellChoicesRole).toStringList());
      // An item taken from the list, by Enter or a click, is the choice.
      connect(box, &QComboBox::activated, this, [this, box] {
        emit const_cast<RowFocusDelegate*>(this)->commitData(box);
        emit const_cast<RowFocusDelegate*>(this)->closeEditor(box, QAbstractItemDelegate::NoHint);
      });
      editor = box;
    } else {
      editor = QStyledItemDelegate::createEditor(parent, option, index);
    }
    if (editor != nullptr && model != nullptr) {
      editor->setAccessibleName(model->headerData(index.column(), Qt::Horizontal).toString());
      editor->setAccessibleDescription(
          model->headerData(index.column(), Qt::Horizontal, kCellEditDescriptionRole).toString());
    }
    return editor;
  }

  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
      const QSignalBlocker quiet(box);
      box->setCurrentIndex(index.data(kCellChoiceRole).toInt());
      return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
    if (auto* line = qobject_cast<QLineEdit*>(editor)) line->selectAll();
  }

  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
      model->setData(index, box->currentIndex(), Qt::EditRole);
      return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
  }

 protected:
  // Enter and Escape end the edit here, so that the dialog never presses its
  // default button or closes for them; Tab ends it too and stays in the list.
  bool eventFilter(QObject* object, QEvent* event) override {
    auto* editor = qobject_cast<QWidget*>(object);
    if (editor == nullptr || event->type() != QEvent::KeyPress)
      return QStyledItemDelegate::eventFilter(object, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
      case Qt::Key_Tab:
      case Qt::Key_Backtab:
        emit commitData(editor);
        emit closeEditor(editor, QAbstractItemDelegate::NoHint);
        return true;
      case Qt::Key_Escape:
        emit closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
        return true;
      default:
        return QStyledItemDelegate::eventFilter(object, event);
    }
  }

 public:
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem cell(option);
    cell.state &= ~QStyle::State_HasFocus;
    QStyledItemDelegate::paint(painter, cell, index);
  }

  // The style makes a cell with an icon taller than its text by the gap,
  // which an icon fitted to the text (FitIconsToText) already leaves.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QSize size = QStyledItemDelegate::sizeHint(option, index);
    QStyleOptionViewItem cell(option);
    initStyleOption(&cell, index);
    if (!(cell.features & QStyleOptionViewItem::HasDecoration)) return size;
    cell.features &= ~QStyleOptionViewItem::HasDecoration;
    const QWidget* view = option.widget;
    const QStyle* style = view != nullptr ? view->style() : QApplication::style();
    const int textHeight = style->sizeFromContents(QStyle::CT_ItemViewItem, &cell, QSize(), view).height();
    return cell.decorationSize.height() + kIconGap <= textHeight ? QSize(size.width(), textHeight) : size;
  }
};

}  // namespace

ReportListView::ReportListView(QWidget* parent) : QTableView(parent) {
  InstallAccessibleList();
  setItemDelegate(new RowFocusDelegate(this));
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setShowGrid(false);
  setTabKeyNavigation(false);
  setCornerButtonEnabled(false);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  verticalHeader()->hide();
  verticalHeader()->setMinimumSectionSize(1);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  horizontalHeader()->setHighlightSections(false);
  FitIconsToText();
  ExpectTextRows();
}

void ReportListView::setModel(QAbstractItemModel* rows) {
  if (rows == model()) return;
  for (const QMetaObject::Connection& heard : m_heardChanges) disconnect(heard);
  m_heardChanges.clear();
  QTableView::setModel(rows);
  if (rows == nullptr) return;
  const auto hear = [&](auto change) {
    m_heardChanges.push_back(connect(rows, change, this, &ReportListView::ForgetAccessibleCells));
  };
  hear(&QAbstractItemModel::modelReset);
  hear(&QAbstractItemModel::layoutChanged);
  hear(&QAbstractItemModel::rowsInserted);
  hear(&QAbstractItemModel::rowsRemoved);
  hear(&QAbstractItemModel::columnsInserted);
  hear(&QAbstractItemModel::columnsRemoved);
}

// With a screen reader listening, the view itself tells the list's
// accessible table of every change. Without one it tells nobody, and a cell
// handed out before would keep pointing at a row that is gone; asking again
// after a change must give the row now there.
void ReportListView::ForgetAccessibleCells() {
  if (QAccessible::isActive()) return;
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(this);
  if (list == nullptr || list->tableInterface() == nullptr) return;
  QAccessibleTableModelChangeEvent reset(this, QAccessibleTableModelChangeEvent::ModelReset);
  list->tableInterface()->modelChange(&reset);
}

void ReportListView::doItemsLayout() {
  FitRowHeight();
  QTableView::doItemsLayout();
}

// A list's rows are as tall as its first one. Changing the height walks
// every row's section and tells the view of each; the view is told once,
// by the layout this runs in.
void ReportListView::FitRowHeight() {
  QAbstractItemModel* rows = model();
  if (rows == nullptr || rows->rowCount() == 0) return;
  int height = 0;
  for (int column = 0; column < rows->columnCount(); ++column) {
    height = std::max(height, sizeHintForIndex(rows->index(0, column)).height());
  }
  if (height > 0 && height != verticalHeader()->defaultSectionSize()) {
    const QSignalBlocker quiet(verticalHeader());
    verticalHeader()->setDefaultSectionSize(height);
  }
}

int ReportListView::TextRowHeight() const {
  QStyleOptionViewItem text;
  initViewItemOption(&text);
  text.features |= QStyleOptionViewItem::HasDisplay;
  text.text = QStringLiteral("0");
  return style()->sizeFromContents(QStyle::CT_ItemViewItem, &text, QSize(), this).height();
}

// The height a row of text takes, set while the list is empty so that a
// first fill of many rows usually finds its height already there.
void ReportListView::ExpectTextRows() {
  const int height = TextRowHeight();
  if (height > 0) verticalHeader()->setDefaultSectionSize(height);
}

// As tall as a row of text less the gap the style keeps between icons in
// neighbouring rows: the style's small icons are taller than a line of a
// 9-point font.
void ReportListView::FitIconsToText() {
  const int side = TextRowHeight() - kIconGap;
  if (side > 0) setIconSize(QSize(side, side));
}

void ReportListView::changeEvent(QEvent* event) {
  QTableView::changeEvent(event);
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
    FitIconsToText();
    if (model() == nullptr || model()->rowCount() == 0) ExpectTextRows();
    scheduleDelayedItemsLayout();
  }
}

QModelIndex ReportListView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) {
  if (model() == nullptr) return {};
  switch (cursorAction) {
    case MoveHome:
    case MoveEnd: {
      // A grid's End would also go to the last column.
      const int row = cursorAction == MoveHome ? 0 : model()->rowCount(rootIndex()) - 1;
      const int column = currentIndex().isValid() ? currentIndex().column() : 0;
      return model()->index(row, column, rootIndex());
    }
    case MoveLeft:
    case MoveRight: {
      QScrollBar* sideways = horizontalScrollBar();
      const int step = cursorAction == MoveLeft ? -sideways->singleStep() : sideways->singleStep();
      sideways->setValue(sideways->value() + step);
      return currentIndex();
    }
    default:
      return QTableView::moveCursor(cursorAction, modifiers);
  }
}

int ReportListView::ColumnEditedAs(int kind) const {
  if (model() == nullptr) return -1;
  for (int column = 0; column < model()->columnCount(rootIndex()); ++column)
    if (static_cast<int>(EditKindOf(model(), column)) == kind) return column;
  return -1;
}

bool ReportListView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
  if (model() == nullptr || !index.isValid()) return QTableView::edit(index, trigger, event);
  QModelIndex cell = index;
  if (trigger == EditKeyPressed) {
    // The key names the cell, not the column the cursor is in.
    const int column =
        ColumnEditedAs(static_cast<int>(IsDropDownKey(event) ? CellEdit::kDropDown : CellEdit::kLabel));
    if (column < 0) return false;
    cell = model()->index(index.row(), column, rootIndex());
  }
  const CellEdit kind = EditKindOf(model(), cell.column());
  if (kind != CellEdit::kNone && trigger != NoEditTriggers && !cell.data(kCellMayEditRole).toBool())
    return false;
  if (!QTableView::edit(cell, trigger, event)) return false;
  if (kind == CellEdit::kDropDown && trigger != NoEditTriggers) {
    if (auto* box = qobject_cast<QComboBox*>(indexWidget(cell))) {
      box->setFocus();
      QMetaObject::invokeMethod(box, &QComboBox::showPopup, Qt::QueuedConnection);
    }
  }
  return true;
}

void ReportListView::keyPressEvent(QKeyEvent* event) {
  if (IsDropDownKey(event) && state() != EditingState && currentIndex().isValid()) {
    if (!edit(currentIndex(), EditKeyPressed, event)) event->ignore();
    return;
  }
  const bool space = event->key() == Qt::Key_Space || event->key() == Qt::Key_Select;
  if (space && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && ToggleSelectedChecks()) {
    event->accept();
    return;
  }
  QTableView::keyPressEvent(event);
}

// The selected rows take the current row's box turned over, as the rows of
// a list with check boxes do; a current row outside the selection turns
// alone. Each run of rows is told once, so all of a million rows cost one
// change, not a million.
bool ReportListView::ToggleSelectedChecks() {
  auto* rows = qobject_cast<ListRowModel*>(model());
  if (rows == nullptr || !rows->HasCheckBoxes() || rows->rowCount() == 0) return false;
  const QModelIndex current = currentIndex();
  const QItemSelection selection = selectionModel()->selection();
  std::vector<std::pair<int, int>> runs;
  if (!current.isValid() || selectionModel()->isRowSelected(current.row(), rootIndex())) {
    for (const QItemSelectionRange& range : selection) runs.emplace_back(range.top(), range.bottom());
  }
  if (runs.empty() && current.isValid()) runs.emplace_back(current.row(), current.row());
  if (runs.empty()) return true;
  std::sort(runs.begin(), runs.end());
  const int pivot = current.isValid() ? current.row() : runs.front().first;
  const bool checked = rows->index(pivot, 0).data(Qt::CheckStateRole).value<Qt::CheckState>() != Qt::Checked;
  std::pair<int, int> run = runs.front();
  for (const auto& [top, bottom] : runs) {
    if (top > run.second + 1) {
      rows->SetChecked(run.first, run.second, checked);
      run = {top, bottom};
    } else {
      run.second = std::max(run.second, bottom);
    }
  }
  rows->SetChecked(run.first, run.second, checked);
  return true;
}

QRect ReportListView::RowRect(int row) const {
  const QRect rect(-horizontalHeader()->offset(), rowViewportPosition(row), horizontalHeader()->length(),
                   rowHeight(row));
  return style()->visualRect(layoutDirection(), viewport()->rect(), rect);
}

// The frame spans the row, so the row it leaves must be painted whole, not
// only the cell that was current.
void ReportListView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTableView::currentChanged(current, previous);
  if (previous.isValid()) viewport()->update(RowRect(previous.row()));
  if (current.isValid()) viewport()->update(RowRect(current.row()));
}

void ReportListView::paintEvent(QPaintEvent* event) {
  QTableView::paintEvent(event);
  const QModelIndex current = currentIndex();
  if (!current.isValid() || !(hasFocus() || viewport()->hasFocus())) return;
  const QRect row = RowRect(current.row());
  if (!row.intersects(event->rect())) return;

  QStyleOptionFocusRect frame;
  frame.initFrom(this);
  frame.state |= QStyle::State_KeyboardFocusChange;
  const QPalette::ColorGroup group = isEnabled() ? QPalette::Normal : QPalette::Disabled;
  frame.backgroundColor =
      palette().color(group, selectionModel()->isSelected(current) ? QPalette::Highlight : QPalette::Window);
  frame.rect = row;
  QPainter painter(viewport());
  style()->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, &painter, this);
}

}  // namespace kit
