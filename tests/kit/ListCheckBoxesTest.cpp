// A report list's check boxes: rows come checked and keep their box as rows
// come and go; Space sets the selected rows' boxes (all of them after
// Ctrl+A) to the current row's turned over, a click on a box turns that row
// alone; each box is readable and settable through the accessible cell.
#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QStyle>
#include <QTest>
#include <QVBoxLayout>

#include "CListCtrl.h"
#include "KitConstants.h"
#include "ListRowModel.h"
#include "ReportListView.h"

namespace {

struct CheckedList {
  QWidget window;
  kit::ReportListView* view = new kit::ReportListView(&window);
  CListCtrl list;
  int heard = 0;

  explicit CheckedList(int rows) {
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(view);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list.InsertColumn(0, "name", 200);
    list.InsertColumn(1, "folder", 100);
    list.SetExtendedStyle(LVS_EX_CHECKBOXES);
    list.SetCheckListener([this] { ++heard; });
    for (int row = 0; row < rows; ++row) list.InsertItem(row, "file" + std::to_string(row));
    list.Attach(view, 1);
    list.Model().Flush();
    window.resize(300, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    view->setFocus();
  }

  std::string Checks() const {
    std::string marks;
    for (int32_t row = 0; row < list.GetItemCount(); ++row) marks += list.GetCheck(row) ? 'x' : '-';
    return marks;
  }
};

}  // namespace

class ListCheckBoxesTest : public QObject {
  Q_OBJECT

 private slots:
  void rowsComeCheckedAndKeepTheirBoxesAsRowsComeAndGo() {
    CListCtrl list;
    list.InsertColumn(0, "name", 100);
    for (const char* name : {"a", "b", "c"}) list.InsertItem(list.GetItemCount(), name);
    // Without the style there are no boxes to check.
    QVERIFY(!list.GetCheck(0));
    QVERIFY(!list.SetCheck(0, false));
    QVERIFY(!(list.Model().flags(list.Model().index(0, 0)) & Qt::ItemIsUserCheckable));

    QCOMPARE(list.SetExtendedStyle(LVS_EX_CHECKBOXES), 0u);
    list.Model().Flush();
    QVERIFY(list.Model().flags(list.Model().index(0, 0)) & Qt::ItemIsUserCheckable);
    QCOMPARE(list.GetCheckedCount(), 3);
    QVERIFY(list.SetCheck(1, false));
    QVERIFY(!list.SetCheck(3, false));
    QVERIFY(!list.GetCheck(3));
    QCOMPARE(list.GetCheckedCount(), 2);
    QCOMPARE(list.Model().index(1, 0).data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Unchecked);
    QVERIFY(!list.Model().index(1, 1).data(Qt::CheckStateRole).isValid());

    list.InsertItem(0, "first");  // the cleared box moves down with its row
    QCOMPARE(list.GetCheck(2), false);
    QCOMPARE(list.GetCheck(1), true);
    QCOMPARE(list.GetCheck(0), true);
    QCOMPARE(list.GetCheckedCount(), 3);

    QVERIFY(list.SetCheck(-1, false));
    QCOMPARE(list.GetCheckedCount(), 0);
    QVERIFY(list.SetCheck(3, true));
    QCOMPARE(list.GetCheckedCount(), 1);
    QVERIFY(list.SetCheck(-1, true));
    QCOMPARE(list.GetCheckedCount(), 4);

    // A fill brings its own rows, checked, and takes the cleared ones away.
    list.SetCheck(0, false);
    kit::ListRowStore prepared;
    prepared.InsertColumn(0);
    for (const char* name : {"x", "y"}) prepared.InsertRow(prepared.RowCount(), name);
    QVERIFY(list.ReplaceAllItems(prepared));
    QCOMPARE(list.GetCheckedCount(), 2);
    QVERIFY(list.GetCheck(0));
    QVERIFY(list.DeleteAllItems());
    QCOMPARE(list.GetCheckedCount(), 0);
  }

