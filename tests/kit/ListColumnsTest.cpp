// A list that takes rows of other columns in one step: the rows and columns
// traded whole, a column whose heading stays keeping the width the user gave
// it, the order shown, and the rows given back in the columns they had.
#include <QHeaderView>
#include <QTest>

#include "CListCtrl.h"
#include "ListRowModel.h"
#include "ReportListView.h"

namespace {

void Fill(kit::ListRowStore& store, int columns, int rows, const std::string& tag) {
  for (int column = 0; column < columns; ++column) store.InsertColumn(column);
  for (int row = 0; row < rows; ++row) {
    store.InsertRow(row, tag + std::to_string(row));
    for (int column = 1; column < columns; ++column) store.SetCell(row, column, tag + std::to_string(column));
  }
}

}  // namespace

class ListColumnsTest : public QObject {
  Q_OBJECT

 private slots:
  // The columns after the first keep each text once: cells read back what
  // was set, however many rows share it, across inserts, a column put in
  // front of the names, a clear and a swap.
  void sharedTextsReadBackAsSet() {
    kit::ListRowStore store;
    store.InsertColumn(0);
    store.InsertColumn(1);
    store.InsertColumn(2);
    for (int row = 0; row < 300; ++row) {
      store.InsertRow(row, "name" + std::to_string(row));
      store.SetCell(row, 1, row % 3 == 0 ? "か行" : "A");
    }
    store.InsertRow(10, "inserted");
    QCOMPARE(store.Cell(10, 1), std::string());
    QCOMPARE(store.Cell(11, 1), std::string("A"));  // was row 10
    QCOMPARE(store.Cell(0, 1), std::string("か行"));
    QVERIFY(store.SetCell(0, 1, "A"));
    QVERIFY(store.SetCell(0, 2, "OK"));
    QVERIFY(store.SetCell(1, 2, ""));
    QVERIFY(!store.SetCell(301, 1, "A"));
    QVERIFY(!store.SetCell(0, 3, "A"));
    QCOMPARE(store.Cell(0, 1), std::string("A"));
    QCOMPARE(store.Cell(0, 2), std::string("OK"));
    QCOMPARE(store.Cell(1, 2), std::string());
    QCOMPARE(store.Cell(300, 0), std::string("name299"));
    QCOMPARE(store.Cell(300, 1), std::string("A"));
    QCOMPARE(store.Cell(298, 1), std::string("か行"));  // was row 297

    store.InsertColumn(0);  // in front of the names
    QCOMPARE(store.ColumnCount(), 4);
    QCOMPARE(store.Cell(0, 0), std::string());
    QCOMPARE(store.Cell(0, 1), std::string("name0"));
    QCOMPARE(store.Cell(0, 2), std::string("A"));
    QCOMPARE(store.Cell(0, 3), std::string("OK"));
    QCOMPARE(store.Cell(298, 2), std::string("か行"));

    kit::ListRowStore other;
    for (int column = 0; column < 4; ++column) other.InsertColumn(column);
    QVERIFY(other.SwapRows(store));
    QCOMPARE(store.RowCount(), 0);
    QCOMPARE(other.Cell(300, 1), std::string("name299"));
    other.Clear();
    QCOMPARE(other.RowCount(), 0);
    other.InsertRow(0, "again");
    QVERIFY(other.SetCell(0, 3, "か行"));
    QCOMPARE(other.Cell(0, 3), std::string("か行"));
    QCOMPARE(other.Cell(0, 2), std::string());
  }

