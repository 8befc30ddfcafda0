// The folder picker's own tree on real folders: names of any bytes reached
// and returned as those bytes in both code pages, even where two names show
// alike; folders only, sorted, links followed for showing, hidden ones left
// out; OK only with a selection; the picker shown modally and cancelled;
// where it opens: at the folder it is given, else at home, else at the root;
// a folder whose reading hangs holds up neither the window nor the other
// folders, and its folders arrive once it answers.
#include <unistd.h>
#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <chrono>
#include <memory>

#include "ByteNames.h"
#include "CFolderBrowser.h"
#include "FolderTreeDialog.h"
#include "HeldFolder.h"
#include "naming/CodePage.h"

namespace {

constexpr char kTitle[] = "フォルダを選択して下さい。";

void MakeFolder(const std::string& path) {
  QVERIFY2(testing_bytes::MakeFolders(path), path.c_str());
}

QPushButton* Button(QWidget* dialog, const QString& text) {
  for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
    if (button->text() == text) return button;
  }
  return nullptr;
}

QStringList Texts(QTreeWidgetItem* parent) {
  QStringList texts;
  for (int i = 0; i < parent->childCount(); ++i) texts << parent->child(i)->text(0);
  return texts;
}

// Folders arrive from the disk after they are opened: a test waits, as a
// user would, for them to show. No time limit: CTest's timeout reports a hang.
void WaitUntilRead(const QTreeWidgetItem* item) {
  const auto* dialog = qobject_cast<const kit::FolderTreeDialog*>(item->treeWidget()->window());
  while (dialog->IsReading(item)) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Opens parent as a user would and gives its one child shown as text.
QTreeWidgetItem* Child(QTreeWidgetItem* parent, const QString& text) {
  parent->setExpanded(true);
  WaitUntilRead(parent);
  QTreeWidgetItem* found = nullptr;
  for (int i = 0; i < parent->childCount(); ++i) {
    if (parent->child(i)->text(0) != text) continue;
    if (found != nullptr) return nullptr;
    found = parent->child(i);
  }
  return found;
}

// The item of a folder whose path is shown as plain text, from the root.
QTreeWidgetItem* ItemOf(QTreeWidget* tree, const QString& path) {
  QTreeWidgetItem* item = tree->topLevelItem(0);
  for (const QString& name : path.split('/', Qt::SkipEmptyParts)) {
    if (item == nullptr) return nullptr;
    item = Child(item, name);
  }
  return item;
}

// The path an item stands for, from the texts on its way up.
QString ShownPath(const QTreeWidgetItem* item) {
  QStringList names;
  for (; item != nullptr && item->parent() != nullptr; item = item->parent()) names.prepend(item->text(0));
  return item == nullptr ? QString() : "/" + names.join('/');
}

// Where a picker opened: its current folder, whether it came selected, in
// view, open with every folder on its way.
struct PickerState {
  QString current;
  bool selected = false;
  bool inView = false;
  bool wayOpen = false;
  bool okEnabled = false;
};

// Runs a picker for initial with HOME set to home (unset when null) and
// cancels it once seen.
PickerState OpenPicker(const std::string& initial, const char* home) {
  const QByteArray oldHome = qgetenv("HOME");
  if (home != nullptr) {
    qputenv("HOME", home);
  } else {
    qunsetenv("HOME");
  }
  PickerState opened;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<kit::FolderTreeDialog*>(QApplication::activeModalWidget());
    // Judged once the folders on the way have arrived and taken their places.
    if (dialog == nullptr || !dialog->isVisible() || dialog->IsReading()) return;
    poll.stop();
    auto* tree = dialog->findChild<QTreeWidget*>();
    QTreeWidgetItem* current = tree->currentItem();
    if (current != nullptr) {
      opened.current = ShownPath(current);
      opened.selected = current->isSelected() && tree->selectedItems().size() == 1;
      // Its row within the view's height, its name starting within its width.
      const QRect row = tree->visualItemRect(current);
      const QRect view = tree->viewport()->rect();
      opened.inView = row.top() >= view.top() && row.bottom() <= view.bottom() && row.left() >= view.left() &&
                      row.left() < view.right();
      opened.wayOpen = true;
      for (QTreeWidgetItem* up = current; up != nullptr; up = up->parent())
        opened.wayOpen = opened.wayOpen && up->isExpanded();
    }
    opened.okEnabled = Button(dialog, "OK")->isEnabled();
    Button(dialog, "キャンセル")->click();
  });
  poll.start(5);
  CFolderBrowser browser(nullptr);
  browser.SetInitialFolder(initial);
  std::string path;
  const bool chosen = browser.BrowseForFolder(QString::fromUtf8(kTitle), path);
  qputenv("HOME", oldHome);
  if (chosen) opened.current = "<chosen>";
  return opened;
}

