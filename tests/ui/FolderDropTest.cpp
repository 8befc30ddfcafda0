// A drop on the main window, synthesised as a file manager's: a folder's or
// a file's file URL puts the folder in the folder text and lists it, on the
// window and on the folder box alike; other URLs, text, several URLs and
// paths that are not there get no drop cursor and change nothing; nothing is
// taken while the progress window or another modal window is up. Names keep
// their percent-decoded bytes. A disk that does not answer holds up no drag
// event: the drag gets its drop cursor once the disk has answered.
#include <QDialog>
#include <QDir>
#include <QDragEnterEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QScopeGuard>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "../kit/ByteNames.h"
#include "CMoveProgressDlg.h"
#include "CSorterDlg.h"
#include "DisplayCodePage.h"
#include "DroppedPathLookup.h"
#include "FaultyFileSystem.h"
#include "FolderDropTarget.h"
#include "FolderScanner.h"
#include "Resource.h"
#include "ScanWait.h"
#include "SharedState.h"
#include "naming/CodePage.h"

namespace {

using namespace testing_bytes;

constexpr char kBefore[] = "/before/";

std::unique_ptr<QMimeData> UriList(const QByteArray& list) {
  auto data = std::make_unique<QMimeData>();
  data->setData("text/uri-list", list);
  return data;
}

// Sends a drag's entry or move to widget, set up to fail unless the window
// decides: pre-accepted where refusal is expected, pre-ignored where
// acceptance is.
template <typename DragEvent>
bool Answers(QWidget* widget, const QMimeData& data, bool expected) {
  DragEvent event(widget->rect().center(), Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &data,
                  Qt::LeftButton, Qt::NoModifier);
  event.setAccepted(!expected);
  QApplication::sendEvent(widget, &event);
  if (event.isAccepted() && event.dropAction() != Qt::CopyAction) return false;
  return event.isAccepted();
}

bool DragEnters(QWidget* widget, const QMimeData& data, bool expected) {
  return Answers<QDragEnterEvent>(widget, data, expected);
}

bool DragMoves(QWidget* widget, const QMimeData& data, bool expected) {
  return Answers<QDragMoveEvent>(widget, data, expected);
}

void Drops(QWidget* widget, const QMimeData& data) {
  QDropEvent drop(QPointF(widget->rect().center()), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                  Qt::NoModifier);
  QApplication::sendEvent(widget, &drop);
}

// A disk that does not answer: every call waits until Release, or lets go
// after a timeout that counts as a failure.
class StuckDisk {
 public:
  StuckDisk() {
    m_fs.BeforeEachCall([this](zentabi::FsCall) {
      std::unique_lock lock(m_mutex);
      m_waiting = true;
      if (!m_releasedChanged.wait_for(lock, std::chrono::seconds(10), [this] { return m_released; }))
        m_timedOut = true;
      m_waiting = false;
    });
  }
  // A lookup still on the disk lets go of it before it goes.
  ~StuckDisk() {
    Release();
    while (DroppedPathLookup::LookupsRunning() > 0) std::this_thread::yield();
  }
  StuckDisk(const StuckDisk&) = delete;
  StuckDisk& operator=(const StuckDisk&) = delete;

  zentabi::FileSystem& Fs() { return m_fs; }
  bool Waiting() {
    std::lock_guard lock(m_mutex);
    return m_waiting;
  }
  bool TimedOut() {
    std::lock_guard lock(m_mutex);
    return m_timedOut;
  }
  void Release() {
    {
      std::lock_guard lock(m_mutex);
      m_released = true;
    }
    m_releasedChanged.notify_all();
  }
  // Calls from now on wait again.
  void Hold() {
    std::lock_guard lock(m_mutex);
    m_released = false;
  }

 private:
  zentabi::FaultyFileSystem m_fs;
  std::mutex m_mutex;
  std::condition_variable m_releasedChanged;
  bool m_released = false;
  bool m_waiting = false;
  bool m_timedOut = false;
};

}  // namespace

class FolderDropTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> m_root;
  std::string m_rootBytes;
  std::unique_ptr<CSorterDlg> m_dialog;

  QLineEdit* Edit() const { return qobject_cast<QLineEdit*>(m_dialog->ControlWidget(IDC_FOLDER_EDIT)); }
  int Rows() const {
    return qobject_cast<QTableView*>(m_dialog->ControlWidget(IDC_FILE_LIST))->model()->rowCount();
  }
  // Where a drop lands: the window itself, or the folder box on it.
  QWidget* Target(bool onTheBox) const { return onTheBox ? static_cast<QWidget*>(Edit()) : m_dialog.get(); }

  void ExpectRefused(const QMimeData& data) {
    for (bool onTheBox : {false, true}) {
      QVERIFY(!DragEnters(Target(onTheBox), data, false));
      Drops(Target(onTheBox), data);
      QCOMPARE(g_strFolder, std::string(kBefore));
      QCOMPARE(Edit()->text(), QString::fromLatin1(kBefore));
    }
  }

 private slots:
  void initTestCase() { UseActiveCodePageForDisplay(); }

  void init() {
    zentabi::SelectActiveCodePage("UTF-8");
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    m_rootBytes = m_root->path().toStdString();
    QVERIFY(MakeFolders(m_rootBytes + "/写真 1/R"));
    for (const char* name : {"readme.txt", "あいう.txt"}) QVERIFY(Touch(m_rootBytes + "/写真 1/" + name));
    QVERIFY(MakeFolders(m_rootBytes + "/\x8E\x8A\x90\x5E"));
    QVERIFY(Touch(m_rootBytes + "/\x8E\x8A\x90\x5E/\x83\x41.txt"));

    m_dialog = std::make_unique<CSorterDlg>();
    QVERIFY(m_dialog->Create());
    m_dialog->SetDlgItemText(IDC_FOLDER_EDIT, QString::fromLatin1(kBefore));
  }

  void cleanup() {
    m_dialog.reset();
    // No scan may outlive the test's file system, nor the program's at exit.
    while (FolderScanner::WorkersRunning() > 0 || DroppedPathLookup::LookupsRunning() > 0)
      std::this_thread::yield();
    EmptyFolder(m_rootBytes);
    m_root.reset();
  }

  void aFolderOrAFilePutsItsFolder_data() {
    QTest::addColumn<QByteArray>("list");  // <root> stands for the temporary folder, encoded
    QTest::addColumn<QByteArray>("folder");
    QTest::addColumn<int>("rows");
    QTest::newRow("folder") << QByteArray("file://<root>/%E5%86%99%E7%9C%9F%201\r\n")
                            << QByteArray("<root>/写真 1/") << 2;
    QTest::newRow("folder with a final slash, no line end")
        << QByteArray("file://<root>/%E5%86%99%E7%9C%9F%201/") << QByteArray("<root>/写真 1/") << 2;
    QTest::newRow("file") << QByteArray("file://<root>/%E5%86%99%E7%9C%9F%201/readme.txt\r\n")
                          << QByteArray("<root>/写真 1/") << 2;
    QTest::newRow("localhost, after a comment")
        << QByteArray("# from a file manager\r\nFILE://LocalHost<root>/%E5%86%99%E7%9C%9F%201\r\n")
        << QByteArray("<root>/写真 1/") << 2;
    QTest::newRow("the index folder within")
        << QByteArray("file:<root>/%E5%86%99%E7%9C%9F%201/R") << QByteArray("<root>/写真 1/R/") << 0;
    QTest::newRow("Shift-JIS name, not UTF-8")
        << QByteArray("file://<root>/%8E%8A%90%5E\r\n") << QByteArray("<root>/\x8E\x8A\x90\x5E/") << 1;
    QTest::newRow("a file in the Shift-JIS folder")
        << QByteArray("file://<root>/%8E%8A%90%5E/%83A.txt") << QByteArray("<root>/\x8E\x8A\x90\x5E/") << 1;
  }

  void aFolderOrAFilePutsItsFolder() {
    QFETCH(QByteArray, list);
    QFETCH(QByteArray, folder);
    QFETCH(int, rows);
    list.replace("<root>", QUrl::toPercentEncoding(m_root->path(), "/"));
    folder.replace("<root>", QByteArray::fromStdString(m_rootBytes));
    const auto data = UriList(list);
    for (bool onTheBox : {false, true}) {
      m_dialog->SetDlgItemText(IDC_FOLDER_EDIT, QString::fromLatin1(kBefore));
      QVERIFY(DragEnters(Target(onTheBox), *data, true));
      Drops(Target(onTheBox), *data);
      QCOMPARE(QByteArray::fromStdString(g_strFolder), folder);
      QCOMPARE(Edit()->text(),
               QString::fromStdString(zentabi::ActiveCodePage().ToUtf8(folder.toStdString())));
      WaitForScan(*m_dialog);
      QCOMPARE(Rows(), rows);
      QCOMPARE(m_dialog->GetDlgItemText(IDC_FILE_COUNT), QString::number(rows));
    }
  }

  void anythingElseIsRefused_data() {
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QByteArray>("content");
    const QByteArray uris("text/uri-list");
    QTest::newRow("web address") << uris << QByteArray("https://example.org/<root>\r\n");
    QTest::newRow("file on another machine") << uris << QByteArray("file://elsewhere<root>\r\n");
    QTest::newRow("two folders") << uris << QByteArray("file://<root>/\r\nfile://<root>/%8E%8A%90%5E\r\n");
    QTest::newRow("path that is not there") << uris << QByteArray("file://<root>/nothing\r\n");
    QTest::newRow("broken escape") << uris << QByteArray("file://<root>/%8\r\n");
    QTest::newRow("escaped zero byte") << uris << QByteArray("file://<root>/%00\r\n");
    QTest::newRow("query") << uris << QByteArray("file://<root>?x\r\n");
    QTest::newRow("relative") << uris << QByteArray("file:tmp\r\n");
    QTest::newRow("empty list") << uris << QByteArray("# nothing\r\n");
    QTest::newRow("plain text naming a folder") << QByteArray("text/plain") << QByteArray("<root>");
  }

  void anythingElseIsRefused() {
    QFETCH(QByteArray, type);
    QFETCH(QByteArray, content);
    content.replace("<root>", QUrl::toPercentEncoding(m_root->path(), "/"));
    QMimeData data;
    data.setData(QString::fromLatin1(type), content);
    ExpectRefused(data);
  }

  void aDiskThatDoesNotAnswerHoldsUpNoDragEvent() {
    StuckDisk disk;
    const zentabi::FileServices services(disk.Fs());
    std::optional<std::string> put;
    FolderDropTarget target(services, [&](const std::string& folder) { put = folder; });
    QWidget window;
    auto* box = new QLineEdit(&window);
    target.Attach(window);
    // Qt sends a drag's moves and drop to the widget that took its entry, until
    // a drop: one that refuses ends the drag however the test ends.
    const auto endDrag = qScopeGuard([&window] { Drops(&window, QMimeData()); });
    const QByteArray root = "file://" + QUrl::toPercentEncoding(m_root->path(), "/");
    const auto folder = UriList(root + "/%E5%86%99%E7%9C%9F%201");
    const auto other = UriList(root + "/%8E%8A%90%5E");

    // Every event returns while the disk still holds the look at the folder;
    // the entry is taken, so that the moves keep coming, and they refuse.
    QVERIFY(DragEnters(&window, *folder, true));
    QVERIFY2(disk.Waiting(), "the drag's entry waited for the disk");
    for (QWidget* over : {&window, static_cast<QWidget*>(box)}) QVERIFY(!DragMoves(over, *folder, false));
    QVERIFY(disk.Waiting());
    // Once the disk answers, the next move shows the drop cursor.
    disk.Release();
    while (DroppedPathLookup::LookupsRunning() > 0) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QVERIFY(DragMoves(&window, *folder, true));
    Drops(&window, *folder);
    QCOMPARE(put, std::optional<std::string>(m_rootBytes + "/写真 1/"));

    // A drop before the disk has answered takes nothing, then or later.
    disk.Hold();
    QVERIFY(DragEnters(&window, *other, true));
    Drops(&window, *other);
    QVERIFY(disk.Waiting());
    disk.Release();
    while (DroppedPathLookup::LookupsRunning() > 0) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCOMPARE(put, std::optional<std::string>(m_rootBytes + "/写真 1/"));
    QVERIFY(!disk.TimedOut());
  }

  void nothingIsTakenWhileAnotherWindowIsUp() {
    const auto data = UriList("file://" + QUrl::toPercentEncoding(m_root->path(), "/") + "/\r\n");
    {
      CMoveProgressDlg progress(m_dialog.get());
      QVERIFY(progress.Create());
      ExpectRefused(*data);
      progress.EndDialog(IDCANCEL);
    }
    {
      QDialog question(m_dialog.get());
      question.setModal(true);
      question.show();
      QCOMPARE(QApplication::activeModalWidget(), &question);
      ExpectRefused(*data);
    }
    QVERIFY(DragEnters(m_dialog.get(), *data, true));
  }
};

QTEST_MAIN(FolderDropTest)
#include "FolderDropTest.moc"
