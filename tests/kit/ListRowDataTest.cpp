// A list row's data and the words it stands for: kept only for the rows
// given some, moved with its row when rows are inserted before it, gone with
// the rows; the describer's words in the tooltip below each cell's text and
// as the accessible description, and nothing for the other rows.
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