void Click(QTreeWidget* tree, QTreeWidgetItem* item) {
  tree->scrollToItem(item);
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
}

}  // namespace

class FolderTreeDialogTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> m_root;

  std::string Root() const { return m_root->path().toStdString(); }

 private slots:
  void init() {
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
  }

  void cleanup() {
    testing_bytes::EmptyFolder(Root());
    m_root.reset();
  }

  void aFolderOfAnyNameIsReturnedAsItsBytes_data() {
    QTest::addColumn<QByteArray>("codeset");
    QTest::addColumn<QByteArray>("parent");
    QTest::addColumn<QString>("parentShown");
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("second");
    QTest::addColumn<QString>("twinShown");
    // 0xED40 and 0xFA5C are both 纊; ￢ 0xFA54 comes back from its text as 0x81CA.
    QTest::newRow("932, NEC and IBM duplicates")
        << QByteArray("CP932") << QByteArray("\xFA\x54") << QStringLiteral("￢") << QByteArray("\xED\x40")
        << QByteArray("\xFA\x5C") << QStringLiteral("纊");
    // Shift-JIS bytes are not UTF-8: 写真^ and あ, い show as replacement characters.
    QTest::newRow("UTF-8, Shift-JIS names")
        << QByteArray("UTF-8") << QByteArray("\x8E\x8A\x90\x5E") << QStringLiteral("\uFFFD\uFFFD\uFFFD^")
        << QByteArray("\x82\xA0") << QByteArray("\x82\xA2") << QStringLiteral("\uFFFD\uFFFD");
  }

  void aFolderOfAnyNameIsReturnedAsItsBytes() {
    QFETCH(QByteArray, codeset);
    QFETCH(QByteArray, parent);
    QFETCH(QString, parentShown);
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    QFETCH(QString, twinShown);
    const std::unique_ptr<zentabi::CodePage> codePage =
        zentabi::MakeCodePageForCodeset(codeset.toStdString());
    const kit::BytesToText decode = [&](std::string_view bytes) {
      return QString::fromStdString(codePage->ToUtf8(bytes));
    };
    const std::string parentPath = Root() + "/" + parent.toStdString();
    MakeFolder(parentPath);
    MakeFolder(parentPath + "/" + first.toStdString());
    MakeFolder(parentPath + "/" + first.toStdString() + "/inner");
    MakeFolder(parentPath + "/" + second.toStdString());

    // The two show alike; each returns its own bytes.
    const std::string expected[] = {parentPath + "/" + first.toStdString(),
                                    parentPath + "/" + second.toStdString()};
    for (int pick = 0; pick < 2; ++pick) {
      kit::FolderTreeDialog dialog(nullptr, QString::fromUtf8(kTitle), decode);
      dialog.show();
      QVERIFY(QTest::qWaitForWindowExposed(&dialog));
      auto* tree = dialog.findChild<QTreeWidget*>();
      QPushButton* ok = Button(&dialog, "OK");
      QVERIFY(tree != nullptr && ok != nullptr);
      QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("/"));
      QVERIFY(tree->topLevelItem(0)->isExpanded());
      QVERIFY(!ok->isEnabled());

      QTreeWidgetItem* root = ItemOf(tree, m_root->path());
      QVERIFY(root != nullptr);
      QTreeWidgetItem* parentItem = Child(root, parentShown);
      QVERIFY(parentItem != nullptr);
      parentItem->setExpanded(true);
      WaitUntilRead(parentItem);
      QCOMPARE(Texts(parentItem), QStringList({twinShown, twinShown}));
      Click(tree, parentItem->child(pick));
      QVERIFY(ok->isEnabled());
      QTest::mouseClick(ok, Qt::LeftButton);
      QCOMPARE(dialog.result(), int(QDialog::Accepted));
      QCOMPARE(dialog.SelectedPath(), expected[pick]);
    }
  }

  void onlyFoldersShowSortedWithLinksAndWithoutHiddenOnes() {
    const std::string list = Root() + "/list";
    MakeFolder(list);
    for (const char* name : {"beta", "Alpha", ".hidden", "gamma"}) MakeFolder(list + "/" + name);
    QVERIFY(testing_bytes::Touch(list + "/file.txt"));
    QVERIFY(::symlink("beta", (list + "/link").c_str()) == 0);
    QVERIFY(::symlink("file.txt", (list + "/filelink").c_str()) == 0);
    QVERIFY(::symlink("nowhere", (list + "/broken").c_str()) == 0);

    kit::FolderTreeDialog dialog(nullptr, QString::fromUtf8(kTitle), [](std::string_view bytes) {
      return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    });
    dialog.show();
    auto* tree = dialog.findChild<QTreeWidget*>();
    QTreeWidgetItem* item = ItemOf(tree, m_root->path() + "/list");
    QVERIFY(item != nullptr);
    item->setExpanded(true);
    WaitUntilRead(item);
    QCOMPARE(Texts(item), QStringList({"Alpha", "beta", "gamma", "link"}));
    // A folder that holds none shows no way in once opened.
    item->child(0)->setExpanded(true);
    WaitUntilRead(item->child(0));
    QCOMPARE(item->child(0)->childCount(), 0);
    QCOMPARE(item->child(0)->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicatorWhenChildless);

    Click(tree, item->child(3));
    QTest::keyClick(tree, Qt::Key_Return);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.SelectedPath(), list + "/link");
  }

  void thePickerOpensAtItsFolderElseAtHome_data() {
    QTest::addColumn<QString>("initial");  // under the test's root; "@" stands for the root itself
    QTest::addColumn<QByteArray>("home");  // likewise; empty: unset
    QTest::addColumn<QString>("current");  // likewise; empty: none
    QTest::addColumn<bool>("selected");
    QTest::newRow("the folder, as the box holds it")
        << "@/f59/写真/" << QByteArray("@/home") << "@/f59/写真" << true;
    QTest::newRow("under a hidden folder")
        << "@/.config/app" << QByteArray("@/home") << "@/.config/app" << true;
    QTest::newRow("relative, from the working directory")
        << "f59/写真/" << QByteArray("@/home") << "@/f59/写真" << true;
    QTest::newRow("through ..") << "@/f59/写真/../../f01/" << QByteArray("@/home") << "@/f01" << true;
    QTest::newRow("missing: at home, nothing selected")
        << "@/gone/" << QByteArray("@/f59") << "@/f59" << false;
    QTest::newRow("a file: at home") << "@/f00/file.txt" << QByteArray("@/f59") << "@/f59" << false;
    QTest::newRow("empty: at home") << "" << QByteArray("@/f59") << "@/f59" << false;
    QTest::newRow("no home: at the root") << "@/gone/" << QByteArray() << "" << false;
  }

  void thePickerOpensAtItsFolderElseAtHome() {
    QFETCH(QString, initial);
    QFETCH(QByteArray, home);
    QFETCH(QString, current);
    QFETCH(bool, selected);
    // Enough folders beside the one it opens at that it must be scrolled to.
    for (int i = 0; i < 60; ++i)
      MakeFolder(Root() + QStringLiteral("/f%1").arg(i, 2, 10, QChar('0')).toStdString());
    MakeFolder(Root() + "/f59/写真");
    MakeFolder(Root() + "/.config/app");
    QVERIFY(testing_bytes::Touch(Root() + "/f00/file.txt"));
    const QString root = m_root->path();
    const QString cwd = QDir::currentPath();
    QVERIFY(QDir::setCurrent(root));

    const PickerState opened =
        OpenPicker(initial.replace("@", root).toStdString(),
                   home.isEmpty() ? nullptr : home.replace("@", root.toUtf8()).constData());
    QVERIFY(QDir::setCurrent(cwd));

    if (current.isEmpty()) {
      QVERIFY(opened.current.isEmpty() || opened.current == "/");
      QVERIFY(!opened.selected);
    } else {
      QCOMPARE(opened.current, current.replace("@", root));
      QCOMPARE(opened.selected, selected);
      QVERIFY(opened.inView);
      QVERIFY(opened.wayOpen);
    }
    QCOMPARE(opened.okEnabled, selected);
  }

  // Reading a folder of a million files, or one on a mount that stopped
  // answering, is the same to the window: a folder whose reading does not end.
  void aFolderWhoseReadingHangsHoldsUpNeitherTheWindowNorOtherFolders() {
    const std::string held = Root() + "/held";
    for (const char* name : {"b", "a"}) MakeFolder(held + "/" + name);
    MakeFolder(Root() + "/free/inner");
    zentabi::testing::HeldFolder hold(held, std::chrono::seconds(10));
    if (!hold.Holding()) {
      if (!qEnvironmentVariableIsEmpty("CI")) QFAIL(hold.WhyNot().c_str());
      QSKIP(hold.WhyNot().c_str());
    }

    kit::FolderTreeDialog dialog(nullptr, QString::fromUtf8(kTitle), [](std::string_view bytes) {
      return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    });
    // Where the picker opens when the folder box names it.
    QVERIFY(dialog.OpenAt(held, true));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // The reader may reach the held open only after the window is up (a
    // loaded machine); a window that waited for it would find it let go.
    QTRY_VERIFY2_WITH_TIMEOUT(hold.Waiting(), "the window came up only once the folder's opening let go",
                              5000);
    auto* tree = dialog.findChild<QTreeWidget*>();
    QTreeWidgetItem* heldItem = tree->currentItem();
    QCOMPARE(ShownPath(heldItem), QString::fromStdString(held));
    QVERIFY(heldItem->isSelected() && heldItem->isExpanded());
    // One row says it is being read, to the eye and to a screen reader, and
    // cannot be chosen.
    QCOMPARE(heldItem->childCount(), 1);
    const QTreeWidgetItem* reading = heldItem->child(0);
    QCOMPARE(reading->text(0), QStringLiteral("読み込み中..."));
    QCOMPARE(reading->data(0, Qt::AccessibleTextRole).toString(), reading->text(0));
    QVERIFY(!reading->data(0, Qt::AccessibleDescriptionRole).toString().isEmpty());
    QVERIFY(!(reading->flags() & Qt::ItemIsSelectable));

    // Meanwhile another folder is opened, read and chosen.
    QTreeWidgetItem* inner = Child(ItemOf(tree, QString::fromStdString(Root() + "/free")), "inner");
    QVERIFY(inner != nullptr);
    Click(tree, inner);
    QVERIFY(Button(&dialog, "OK")->isEnabled());
    QCOMPARE(dialog.SelectedPath(), Root() + "/free/inner");
    QVERIFY(hold.Waiting());

    // Once the disk answers, its folders take the row's place.
    hold.Release();
    WaitUntilRead(heldItem);
    QCOMPARE(Texts(heldItem), QStringList({"a", "b"}));
    QCOMPARE(hold.TimedOut(), 0);
  }

  void thePickerIsModalAndCancelLeavesThePath() {
    QWidget owner;
    owner.show();
    QString title;
    QStringList buttons;
    bool modal = false, okAtFirst = true;
    int shown = 0;
    QPointer<QWidget> seen;
    auto* poll = new QTimer(this);
    connect(poll, &QTimer::timeout, this, [&] {
      auto* dialog = qobject_cast<kit::FolderTreeDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr || dialog == seen) return;
      seen = dialog;
      ++shown;
      auto* tree = dialog->findChild<QTreeWidget*>();
      if (shown == 1) {
        title = dialog->windowTitle();
        for (QPushButton* button : dialog->findChildren<QPushButton*>()) buttons << button->text();
        modal = dialog->isModal() && dialog->parentWidget() == &owner;
        okAtFirst = Button(dialog, "OK")->isEnabled();
        Click(tree, tree->topLevelItem(0));
        Button(dialog, "キャンセル")->click();
      } else {
        poll->stop();
        Click(tree, tree->topLevelItem(0));
        Button(dialog, "OK")->click();
      }
    });
    poll->start(5);

    CFolderBrowser browser(&owner);
    std::string path = "unchanged";
    QVERIFY(!browser.BrowseForFolder(QString::fromUtf8(kTitle), path));
    QCOMPARE(path, std::string("unchanged"));
    QCOMPARE(title, QString::fromUtf8(kTitle));
    buttons.sort();
    QCOMPARE(buttons, QStringList({"OK", "キャンセル"}));
    QVERIFY(modal);
    QVERIFY(!okAtFirst);

    QVERIFY(browser.BrowseForFolder(QString::fromUtf8(kTitle), path));
    QCOMPARE(path, std::string("/"));
    QCOMPARE(shown, 2);
  }
};

QTEST_MAIN(FolderTreeDialogTest)
#include "FolderTreeDialogTest.moc"
