// The main window's Help pop-up: its first item opens the help page, shows F1
// beside it (to the eye and to screen readers) and does what F1 does, with
// the help file there or not; F1 itself still answers, and About follows
// unchanged.
#include <QAccessible>
#include <QAction>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <vector>

#include "CSorterDlg.h"
#include "HelpFile.h"
#include "MessageBox.h"
#include "Resource.h"
#include "ShellOpen.h"

namespace {

// What one request for help did: the pages handed to the desktop and the
// boxes shown.
struct HelpOutcome {
  std::vector<QUrl> opened;
  QStringList said;
  // Order counts on both members, so two outcomes are equal only when the same pages and the same
  // boxes came in the same sequence.
  bool operator==(const HelpOutcome&) const = default;
};

// Drains both recorders: what they hold is copied out first, then they are emptied, so the next
// call reports only what happened since this one. init and cleanup call it just to drop leftovers.
HelpOutcome TakeOutcome() {
  HelpOutcome outcome;
  for (const kit::ShellOpenRequest& request : kit::ShellOpenSeam::Requests())
    outcome.opened.push_back(request.url);
  for (const kit::ShownMessageBox& box : kit::MessageBoxSeam::Shown()) outcome.said << box.text;
  kit::ShellOpenSeam::Clear();
  kit::MessageBoxSeam::Reset();
  return outcome;
}

}  // namespace

class HelpMenuTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> m_folder;
  std::unique_ptr<CSorterDlg> m_dialog;

  // Matches the whole title with its mnemonic, so changing either the wording or the "&H" makes
  // this return null.
  QMenu* HelpMenu() const {
    for (QAction* action : m_dialog->findChild<QMenuBar*>()->actions()) {
      if (action->text() == QStringLiteral("ヘルプ(&H)")) return action->menu();
    }
    return nullptr;
  }

 private slots:
  void init() {
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    // Only the path is set here. The file itself does not exist until a test creates it, which is
    // how the "missing" case comes about.
    kit::SetHelpFilePath(m_folder->filePath("Zentabi.html"));
    kit::ShellOpenSeam::Record(true);
    TakeOutcome();
    m_dialog = std::make_unique<CSorterDlg>();
    QVERIFY(m_dialog->Create());
  }

  void cleanup() {
    // The window goes first, while the help path and the folder it may use are still in place.
    m_dialog.reset();
    kit::SetHelpFilePath(QString());
    kit::ShellOpenSeam::Record(false);
    TakeOutcome();
    m_folder.reset();
  }

  void helpComesFirstAndShowsF1() {
    QMenu* help = HelpMenu();
    QVERIFY(help != nullptr);
    const QList<QAction*> items = help->actions();
    QCOMPARE(items.size(), 2);
    QCOMPARE(items[0]->text(), QStringLiteral("Zentabi のヘルプ(&H)"));
    QCOMPARE(items[0]->shortcut().toString(QKeySequence::NativeText), QStringLiteral("F1"));
    // Compares pointers: the item in the menu has to be the very action that the command ID finds,
    // not a second one with the same text.
    QCOMPARE(items[0], m_dialog->FindMenuCommand(ID_HELP));
    QCOMPARE(items[1]->text(), QStringLiteral("バージョン情報(&A)..."));
    QVERIFY(items[1]->shortcut().isEmpty());
    QCOMPARE(items[1], m_dialog->FindMenuCommand(IDM_ABOUT));

    QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(help);
    QVERIFY(menu != nullptr);
    QAccessibleInterface* first = menu->child(0);
    QVERIFY(first != nullptr);
    QCOMPARE(first->role(), QAccessible::MenuItem);
    // The shown "(&H)" is read as "(H)": the mnemonic mark is dropped from the name, and F1 is
    // reported apart from it as the accelerator.
    QCOMPARE(first->text(QAccessible::Name), QStringLiteral("Zentabi のヘルプ(H)"));
    QCOMPARE(first->text(QAccessible::Accelerator), QStringLiteral("F1"));
  }

  void theItemDoesWhatF1Does_data() {
    QTest::addColumn<bool>("helpFileThere");
    QTest::newRow("help file there: the page opens") << true;
    QTest::newRow("help file missing: a box says so") << false;
  }

  void theItemDoesWhatF1Does() {
    QFETCH(bool, helpFileThere);
    const QString page = m_folder->filePath("Zentabi.html");
    if (helpFileThere) {
      QFile file(page);
      // An empty file is enough, since only its presence and its path matter here.
      QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // Qt delivers a window's shortcuts only while that window is active, so the F1 press below
    // needs this wait.
    m_dialog->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_dialog.get()));

    kit::MessageBoxSeam::SetNextAnswer(IDOK);
    HelpMenu()->actions().first()->trigger();
    const HelpOutcome byMenu = TakeOutcome();
    kit::MessageBoxSeam::SetNextAnswer(IDOK);
    // The item's F1 must not take the key from the window's own.
    QTest::keyClick(m_dialog->ControlWidget(IDC_FOLDER_EDIT), Qt::Key_F1);
    const HelpOutcome byKey = TakeOutcome();

    // Checked before the details, so that the checks on byMenu below hold for the key as well.
    QCOMPARE(byMenu, byKey);
    if (helpFileThere) {
      QCOMPARE(byMenu.opened, std::vector<QUrl>{QUrl::fromLocalFile(page)});
      QVERIFY(byMenu.said.isEmpty());
    } else {
      QVERIFY(byMenu.opened.empty());
      QCOMPARE(byMenu.said.size(), 1);
      QVERIFY(byMenu.said[0].contains(page));
    }
  }
};

QTEST_MAIN(HelpMenuTest)
#include "HelpMenuTest.moc"
