// The report list's view: rows as tall as a list with uniform rows makes
// them and no taller for a mark, keys that move by rows, and accessible
// cells that follow the rows when no screen reader is listening.
#include <QAccessible>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPixmap>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QTreeView>
#include <QVBoxLayout>

#include "CListCtrl.h"
#include "DialogFont.h"
#include "ListRowModel.h"
#include "ReportListView.h"

namespace {

// A window holding the list and a box after it, as a dialog would.
struct ListWindow {
  QWidget window;
  kit::ReportListView* view = new kit::ReportListView(&window);
  QLineEdit* after = new QLineEdit(&window);
  CListCtrl list;

  explicit ListWindow(int rows) {
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(view);
    layout->addWidget(after);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    list.InsertColumn(0, "name", 300);
    list.InsertColumn(1, "folder", 300);
    for (int row = 0; row < rows; ++row) {
      list.InsertItem(row, "file" + std::to_string(row));
      list.SetItemText(row, 1, "F");
    }
    list.Attach(view, 1);
    list.Model().Flush();
    window.resize(200, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
  }

  int ShownRowHeight(int row) const { return view->visualRect(list.Model().index(row, 0)).height(); }
};

// The height a list with uniform rows gives the same rows.
int UniformListRowHeight(QAbstractItemModel& rows, const QFont& font) {
  QTreeView uniform;
  uniform.setUniformRowHeights(true);
  uniform.setRootIsDecorated(false);
  uniform.setFont(font);
  uniform.setModel(&rows);
  uniform.resize(600, 200);
  uniform.show();
  uniform.doItemsLayout();
  return uniform.visualRect(rows.index(0, 0)).height();
}

}  // namespace

class ReportListViewTest : public QObject {
  Q_OBJECT

 private slots:
  void rowsAreAsTallAsAUniformListsFirstRow_data() {
    QTest::addColumn<bool>("iconInFirstRow");
    QTest::addColumn<int>("pointSize");
    QTest::newRow("text") << false << 0;
    QTest::newRow("an icon in the first row") << true << 0;
    QTest::newRow("a larger font") << false << 24;
  }

  void rowsAreAsTallAsAUniformListsFirstRow() {
    QFETCH(bool, iconInFirstRow);
    QFETCH(int, pointSize);
    ListWindow shown(5);
    const int plain = UniformListRowHeight(shown.list.Model(), shown.view->font());
    QPixmap mark(32, 32);
    mark.fill(Qt::red);
    shown.list.SetRowDecorator(1, [&](uint32_t) { return QIcon(mark); });
    if (iconInFirstRow) shown.list.SetItemData(0, 1);
    shown.list.RefreshRowData();
    QFont font = shown.view->font();
    if (pointSize > 0) font.setPointSize(pointSize);
    shown.view->setFont(font);
    shown.view->doItemsLayout();

    // An icon in the first row is fitted to the text and adds nothing
    // (aMarkLeavesTheRowsAsTallAsText).
    const int expected = iconInFirstRow ? plain : UniformListRowHeight(shown.list.Model(), font);
    for (int row = 0; row < 5; ++row) QCOMPARE(shown.ShownRowHeight(row), expected);
    if (pointSize > 0) QVERIFY(expected > plain);
  }

  // The mark beside a name is sized to the line of text: the list is as
  // tall with marks as without, wherever they are, in any font.
  void aMarkLeavesTheRowsAsTallAsText_data() {
    QTest::addColumn<QFont>("font");
    QTest::newRow("the dialogs' font") << kit::DialogFont(QStringLiteral("ＭＳ Ｐゴシック"), 9);
    QTest::newRow("a small font") << kit::DialogFont(QStringLiteral("ＭＳ Ｐゴシック"), 6);
    QTest::newRow("a large font") << kit::DialogFont(QStringLiteral("ＭＳ Ｐゴシック"), 20);
  }

  void aMarkLeavesTheRowsAsTallAsText() {
    QFETCH(QFont, font);
    ListWindow plain(4);
    ListWindow marked(4);
    marked.list.SetRowDecorator(
        1, [](uint32_t) { return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning); });
    marked.list.SetItemData(0, 1);
    marked.list.SetItemData(2, 1);
    marked.list.RefreshRowData();
    for (ListWindow* shown : {&plain, &marked}) {
      shown->view->setFont(font);
      shown->view->doItemsLayout();
    }

