// The options a run takes from the settings window's globals: each of the
// three counts only where it holds exactly 1, whatever else it holds, and
// viewing the log only where the log is saved.
#include <QTest>

#include "SharedState.h"
#include "run/Options.h"

// Writes the option globals, takes a snapshot with CurrentOptions and compares each field with
// what the row expects. The table-driven test covers the three integer switches, and a separate
// test covers the index style. The globals are shared by the whole process, so cleanup puts them
// back between runs.
class CurrentOptionsTest : public QObject {
  Q_OBJECT

 private slots:
  // QTest calls this after every data row as well as every test function, so a 2 or -1 set by one
  // row can't reach the next.
  void cleanup() {
    g_nMoveMethod = g_bSaveLog = g_bViewLog = 0;
    g_indexStyle = zentabi::kDefaultIndexStyle;
  }

  void eachOptionCountsOnlyWhereItHoldsOne_data() {
    // The literals streamed into the rows are ints, and QTest insists that each value has its
    // column's exact type.
    QTest::addColumn<int32_t>("method");
    QTest::addColumn<int32_t>("saveLog");
    QTest::addColumn<int32_t>("viewLog");
    QTest::addColumn<bool>("copies");
    QTest::addColumn<bool>("saves");
    QTest::addColumn<bool>("views");
    QTest::addColumn<bool>("opens");
    // Each global at 0, 1, 2 and -1, the other two at 1.
    QTest::newRow("method 0") << 0 << 1 << 1 << false << true << true << true;
    QTest::newRow("method 1") << 1 << 1 << 1 << true << true << true << true;
    QTest::newRow("method 2") << 2 << 1 << 1 << false << true << true << true;
    QTest::newRow("method -1") << -1 << 1 << 1 << false << true << true << true;
    // "views" stays true while "opens" is false: viewLog mirrors its own global, and only
    // OpenLogAtEnd also takes saveLog into account.
    QTest::newRow("save log 0") << 1 << 0 << 1 << true << false << true << false;
    QTest::newRow("save log 2") << 1 << 2 << 1 << true << false << true << false;
    QTest::newRow("save log -1") << 1 << -1 << 1 << true << false << true << false;
    QTest::newRow("view log 0") << 1 << 1 << 0 << true << true << false << false;
    QTest::newRow("view log 2") << 1 << 1 << 2 << true << true << false << false;
    QTest::newRow("view log -1") << 1 << 1 << -1 << true << true << false << false;
    // Mixed.
    QTest::newRow("all 0, as at process start") << 0 << 0 << 0 << false << false << false << false;
    QTest::newRow("view log on, save log 0") << 0 << 0 << 1 << false << false << true << false;
    QTest::newRow("view log on, save log 2") << -1 << 2 << 1 << false << false << true << false;
    QTest::newRow("view log 0, move directly") << 0 << 1 << 0 << false << true << false << false;
    // Nonzero values throughout, so a plain truth test in place of a comparison with 1 would fail
    // here.
    QTest::newRow("none is 1") << -1 << 2 << -1 << false << false << false << false;
  }

  void eachOptionCountsOnlyWhereItHoldsOne() {
    QFETCH(int32_t, method);
    QFETCH(int32_t, saveLog);
    QFETCH(int32_t, viewLog);
    QFETCH(bool, copies);
    QFETCH(bool, saves);
    QFETCH(bool, views);
    QFETCH(bool, opens);
    g_nMoveMethod = method;
    g_bSaveLog = saveLog;
    g_bViewLog = viewLog;
    // Any method but 1 expects a direct move: 2 and -1 give the same as 0.
    const zentabi::MoveMethod expected = copies ? zentabi::kCopyThenDelete : zentabi::kMoveDirectly;

    const zentabi::Options options = zentabi::CurrentOptions();
    QCOMPARE(options.moveMethod, expected);
    QCOMPARE(options.saveLog, saves);
    QCOMPARE(options.viewLog, views);
    QCOMPARE(options.OpenLogAtEnd(), opens);
    // The plan's marks before Start follow the same method.
    QCOMPARE(zentabi::CurrentMoveMethod(), expected);
  }

  void theIndexStyleGoesAsItIs() {
    g_indexStyle = zentabi::IndexStyle::kSyllabaryRow;
    QCOMPARE(zentabi::CurrentOptions().indexStyle, zentabi::IndexStyle::kSyllabaryRow);
  }
};

// No widget is created here, so a QCoreApplication is enough and the test needs no display.
QTEST_GUILESS_MAIN(CurrentOptionsTest)
#include "CurrentOptionsTest.moc"