  void spaceSetsTheSelectedRowsToTheCurrentRowTurnedOver() {
    CheckedList shown(6);
    QAbstractItemModel& model = shown.list.Model();
    shown.view->setCurrentIndex(model.index(1, 1));  // on the second column: the row counts
    QTest::keyClick(shown.view, Qt::Key_Space);
    QCOMPARE(shown.Checks(), std::string("x-xxxx"));
    QCOMPARE(shown.heard, 1);

    QTest::keyClick(shown.view, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(shown.view, Qt::Key_Down, Qt::ShiftModifier);
    // The current row (3) is checked: all three selected are cleared.
    QTest::keyClick(shown.view, Qt::Key_Space);
    QCOMPARE(shown.Checks(), std::string("x---xx"));

    QTest::keyClick(shown.view, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(shown.view->selectionModel()->selectedRows().size(), 6);
    QTest::keyClick(shown.view, Qt::Key_Space);
    QCOMPARE(shown.Checks(), std::string("xxxxxx"));
    QTest::keyClick(shown.view, Qt::Key_Space);
    QCOMPARE(shown.Checks(), std::string("------"));
    QCOMPARE(shown.list.GetCheckedCount(), 0);
    // A current row outside the selection turns alone.
    QTest::keyClick(shown.view, Qt::Key_Down, Qt::ControlModifier);
    QTest::keyClick(shown.view, Qt::Key_Home);
    QTest::keyClick(shown.view, Qt::Key_Down, Qt::ControlModifier);
    QTest::keyClick(shown.view, Qt::Key_Space);
    QCOMPARE(shown.Checks(), std::string("-x----"));
  }

  void aClickOnABoxTurnsThatRowAlone() {
    CheckedList shown(4);
    QTest::keyClick(shown.view, Qt::Key_A, Qt::ControlModifier);
    QStyleOptionViewItem option;
    option.initFrom(shown.view);
    option.rect = shown.view->visualRect(shown.list.Model().index(2, 0));
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect box =
        shown.view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, shown.view);
    QTest::mouseClick(shown.view->viewport(), Qt::LeftButton, {}, box.center());
    QCOMPARE(shown.Checks(), std::string("xx-x"));
  }

  void eachBoxIsReadThroughItsAccessibleCellAndFollowsItsRow() {
    CheckedList shown(3);
    shown.list.SetCheck(1, false);
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(shown.view);
    QVERIFY(table != nullptr && table->tableInterface() != nullptr);
    const auto box = [&](int row) {
      QAccessibleInterface* cell = table->tableInterface()->cellAt(row, 0);
      if (cell == nullptr) return std::string("?");
      const QAccessible::State state = cell->state();
      return std::string(!state.checkable ? "none" : state.checked ? "checked" : "clear");
    };
    QCOMPARE(box(0), std::string("checked"));
    QCOMPARE(box(1), std::string("clear"));
    QCOMPARE(table->tableInterface()->cellAt(1, 1)->state().checkable, false);
    // Set by the keyboard, as a screen reader's user sets it.
    shown.view->setCurrentIndex(shown.list.Model().index(2, 0));
    QTest::keyClick(shown.view, Qt::Key_Space);
    QCOMPARE(box(2), std::string("clear"));
    shown.list.SetCheck(-1, true);
    QCOMPARE(box(1), std::string("checked"));
    QCOMPARE(box(2), std::string("checked"));
  }

  // Qt's own cells would select the row for Toggle; here the box turns and
  // the selection stays, while a cell without a box still selects its row.
  void eachBoxIsTurnedByItsAccessibleCellsToggleAlone() {
    CheckedList shown(3);
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(shown.view);
    QVERIFY(table != nullptr && table->tableInterface() != nullptr);
    shown.view->selectRow(0);
    QAccessibleInterface* cell = table->tableInterface()->cellAt(1, 0);
    QVERIFY(cell != nullptr && cell->actionInterface() != nullptr);
    QVERIFY(cell->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    const int heard = shown.heard;
    cell->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QCOMPARE(shown.Checks(), std::string("x-x"));
    QCOMPARE(shown.heard, heard + 1);
    QVERIFY(cell->state().checkable && !cell->state().checked);
    QCOMPARE(table->tableInterface()->selectedRows(), QList<int>{0});
    cell->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QCOMPARE(shown.Checks(), std::string("xxx"));
    QVERIFY(cell->state().checked);

    QAccessibleInterface* plain = table->tableInterface()->cellAt(2, 1);
    plain->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QVERIFY(table->tableInterface()->isRowSelected(2));
    QCOMPARE(shown.Checks(), std::string("xxx"));

    // What the user cannot click, assistive technology cannot turn either.
    shown.view->setEnabled(false);
    cell->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QCOMPARE(shown.Checks(), std::string("xxx"));
  }

  // The cells sit where Qt's own table puts them: the view's focus event
  // names a cell by that numbering.
  void theCellsAreNumberedAsTheViewCountsThem() {
    CheckedList shown(3);
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(shown.view);
    QCOMPARE(table->childCount(), 4 * 3);
    QCOMPARE(table->child(1)->role(), QAccessible::ColumnHeader);
    QCOMPARE(table->child(1)->text(QAccessible::Name), QStringLiteral("name"));
    QAccessibleInterface* cell = table->tableInterface()->cellAt(2, 1);
    QCOMPARE(table->indexOfChild(cell), 11);
    QCOMPARE(table->child(11), cell);
    QCOMPARE(cell->parent(), table);
    QCOMPARE(cell->text(QAccessible::Name), QStringLiteral(""));
    QCOMPARE(table->tableInterface()->cellAt(2, 0)->text(QAccessible::Name), QStringLiteral("file2"));
    QCOMPARE(cell->tableCellInterface()->columnHeaderCells().value(0)->text(QAccessible::Name),
             QStringLiteral("folder"));
    shown.view->setCurrentIndex(shown.list.Model().index(2, 0));
    QCOMPARE(table->focusChild(), table->tableInterface()->cellAt(2, 0));
  }
};

QTEST_MAIN(ListCheckBoxesTest)
#include "ListCheckBoxesTest.moc"
