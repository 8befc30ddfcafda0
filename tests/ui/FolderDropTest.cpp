// A drop on the main window, synthesised as a file manager's: a folder's or
// a file's file URL puts the folder in the folder text and lists it, on the
// window and on the folder box alike; other URLs, text, several URLs and
// paths that are not there get no drop cursor and change nothing; nothing is
// taken while the progress window or another modal window is up. Names keep
// their percent-decoded bytes.
#include <QDialog>
#include <QDir>
#include <QDragEnterEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <string>

#include "../kit/ByteNames.h"
#include "CMoveProgressDlg.h"
#include "CSorterDlg.h"
#include "DisplayCodePage.h"
#include "FolderDropTarget.h"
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

// Sends a drag's entry to widget, set up to fail unless the window decides:
// pre-accepted where refusal is expected, pre-ignored where acceptance is.
bool DragEnters(QWidget* widget, const QMimeData& data, bool expected) {
  QDragEnterEvent enter(widget->rect().center(), Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &data,
                        Qt::LeftButton, Qt::NoModifier);
  enter.setAccepted(!expected);
  QApplication::sendEvent(widget, &enter);
  if (enter.isAccepted() && enter.dropAction() != Qt::CopyAction) return false;
  return enter.isAccepted();
}

void Drops(QWidget* widget, const QMimeData& data) {
  QDropEvent drop(QPointF(widget->rect().center()), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                  Qt::NoModifier);
  QApplication::sendEvent(widget, &drop);
}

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