  // A shared column numbers its texts as narrowly as their count allows:
  // every cell reads back across the widths (a byte, two, four), with rows
  // put in before, between and after, and names of any length.
  void cellsReadBackAcrossTheWidthsOfTheirNumbers() {
    kit::ListRowStore store;
    store.InsertColumn(0);
    store.InsertColumn(1);
    constexpr int kRows = 70000;  // more texts than two bytes can number
    const auto text = [](int row) { return "t" + std::to_string(row); };
    const std::string longName(16 * 1024 * 1024 + 5, 'n');  // past the place's length field
    const std::string maxName(255, 'm');
    std::vector<std::string> names, cells;
    for (int added = 0; added < kRows; ++added) {
      names.push_back(added == 7   ? longName
                      : added == 8 ? maxName
                      : added == 9 ? ""
                                   : "name" + std::to_string(added));
      const int32_t row = store.InsertRow(INT32_MAX, names.back());
      // The same text over a run of rows, then new ones, then an old one again.
      cells.push_back(added < 100 ? "A" : added < 150 ? "B" : added == 150 ? "A" : text(added));
      QVERIFY(store.SetCell(row, 1, cells.back()));
      // Rows put in among them as the widths change.
      if (added == 200 || added == 300 || added == 66000) {
        const std::string between = "between" + std::to_string(added);
        store.InsertRow(added / 2, between);
        names.insert(names.begin() + added / 2, between);
        cells.insert(cells.begin() + added / 2, std::string());
      }
    }
    store.InsertRow(0, "first");
    names.insert(names.begin(), "first");
    cells.insert(cells.begin(), std::string());
    QVERIFY(store.SetCell(1, 0, "renamed"));  // a name set again
    names[1] = "renamed";
    QCOMPARE(store.RowCount(), static_cast<int32_t>(names.size()));
    for (int32_t row = 0; row < store.RowCount(); ++row) {
      if (store.Cell(row, 0) != names[row] || store.Cell(row, 1) != cells[row])
        QFAIL(qPrintable(QStringLiteral("row %1 reads back otherwise").arg(row)));
    }
    // A column added to many rows starts empty at the width the rows need.
    store.InsertColumn(2);
    QVERIFY(store.SetCell(kRows / 2, 2, "OK"));
    QCOMPARE(store.Cell(kRows / 2, 2), std::string("OK"));
    QCOMPARE(store.Cell(kRows / 2 + 1, 2), std::string());
  }

  void rowsOfOtherColumnsComeWithTheirColumns() {
    kit::ReportListView view;
    CListCtrl list;
    list.InsertColumn(0, "name", 130);
    list.InsertColumn(1, "folder", 110);
    list.InsertColumn(2, "result", 130);
    list.Attach(&view, 1);
    kit::ListRowStore three;
    Fill(three, 3, 5, "a");
    QVERIFY(list.ReplaceAllItems(three));
    view.horizontalHeader()->resizeSection(0, 200);  // as a user drags it

    const std::vector<CListCtrl::Column> withReading{
        {"name", 130}, {"folder", 110}, {"result", 130}, {"reading", 90}};
    kit::ListRowStore four;
    Fill(four, 4, 7, "b");
    QVERIFY(!list.ReplaceAllItems(four, {{"name", 130}}));  // one heading for four columns
    QVERIFY(list.ReplaceAllItems(four, withReading));
    QVERIFY(list.SetColumnOrderArray({0, 3, 1, 2}));
    QVERIFY(!list.SetColumnOrderArray({0, 1, 1, 2}));
    QCOMPARE(list.Model().columnCount(), 4);
    QCOMPARE(list.Model().rowCount(), 7);
    QCOMPARE(list.GetItemText(6, 3), std::string("b3"));
    QCOMPARE(list.Model().headerData(3, Qt::Horizontal).toString(), QStringLiteral("reading"));
    QCOMPARE(view.horizontalHeader()->sectionSize(0), 200);
    QCOMPARE(view.horizontalHeader()->sectionSize(3), 90);
    QCOMPARE(view.horizontalHeader()->visualIndex(3), 1);
    // The rows shown before come back in their own columns.
    QCOMPARE(four.ColumnCount(), 3);
    QCOMPARE(four.RowCount(), 5);
    QCOMPARE(four.Cell(4, 2), std::string("a2"));

    // The same columns again: rows alone, the order kept.
    kit::ListRowStore again;
    Fill(again, 4, 2, "c");
    QVERIFY(list.ReplaceAllItems(again, withReading));
    QCOMPARE(view.horizontalHeader()->visualIndex(3), 1);
    QCOMPARE(list.GetItemText(1, 3), std::string("c3"));

    kit::ListRowStore back;
    Fill(back, 3, 1, "d");
    QVERIFY(list.ReplaceAllItems(back, {{"name", 130}, {"folder", 110}, {"result", 130}}));
    QCOMPARE(list.Model().columnCount(), 3);
    QCOMPARE(list.GetColumnCount(), 3);
    for (int column = 0; column < 3; ++column) QCOMPARE(view.horizontalHeader()->visualIndex(column), column);
    QCOMPARE(view.horizontalHeader()->sectionSize(0), 200);
    QCOMPARE(view.horizontalHeader()->sectionSize(1), 110);
    QCOMPARE(list.GetItemText(0, 2), std::string("d2"));
    QCOMPARE(list.GetItemText(0, 3), std::string());
    QCOMPARE(back.ColumnCount(), 4);
  }
};

QTEST_MAIN(ListColumnsTest)
#include "ListColumnsTest.moc"
