// The main window's scan on its worker thread, over real folders, with a file
// system that holds the scan's calls at a gate where a test needs it slow: a
// newer text cancels the scan before it and its rows never show; Start waits
// for the scan, while the count says the folder is being read; closing the
// window during a slow scan returns without it and the scan stops; and the
// list, count and Start end as the scan done on the spot gives them, on a
// table of folders.
#include <QAccessible>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "../kit/ByteNames.h"
#include "CSorterDlg.h"
#include "FaultyFileSystem.h"
#include "FolderScanner.h"
#include "MessageBox.h"
#include "PlanMarks.h"
#include "Resource.h"
#include "ScanWait.h"
#include "SharedState.h"
#include "log/RunLog.h"
#include "naming/CodePage.h"
#include "plan/FolderScan.h"

namespace {

using namespace testing_bytes;

constexpr char kReading[] = "読み込み中...";

// Holds every call of the file system it is put before until opened.
class Gate {
 public:
  void Pass() {
    std::unique_lock lock(m_mutex);
    ++m_held;
    m_changed.notify_all();
    m_changed.wait(lock, [&] { return m_open; });
  }
  void Open() {
    std::lock_guard lock(m_mutex);
    m_open = true;
    m_changed.notify_all();
  }
  // Returns once a call waits at the gate.
  void WaitUntilHeld() {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_held > 0; });
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  int m_held = 0;
  bool m_open = false;
};

struct Row {
  std::string name, index, result;
  QString description;  // what the row's mark says
  bool operator==(const Row&) const = default;
};

QString DescriptionOf(uint32_t data) {
  return data == 0 ? QString() : PlanMarkText(PlanMarkOf(data), zentabi::CurrentMoveMethod());
}

// What the scan on the spot gives: its rows, count and Start.
class SpotList : public zentabi::PlanList {
 public:
  void RemoveAllRows() override { rows.clear(); }
  int32_t AppendRow(const std::string& fileName) override {
    rows.push_back({fileName, "", "", {}});
    return static_cast<int32_t>(rows.size() - 1);
  }
  void SetIndexFolder(int32_t row, const std::string& indexFolder) override {
    rows.at(row).index = indexFolder;
  }
  void EnableStart() override { startEnabled = true; }
  void SetPlanFlags(int32_t row, zentabi::PlanFlags flags) override {
    rows.at(row).description = DescriptionOf(WithScanFlags(0, flags));
  }
  std::string ReadCell(int32_t, int) override { return {}; }
  void SetResult(int32_t, const std::string&) override {}

  std::vector<Row> rows;
  bool startEnabled = false;
};

}  // namespace

class ScanWindowTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> m_root;
  std::string m_files;  // four files, one of them taken in its index folder
  std::unique_ptr<Gate> m_gate;
  std::unique_ptr<zentabi::FaultyFileSystem> m_slow;
  std::unique_ptr<CSorterDlg> m_dialog;

  std::string Root() const { return m_root->path().toStdString(); }
  bool StartEnabled() const { return m_dialog->GetDlgItem(IDOK)->IsWindowEnabled(); }
  QString Count() const { return m_dialog->GetDlgItemText(IDC_FILE_COUNT); }
  QTableView* List() const { return qobject_cast<QTableView*>(m_dialog->ControlWidget(IDC_FILE_LIST)); }
  void SetFolder(const std::string& text) {
    m_dialog->SetDlgItemText(IDC_FOLDER_EDIT, QString::fromStdString(zentabi::ActiveCodePage().ToUtf8(text)));
  }

  // The rows the view shows: their raw cells and what their marks say.
  std::vector<Row> ShownRows() const {
    QCoreApplication::processEvents();
    std::vector<Row> rows;
    QAbstractItemModel* model = List()->model();
    for (int32_t row = 0; row < model->rowCount(); ++row) {
      rows.push_back({m_dialog->ReadCell(row, zentabi::kColumnName),
                      m_dialog->ReadCell(row, zentabi::kColumnIndexFolder),
                      m_dialog->ReadCell(row, zentabi::kColumnResult),
                      model->index(row, 0).data(Qt::AccessibleDescriptionRole).toString()});
    }
    return rows;
  }

  // Scans go through the gate from the next one on.
  void SlowScans() { m_dialog->SetScanFileSystem(*m_slow); }
  void QuickScans() { m_dialog->SetScanFileSystem(zentabi::PosixFileSystem()); }

  static void WaitForWorkers() {
    while (FolderScanner::WorkersRunning() > 0) std::this_thread::yield();
  }

 private slots:
  void init() {
    zentabi::SelectActiveCodePage("UTF-8");
    kit::MessageBoxSeam::Reset();
    g_strFolder.clear();
    g_szStartDir.clear();
    g_nFileCount = 0;
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    m_files = Root() + "/files/";
    QVERIFY(MakeFolders(m_files + "A"));
    for (const char* name : {"a.txt", "b.txt", "c.txt", "A/a.txt"}) QVERIFY(Touch(m_files + name));
    m_gate = std::make_unique<Gate>();
    m_slow = std::make_unique<zentabi::FaultyFileSystem>();
    m_slow->BeforeEachCall([gate = m_gate.get()](zentabi::FsCall) { gate->Pass(); });
    m_dialog = std::make_unique<CSorterDlg>();
    QVERIFY(m_dialog->Create());
  }

  void cleanup() {
    m_dialog.reset();
    // No worker may outlive the file system it reads through.
    m_gate->Open();
    WaitForWorkers();
    m_slow.reset();
    m_gate.reset();
    EmptyFolder(Root());
    m_root.reset();
  }

  void aReplacedScanStopsAndItsRowsNeverShow() {
    const std::string other = Root() + "/other/";
    QVERIFY(MakeFolders(other));
    QVERIFY(Touch(other + "z.txt"));
    SlowScans();
    SetFolder(m_files);
    m_gate->WaitUntilHeld();  // the scan of files/ waits for its first call
    QuickScans();
    SetFolder(other);
    WaitForScan(*m_dialog);
    const std::vector<Row> otherRows{{"z.txt", "Z", "", {}}};
    QCOMPARE(ShownRows(), otherRows);
    QCOMPARE(Count(), QStringLiteral("1"));

    // The old scan goes on from its first call and stops at its first entry.
    m_gate->Open();
    WaitForWorkers();
    QCoreApplication::processEvents();
    QCOMPARE(ShownRows(), otherRows);
    QCOMPARE(Count(), QStringLiteral("1"));
    QVERIFY(!m_dialog->IsScanning());
    QCOMPARE(m_slow->Calls(zentabi::FsCall::kFstatAt), 0L);
  }

  // The home folder chosen: the runs folder inside it is never listed, and
  // the count says a folder of the program's own was left out, to the eye
  // and to screen readers; a folder without any says nothing of it.
  void theCountSaysWhenTheProgramsOwnFoldersAreLeftOut() {
    const std::string home = Root() + "/home/";
    QVERIFY(MakeFolders(home + ".local/state"));
    QVERIFY(Touch(home + "z.txt"));
    const QByteArray saved = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", QByteArray::fromStdString(home + ".local/state"));
    SetFolder(home);
    WaitForScan(*m_dialog);
    qputenv("XDG_STATE_HOME", saved);
    QCOMPARE(ShownRows(), (std::vector<Row>{{"z.txt", "Z", "", {}}}));
    QLabel* count = qobject_cast<QLabel*>(m_dialog->ControlWidget(IDC_FILE_COUNT));
    QVERIFY(count != nullptr);
    const QString said = QStringLiteral("Zentabi のフォルダ 1 件は対象外です。");
    QCOMPARE(Count(), QStringLiteral("1　（対象外 1 件）"));
    QCOMPARE(count->accessibleDescription(), said);
    QCOMPARE(count->toolTip(), said);
    // The label holds the whole count where the window puts it.
    QVERIFY(count->sizeHint().width() <= count->width());

    SetFolder(m_files);
    WaitForScan(*m_dialog);
    QCOMPARE(Count(), QStringLiteral("3"));
    QVERIFY(count->accessibleDescription().isEmpty());
    QVERIFY(count->toolTip().isEmpty());
  }

  void startWaitsForTheScanWhileTheCountSaysTheFolderIsRead() {
    const std::string other = Root() + "/other/";
    QVERIFY(MakeFolders(other));
    QVERIFY(Touch(other + "z.txt"));
    SetFolder(other);
    WaitForScan(*m_dialog);
    QVERIFY(StartEnabled());

    SlowScans();
    SetFolder(m_files);
    QVERIFY(!StartEnabled());
    QLabel* count = qobject_cast<QLabel*>(m_dialog->ControlWidget(IDC_FILE_COUNT));
    QVERIFY(count != nullptr);
    // Until the reading text shows, Start stays disabled; the window answers.
    while (Count() != QString::fromUtf8(kReading)) {
      QVERIFY(!StartEnabled());
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    QVERIFY(!StartEnabled());
    QVERIFY(!count->accessibleDescription().isEmpty());
    QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(count);
    QVERIFY(spoken != nullptr);
    QCOMPARE(spoken->text(QAccessible::Name), QString::fromUtf8(kReading));
    // Enter cannot start on rows the scan has not replaced yet.
    QTest::keyClick(m_dialog->ControlWidget(IDC_FOLDER_EDIT), Qt::Key_Return);
    QVERIFY(kit::MessageBoxSeam::Shown().empty());

    m_gate->Open();
    WaitForScan(*m_dialog);
    QVERIFY(StartEnabled());
    QCOMPARE(Count(), QStringLiteral("3"));
    QCOMPARE(g_nFileCount, 3);
    QVERIFY(count->accessibleDescription().isEmpty());
  }

  void closingDuringASlowScanEndsTheWindowAndTheScan() {
    SlowScans();
    SetFolder(m_files);
    m_gate->WaitUntilHeld();
    QVERIFY(m_dialog->IsScanning());
    m_dialog->close();
    QVERIFY(!m_dialog->isVisible());
    QVERIFY(!m_dialog->IsScanning());
    m_dialog.reset();
    QCOMPARE(FolderScanner::WorkersRunning(), 1);  // still held at the gate

    m_gate->Open();
    WaitForWorkers();
    QCoreApplication::processEvents();
    // Stopped at its first entry, not read to the end.
    QCOMPARE(m_slow->Calls(zentabi::FsCall::kFstatAt), 0L);
  }

  void theListEndsAsTheScanOnTheSpotGivesIt_data() {
    QTest::addColumn<QByteArray>("folder");
    QTest::addColumn<bool>("startBefore");
    QTest::addColumn<bool>("unreadable");
    const QByteArray kinds[] = {"files", "empty", "missing", "bytes", "subfolders", "aFile"};
    for (const QByteArray& kind : kinds) {
      for (bool before : {false, true}) {
        QTest::newRow((kind + (before ? ", Start enabled before" : "")).constData())
            << kind << before << false;
      }
    }
    QTest::newRow("unreadable") << QByteArray("files") << true << true;
  }

  void theListEndsAsTheScanOnTheSpotGivesIt() {
    QFETCH(QByteArray, folder);
    QFETCH(bool, startBefore);
    QFETCH(bool, unreadable);
    QVERIFY(MakeFolders(Root() + "/empty"));
    QVERIFY(MakeFolders(Root() + "/subfolders/A"));
    QVERIFY(MakeFolders(Root() + "/subfolders/B"));
    QVERIFY(MakeFolders(Root() + "/bytes"));
    for (const char* name : {"\xFF\x80name", "\x83\x5C\x83\x74.txt", "ok.txt"})
      QVERIFY(Touch(Root() + "/bytes/" + name));
    QVERIFY(Touch(Root() + "/aFile"));
    const std::string text = Root() + "/" + folder.toStdString() + "/";

    if (startBefore) {
      SetFolder(m_files);
      WaitForScan(*m_dialog);
      QVERIFY(StartEnabled());
      QVERIFY(!ShownRows().empty());
    }
    zentabi::FaultyFileSystem refusing;
    if (unreadable) {
      refusing.FailWhere(
          zentabi::FsCall::kOpenAt, [&](const std::string& path) { return path == text; }, EACCES);
      m_dialog->SetScanFileSystem(refusing);
    }
    SpotList spot;
    const int32_t count = zentabi::ScanFolder(text, spot, zentabi::FileServices(refusing),
                                              zentabi::ActiveCodePage(), zentabi::LogPathFor(g_szStartDir));
    SetFolder(text);
    WaitForScan(*m_dialog);
    if (unreadable) QVERIFY(refusing.InjectedFailures() == 2);

    QCOMPARE(ShownRows(), spot.rows);
    if (folder == "files" && !unreadable)
      QVERIFY(!spot.rows.front().description.isEmpty());  // a.txt is taken in A
    QCOMPARE(Count(), QString::number(count));
    QCOMPARE(g_nFileCount, count);
    // The newest scan alone decides.
    QCOMPARE(StartEnabled(), spot.startEnabled && count > 0);
  }
};

QTEST_MAIN(ScanWindowTest)
#include "ScanWindowTest.moc"
