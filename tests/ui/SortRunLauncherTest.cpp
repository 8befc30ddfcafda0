// The run as the windows start it, over a real folder: every part of its
// input comes from the process-wide state at the time of the call (the
// folder, the row count, each option, the log's folder, the abort flag read
// while the run goes on), and the failure count comes back.
#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <string>

#include "MemoryViews.h"
#include "SharedState.h"
#include "SortRunLauncher.h"

namespace {

// Gives the file's inode number, or 0 when stat fails. Callers check for 0 first, since two
// missing files would otherwise compare as equal.
ino_t Inode(const QString& path) {
  struct stat info {};
  return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

}  // namespace

// Each test sets the globals, calls RunSortFromGlobals with an in-memory list and view, then
// checks the real files on disk. Qt Test runs init and cleanup around every test function and data
// row.
class SortRunLauncherTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> m_root;
  QString m_folder, m_startDir;
  zentabi::testing::MemoryPlanList m_plan;
  zentabi::testing::MemoryProgressView m_view;

  QString LogPath() const { return m_startDir + "/Zentabi.log"; }
  QString InIndex(const QString& index, const QString& name) const {
    return m_folder + "/" + index + "/" + name;
  }

 private slots:
  void init() {
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    QDir root(m_root->path());
    QVERIFY(root.mkpath("files") && root.mkpath("start"));
    m_folder = root.filePath("files");
    m_startDir = root.filePath("start");
    // One test object serves all the tests, so rows, results and callbacks left by the previous
    // one must be dropped here.
    m_plan = {};
    m_view = {};
    for (const char* name : {"alpha.txt", "beta.txt", "gamma.txt"}) {
      QFile file(m_folder + "/" + name);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(name);
      // The index folder is the name's first letter in upper case: for beta.txt, 'b' - 'a' + 'A'
      // gives "B". This holds only for names starting with a lowercase ASCII letter.
      m_plan.Add(name, std::string(1, static_cast<char>(name[0] - 'a' + 'A')));
    }
    g_strFolder = QFile::encodeName(m_folder).toStdString() + "/";
    g_szStartDir = QFile::encodeName(m_startDir).toStdString();
    g_nFileCount = m_plan.Count();
    g_nMoveMethod = 0;
    g_bSaveLog = g_bViewLog = 1;
    g_bAbort = 0;
  }

  // The globals outlive the test object's folders, so they are cleared along with the temporary
  // directory they point into.
  void cleanup() {
    m_root.reset();
    g_strFolder.clear();
    g_szStartDir.clear();
    g_nFileCount = g_nMoveMethod = g_bSaveLog = g_bViewLog = 0;
    g_bAbort = 0;
  }

  void eachOptionComesFromItsGlobal_data() {
    QTest::addColumn<int>("method");
    QTest::addColumn<int>("saveLog");
    QTest::addColumn<int>("viewLog");
    QTest::addColumn<bool>("copied");
    QTest::addColumn<bool>("logged");
    QTest::addColumn<bool>("opened");
    QTest::newRow("move directly, log, view it") << 0 << 1 << 1 << false << true << true;
    QTest::newRow("copy then delete, no log") << 1 << 0 << 1 << true << false << false;
    QTest::newRow("copy then delete, log, do not view it") << 1 << 1 << 0 << true << true << false;
  }

  void eachOptionComesFromItsGlobal() {
    QFETCH(int, method);
    QFETCH(int, saveLog);
    QFETCH(int, viewLog);
    QFETCH(bool, copied);
    QFETCH(bool, logged);
    QFETCH(bool, opened);
    g_nMoveMethod = method;
    g_bSaveLog = saveLog;
    g_bViewLog = viewLog;
    // A rename within one file system keeps the inode. A copy gets a new one, because the source
    // still exists while the copy is made. Comparing the two numbers therefore tells the move
    // methods apart.
    const ino_t before = Inode(m_folder + "/alpha.txt");
    QVERIFY(before != 0);

    QCOMPARE(RunSortFromGlobals(m_plan, m_view).failures, 0);

    const ino_t after = Inode(InIndex("A", "alpha.txt"));
    QVERIFY(after != 0);
    QCOMPARE(after != before, copied);
    QCOMPARE(QFile::exists(LogPath()), logged);
    QCOMPARE(m_view.opened.size(), size_t(opened ? 1 : 0));
    // Indexing is valid only when a log was opened; the size check above has already returned from
    // the test on a mismatch.
    if (opened) QCOMPARE(QString::fromStdString(m_view.opened[0]), LogPath());
    QVERIFY(!QFile::exists(m_folder + "/Zentabi.log"));
  }

  void walksTheCountedRowsOfTheFolderText() {
    // The plan still holds three rows, so gamma.txt must stay in place with an empty result.
    g_nFileCount = 2;
    QCOMPARE(RunSortFromGlobals(m_plan, m_view).failures, 0);
    QVERIFY(QFile::exists(InIndex("A", "alpha.txt")));
    QVERIFY(QFile::exists(InIndex("B", "beta.txt")));
    QVERIFY(QFile::exists(m_folder + "/gamma.txt"));
    QCOMPARE(m_plan.Column(zentabi::kColumnResult), (std::vector<std::string>{"OK", "OK", ""}));
    // The log's header names the folder as the globals hold it.
    QFile log(LogPath());
    QVERIFY(log.open(QIODevice::ReadOnly));
    QVERIFY(log.readLine().startsWith(QByteArray::fromStdString(g_strFolder)));
  }

  void anAbortDuringTheRunStopsTheRowsAfter() {
    // The flag is set while alpha.txt is the current file. That file is still finished, the two
    // after it stay, and rows never reached do not count as failures.
    m_view.onLabel = [](const std::string& name) {
      if (name == "alpha.txt") g_bAbort = 1;
    };
    QCOMPARE(RunSortFromGlobals(m_plan, m_view).failures, 0);
    QVERIFY(QFile::exists(InIndex("A", "alpha.txt")));
    QVERIFY(QFile::exists(m_folder + "/beta.txt"));
    QVERIFY(QFile::exists(m_folder + "/gamma.txt"));
  }

  void returnsHowManyFilesFailed() {
    // The sources vanish after the plan was built, so rows 0 and 2 fail, while beta.txt between
    // them is still sorted: two failures.
    QVERIFY(QFile::remove(m_folder + "/alpha.txt"));
    QVERIFY(QFile::remove(m_folder + "/gamma.txt"));
    QCOMPARE(RunSortFromGlobals(m_plan, m_view).failures, 2);
    QCOMPARE(m_plan.Column(zentabi::kColumnResult), (std::vector<std::string>{"NG", "OK", "NG"}));
  }
};

QTEST_GUILESS_MAIN(SortRunLauncherTest)
#include "SortRunLauncherTest.moc"
