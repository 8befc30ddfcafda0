// A folder text without its final "/" (as a file manager copies a path), over
// real folders: where it names a folder the count line shows a hint, whole,
// and says it to screen readers, and Enter in the box adds the "/", which
// lists the folder; a file, a missing path or a text ending in "/" gets no
// hint, and Enter leaves it be. The disk is asked off the UI thread: a disk
// that does not answer leaves the window answering, and an answer for a text
// replaced meanwhile never counts.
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

#include "../kit/ByteNames.h"
#include "CSorterDlg.h"
#include "DisplayCodePage.h"
#include "DroppedPathLookup.h"
#include "FaultyFileSystem.h"
#include "MessageBox.h"
#include "Resource.h"
#include "ScanWait.h"
#include "SharedState.h"
#include "naming/CodePage.h"

namespace {

using namespace testing_bytes;

const QString kHint = QStringLiteral("末尾に / を付けると一覧します");

// Holds every call of the file system it is put before until opened.
class Gate {
 public:
  void Pass() {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_open; });
  }
  void Open() {
    std::lock_guard lock(m_mutex);
    m_open = true;
    m_changed.notify_all();
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_open = false;
};

// Until the disk has said whether the text names a folder, and any scan has ended.
void WaitForLook(const CSorterDlg& window) {
  while (window.IsLookingAtFolder()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  WaitForScan(window);
}

}  // namespace

class UnslashedFolderTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> m_root;
  std::unique_ptr<CSorterDlg> m_dialog;

  std::string Root() const { return m_root->path().toStdString(); }
  QLineEdit* Box() const { return qobject_cast<QLineEdit*>(m_dialog->ControlWidget(IDC_FOLDER_EDIT)); }
  QLabel* CountLabel() const { return qobject_cast<QLabel*>(m_dialog->ControlWidget(IDC_FILE_COUNT)); }
  int ListedRows() const {
    return qobject_cast<QTableView*>(m_dialog->ControlWidget(IDC_FILE_LIST))->model()->rowCount();
  }

  // The hint's words as the eye sees them, empty when no hint shows.
  QString ShownHint() const {
    for (const QLabel* label : CountLabel()->findChildren<QLabel*>()) {
      if (label->isVisible() && !label->text().isEmpty()) return label->text().remove('\n');
    }
    return {};
  }

  // The count line holds its number and the hint whole: the hint lies
  // within the count's area, after the number, and needs no more room than
  // it has there.
  void CheckHintFits() const {
    QLabel* count = CountLabel();
    const QLabel* hint = nullptr;
    for (const QLabel* label : count->findChildren<QLabel*>()) {
      if (label->isVisible()) hint = label;
    }
    QVERIFY(hint != nullptr);
    QVERIFY(count->rect().contains(hint->geometry()));
    QVERIFY(hint->x() >= count->fontMetrics().horizontalAdvance(count->text()));
    QVERIFY(hint->sizeHint().width() <= hint->width());
    QVERIFY(hint->sizeHint().height() <= hint->height());
    // The count's area ends before the buttons and inside the window.
    const QRect area(count->mapTo(m_dialog.get(), QPoint(0, 0)), count->size());
    QVERIFY(!area.intersects(m_dialog->ControlWidget(IDOK)->geometry().translated(
        m_dialog->ControlWidget(IDOK)->parentWidget()->mapTo(m_dialog.get(), QPoint(0, 0)))));
    QVERIFY(m_dialog->rect().contains(area));
  }

 private slots:
  void initTestCase() { UseActiveCodePageForDisplay(); }

  void init() {
    zentabi::SelectActiveCodePage("UTF-8");
    kit::MessageBoxSeam::Reset();
    g_strFolder.clear();
    g_szStartDir.clear();
    g_nFileCount = 0;
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    m_dialog = std::make_unique<CSorterDlg>();
    QVERIFY(m_dialog->Create());
  }

  void cleanup() {
    m_dialog.reset();
    EmptyFolder(Root());
    m_root.reset();
    zentabi::SelectActiveCodePage("UTF-8");
  }

  void aHintWhereTheTextNamesAFolderAndEnterAddsTheSlash_data() {
    QTest::addColumn<QByteArray>("codeset");
    QTest::addColumn<QByteArray>("text");  // under the temporary folder
    QTest::addColumn<bool>("hinted");
    QTest::addColumn<int>("rowsOnEnter");  // what the folder lists once Enter added the "/"
    QTest::newRow("folder without its slash") << QByteArray("UTF-8") << QByteArray("写真") << true << 2;
    QTest::newRow("link to a folder") << QByteArray("UTF-8") << QByteArray("link") << true << 2;
    QTest::newRow("folder named in code page 932")
        << QByteArray("CP932") << QByteArray("\x8E\xCA\x90\x5E") << true << 2;
    QTest::newRow("folder with its slash") << QByteArray("UTF-8") << QByteArray("写真/") << false << 2;
    QTest::newRow("a file") << QByteArray("UTF-8") << QByteArray("写真/a.txt") << false << 0;
    QTest::newRow("missing") << QByteArray("UTF-8") << QByteArray("無い") << false << 0;
    QTest::newRow("empty") << QByteArray("UTF-8") << QByteArray() << false << 0;
  }

  void aHintWhereTheTextNamesAFolderAndEnterAddsTheSlash() {
    QFETCH(QByteArray, codeset);
    QFETCH(QByteArray, text);
    QFETCH(bool, hinted);
    QFETCH(int, rowsOnEnter);
    zentabi::SelectActiveCodePage(codeset.toStdString());
    const std::string folder = Root() + "/" + (codeset == "CP932" ? text.toStdString() : "写真");
    QVERIFY(MakeFolders(folder + "/A"));
    QVERIFY(Touch(folder + "/a.txt"));
    QVERIFY(Touch(folder + "/b.txt"));
    QVERIFY(::symlink(folder.c_str(), (Root() + "/link").c_str()) == 0);
    const std::string path = text.isEmpty() ? std::string() : Root() + "/" + text.toStdString();
    const QString shown = QString::fromStdString(zentabi::ActiveCodePage().ToUtf8(path));

    m_dialog->SetDlgItemText(IDC_FOLDER_EDIT, shown);
    WaitForLook(*m_dialog);
    QCOMPARE(g_strFolder, path);
    const QString said = hinted ? kHint : QString();
    QCOMPARE(ShownHint(), said);
    QCOMPARE(CountLabel()->accessibleDescription(), said);
    QCOMPARE(CountLabel()->toolTip(), said);
    QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(CountLabel());
    QCOMPARE(spoken->text(QAccessible::Description), said);
    if (hinted) {
      QCOMPARE(m_dialog->GetDlgItemText(IDC_FILE_COUNT), QStringLiteral("0"));
      CheckHintFits();
    }

    // Enter is Start, as before, only where the text ended in "/" already;
    // where it adds the "/", Start waits for the scan.
    kit::MessageBoxSeam::SetNextAnswer(IDNO);
    QTest::keyClick(Box(), Qt::Key_Return);
    WaitForLook(*m_dialog);
    QCOMPARE(kit::MessageBoxSeam::Shown().size(), size_t(text.endsWith('/') ? 1 : 0));
    QCOMPARE(g_strFolder, hinted ? path + "/" : path);
    QCOMPARE(Box()->text(), hinted ? shown + "/" : shown);
    QCOMPARE(ListedRows(), rowsOnEnter);
    QCOMPARE(m_dialog->GetDlgItemText(IDC_FILE_COUNT), QString::number(rowsOnEnter));
    QCOMPARE(m_dialog->GetDlgItem(IDOK)->IsWindowEnabled(), rowsOnEnter > 0);
    QVERIFY(ShownHint().isEmpty());
    QVERIFY(CountLabel()->accessibleDescription().isEmpty());
  }

  // Typing on past the folder's name takes the hint away; taking the typing
  // back brings it again.
  void theHintFollowsTheText() {
    QVERIFY(MakeFolders(Root() + "/写真"));
    m_dialog->SetDlgItemText(IDC_FOLDER_EDIT, m_root->filePath("写真"));
    WaitForLook(*m_dialog);
    QCOMPARE(ShownHint(), kHint);
    Box()->end(false);
    QTest::keyClick(Box(), 'x');
    WaitForLook(*m_dialog);
    QVERIFY(ShownHint().isEmpty());
    QVERIFY(CountLabel()->accessibleDescription().isEmpty());
    QTest::keyClick(Box(), Qt::Key_Backspace);
    WaitForLook(*m_dialog);
    QCOMPARE(ShownHint(), kHint);
    QCOMPARE(CountLabel()->accessibleDescription(), kHint);
  }

  void aDiskThatDoesNotAnswerLeavesTheWindowAnswering() {
    QVERIFY(MakeFolders(Root() + "/写真"));
    QVERIFY(Touch(Root() + "/写真/a.txt"));
    Gate gate;
    zentabi::FaultyFileSystem held;
    held.BeforeEachCall([&gate](zentabi::FsCall) { gate.Pass(); });
    m_dialog->SetScanFileSystem(held);

    // The disk holds the look; the window goes on.
    m_dialog->SetDlgItemText(IDC_FOLDER_EDIT, m_root->filePath("写真"));
    QVERIFY(m_dialog->IsLookingAtFolder());
    QVERIFY(ShownHint().isEmpty());
    QCOMPARE(m_dialog->GetDlgItemText(IDC_FILE_COUNT), QStringLiteral("0"));
    QTest::keyClick(Box(), Qt::Key_Return);
    QCOMPARE(Box()->text(), m_root->filePath("写真"));

    // A file replaces the folder before the disk answers: the folder's
    // answer never counts.
    m_dialog->SetDlgItemText(IDC_FOLDER_EDIT, m_root->filePath("写真/a.txt"));
    gate.Open();
    WaitForLook(*m_dialog);
    QVERIFY(ShownHint().isEmpty());
    QVERIFY(CountLabel()->accessibleDescription().isEmpty());

    // Once the disk answers, the hint comes.
    m_dialog->SetDlgItemText(IDC_FOLDER_EDIT, m_root->filePath("写真"));
    WaitForLook(*m_dialog);
    QCOMPARE(ShownHint(), kHint);

    m_dialog.reset();
    while (DroppedPathLookup::LookupsRunning() > 0) std::this_thread::yield();
  }
};

QTEST_MAIN(UnslashedFolderTest)
#include "UnslashedFolderTest.moc"