    const auto rowHint = [](ListWindow& shown) {
      return static_cast<QAbstractItemView*>(shown.view)->sizeHintForRow(0);
    };
    QCOMPARE(rowHint(marked), rowHint(plain));
    for (int row = 0; row < 4; ++row) QCOMPARE(marked.ShownRowHeight(row), plain.ShownRowHeight(row));
    // Still a mark a reader can make out: as tall as the capitals beside it.
    QVERIFY(marked.view->iconSize().height() >= QFontMetrics(font).capHeight());
  }

  // So that a first fill of many rows need not resize every row.
  void anEmptyListExpectsRowsOfText() {
    for (int pointSize : {0, 24}) {
      kit::ReportListView view;
      QFont font = view.font();
      if (pointSize > 0) font.setPointSize(pointSize);
      view.setFont(font);
      const int expected = view.verticalHeader()->defaultSectionSize();
      CListCtrl list;
      list.InsertColumn(0, "name", 100);
      list.InsertItem(0, "漢字 and text");
      list.Model().Flush();
      QCOMPARE(UniformListRowHeight(list.Model(), font), expected);
    }
  }

  void keysMoveByRows_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("expectedRow");
    QTest::addColumn<int>("scrolled");  // sideways: -1 back, 1 on
    QTest::newRow("Down") << int(Qt::Key_Down) << 6 << 0;
    QTest::newRow("Up") << int(Qt::Key_Up) << 4 << 0;
    QTest::newRow("Home: the first row") << int(Qt::Key_Home) << 0 << 0;
    QTest::newRow("End: the last row") << int(Qt::Key_End) << 19 << 0;
    QTest::newRow("Right scrolls") << int(Qt::Key_Right) << 5 << 1;
    QTest::newRow("Left scrolls back") << int(Qt::Key_Left) << 5 << -1;
  }

  // Starting from the second column of row 5, half scrolled sideways.
  void keysMoveByRows() {
    QFETCH(int, key);
    QFETCH(int, expectedRow);
    QFETCH(int, scrolled);
    ListWindow shown(20);
    shown.view->setFocus();
    shown.view->setCurrentIndex(shown.list.Model().index(5, 1));
    QScrollBar* sideways = shown.view->horizontalScrollBar();
    QVERIFY(sideways->maximum() > 0);
    sideways->setValue(sideways->maximum() / 2);
    const int before = sideways->value();

    QTest::keyClick(shown.view, static_cast<Qt::Key>(key));
    QCOMPARE(shown.view->currentIndex().row(), expectedRow);
    QCOMPARE(shown.view->currentIndex().column(), 1);
    QCOMPARE(shown.view->selectionModel()->selectedRows(),
             QModelIndexList{shown.list.Model().index(expectedRow, 0)});
    if (scrolled > 0) QVERIFY(sideways->value() > before);
    if (scrolled < 0) QVERIFY(sideways->value() < before);
  }

  // A list its control has let go of keeps no model.
  void keysWithoutRowsMoveNowhere() {
    kit::ReportListView view;
    view.show();
    for (Qt::Key key : {Qt::Key_Home, Qt::Key_End, Qt::Key_Down, Qt::Key_Right}) {
      QTest::keyClick(&view, key);
      QVERIFY(!view.currentIndex().isValid());
    }
  }

  void tabLeavesTheList() {
    ListWindow shown(3);
    shown.view->setFocus();
    shown.view->setCurrentIndex(shown.list.Model().index(0, 0));
    QTest::keyClick(shown.view, Qt::Key_Tab);
    QVERIFY(shown.after->hasFocus());
  }

  void accessibleCellsFollowTheRows() {
    QVERIFY(!QAccessible::isActive());
    ListWindow shown(2);
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(shown.view);
    QVERIFY(table != nullptr && table->tableInterface() != nullptr);
    const auto cellName = [&](int row) {
      QAccessibleInterface* cell = table->tableInterface()->cellAt(row, 0);
      return cell != nullptr ? cell->text(QAccessible::Name) : QStringLiteral("<no cell>");
    };
    QCOMPARE(cellName(0), QStringLiteral("file0"));
    QCOMPARE(cellName(1), QStringLiteral("file1"));

    shown.list.InsertItem(0, "first");
    QCOMPARE(cellName(0), QStringLiteral("first"));
    QCOMPARE(cellName(1), QStringLiteral("file0"));

    shown.list.DeleteAllItems();
    shown.list.InsertItem(0, "again");
    shown.list.Model().Flush();
    QCOMPARE(cellName(0), QStringLiteral("again"));
  }
};

QTEST_MAIN(ReportListViewTest)
#include "ReportListViewTest.moc"
