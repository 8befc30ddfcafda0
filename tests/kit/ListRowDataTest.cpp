// A list row's data and the words it stands for: kept only for the rows
// given some, moved with its row when rows are inserted before it, gone with
// the rows; the describer's words in the tooltip below each cell's text and
// as the accessible description, and nothing for the other rows; the
// decorator's icon in its one column for rows with data, asked for again
// when the owner says the data's meaning changed.
#include <QPixmap>
#include <QSignalSpy>
#include <QTest>

#include "CListCtrl.h"
#include "ListRowModel.h"

class ListRowDataTest : public QObject {
  Q_OBJECT

 private slots:
  void dataFollowsItsRowAndGoesWithTheRows() {
    CListCtrl list;
    list.InsertColumn(0, "name", 100);
    list.InsertColumn(1, "result", 100);
    for (const char* name : {"a", "b", "c"}) list.InsertItem(list.GetItemCount(), name);
    QVERIFY(list.SetItemData(1, 7));
    QVERIFY(list.SetItemData(2, 9));
    QVERIFY(!list.SetItemData(3, 1));
    QVERIFY(!list.SetItemData(-1, 1));

    list.Model().Flush();
    list.InsertItem(1, "between");  // shown rows: inserted at once, before b
    QCOMPARE(list.GetItemText(2, 0), std::string("b"));
    QCOMPARE(list.GetItemData(0), 0u);
    QCOMPARE(list.GetItemData(1), 0u);
    QCOMPARE(list.GetItemData(2), 7u);
    QCOMPARE(list.GetItemData(3), 9u);

    QVERIFY(list.SetItemData(2, 0));
    QCOMPARE(list.GetItemData(2), 0u);
    QCOMPARE(list.GetItemData(3), 9u);

    list.DeleteAllItems();
    list.InsertItem(0, "new");
    list.InsertItem(1, "rows");
    for (int32_t row = 0; row < 2; ++row) QCOMPARE(list.GetItemData(row), 0u);
  }

  void theDecoratorMarksOneColumnOfRowsWithData() {
    CListCtrl list;
    list.InsertColumn(0, "name", 100);
    list.InsertColumn(1, "folder", 100);
    for (const char* name : {"a", "b", "c"}) list.InsertItem(list.GetItemCount(), name);
    QPixmap red(4, 4), blue(4, 4);
    red.fill(Qt::red);
    blue.fill(Qt::blue);
    QPixmap* shown = &red;
    list.SetRowDecorator(1, [&](uint32_t data) { return data == 5 ? QIcon(*shown) : QIcon(); });
    QVERIFY(list.SetItemData(0, 5));
    QVERIFY(list.SetItemData(2, 6));  // data, but no icon for it
    kit::ListRowModel& model = list.Model();
    model.Flush();
    const auto picture = [&](int row, int column) {
      const QVariant icon = model.data(model.index(row, column), Qt::DecorationRole);
      return icon.isValid() ? icon.value<QIcon>().pixmap(4, 4).toImage() : QImage();
    };
    QCOMPARE(picture(0, 1), red.toImage());
    QCOMPARE(picture(0, 0), QImage());
    QCOMPARE(picture(1, 1), QImage());
    QCOMPARE(picture(2, 1), QImage());
    QCOMPARE(list.RowsWithData(), (std::vector<std::pair<int32_t, uint32_t>>{{0, 5}, {2, 6}}));

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    shown = &blue;
    list.RefreshRowData();
    QCOMPARE(changed.size(), 1);
    QVERIFY(changed[0][2].value<QList<int>>().contains(Qt::DecorationRole));
    QCOMPARE(changed[0][0].value<QModelIndex>(), model.index(0, 0));
    QCOMPARE(changed[0][1].value<QModelIndex>(), model.index(2, 1));
    QCOMPARE(picture(0, 1), blue.toImage());

    list.DeleteAllItems();
    QVERIFY(list.RowsWithData().empty());
  }

  void theDescriberSpeaksForRowsWithDataOnly() {
    CListCtrl list;
    list.InsertColumn(0, "name", 100);
    list.InsertColumn(1, "result", 100);
    list.SetRowDescriber([](uint32_t data) { return QStringLiteral("理由 %1").arg(data); });
    list.InsertItem(0, "a");
    list.InsertItem(1, "b");
    list.SetItemText(0, 1, "OK");
    kit::ListRowModel& model = list.Model();
    model.Flush();
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    list.SetItemText(1, 1, "NG");
    QVERIFY(list.SetItemData(1, 17));
    model.Flush();

    QCOMPARE(changed.size(), 1);
    const QList<int> roles = changed[0][2].value<QList<int>>();
    QVERIFY(roles.contains(Qt::ToolTipRole) && roles.contains(Qt::AccessibleDescriptionRole));
    for (int column = 0; column < 2; ++column) {
      const QModelIndex quiet = model.index(0, column);
      QCOMPARE(quiet.data(Qt::ToolTipRole).toString(), quiet.data().toString());
      QVERIFY(!quiet.data(Qt::AccessibleDescriptionRole).isValid());
      const QModelIndex failed = model.index(1, column);
      QCOMPARE(failed.data(Qt::ToolTipRole).toString(), failed.data().toString() + "\n理由 17");
      QCOMPARE(failed.data(Qt::AccessibleDescriptionRole).toString(), QStringLiteral("理由 17"));
    }
    // A cell without text shows the words alone.
    list.SetItemText(1, 1, "");
    QCOMPARE(model.index(1, 1).data(Qt::ToolTipRole).toString(), QStringLiteral("理由 17"));
  }
};

QTEST_MAIN(ListRowDataTest)
#include "ListRowDataTest.moc"
