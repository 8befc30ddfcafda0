// A window the user may size: the main window grows from its template's size
// up, each control keeping to the edges its layout names; it maximises and
// comes back, and opens at the template's size every time. The other
// windows keep their one size.
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTest>

#include "CDialog.h"
#include "CMenu.h"
#include "Resource.h"
#include "Resources.h"

namespace {

// The window's size for its template: the client area and the menu bar.
QSize DesignSize(const CDialog& dialog) {
  const kit::DialogTemplate& dialogTemplate = *dialog.Template();
  const auto* menuBar = dialog.findChild<QMenuBar*>();
  return {dialog.BaseUnits().MapX(dialogTemplate.cx),
          dialog.BaseUnits().MapY(dialogTemplate.cy) + (menuBar != nullptr ? menuBar->height() : 0)};
}

QWidget* CountLabel(const CDialog& dialog) {
  for (auto* label : dialog.findChildren<QLabel*>())
    if (label->text() == QStringLiteral("ファイル数　：")) return label;
  return nullptr;
}

// Every control of the main window by name, the static label among them.
QMap<QString, QWidget*> MainControls(const CDialog& dialog) {
  return {{"start", dialog.ControlWidget(IDOK)},
          {"exit", dialog.ControlWidget(IDCANCEL)},
          {"folder box", dialog.ControlWidget(IDC_FOLDER_EDIT)},
          {"select", dialog.ControlWidget(IDC_SELECT)},
          {"file list", dialog.ControlWidget(IDC_FILE_LIST)},
          {"count label", CountLabel(dialog)},
          {"count", dialog.ControlWidget(IDC_FILE_COUNT)}};
}

// How each control's rectangle changes as the client area grows by (dx, dy):
// moved by the first two factors, grown by the last two.
struct Follows {
  int moveX, moveY, sizeX, sizeY;
};
const QMap<QString, Follows> kFollows{{"start", {1, 1, 0, 0}},      {"exit", {1, 1, 0, 0}},
                                      {"folder box", {0, 0, 1, 0}}, {"select", {1, 0, 0, 0}},
                                      {"file list", {0, 0, 1, 1}},  {"count label", {0, 1, 0, 0}},
                                      {"count", {0, 1, 1, 0}}};

void CheckFollows(const QMap<QString, QRect>& before, const CDialog& dialog, QSize grown) {
  const QMap<QString, QWidget*> controls = MainControls(dialog);
  for (auto it = controls.begin(); it != controls.end(); ++it) {
    const Follows follows = kFollows.value(it.key());
    QRect expected = before.value(it.key());
    expected.translate(grown.width() * follows.moveX, grown.height() * follows.moveY);
    expected.setSize(expected.size() + QSize(grown.width() * follows.sizeX, grown.height() * follows.sizeY));
    QVERIFY2(it.value()->geometry() == expected,
             qPrintable(QStringLiteral("%1: (%2,%3 %4x%5), not (%6,%7 %8x%9)")
                            .arg(it.key())
                            .arg(it.value()->x())
                            .arg(it.value()->y())
                            .arg(it.value()->width())
                            .arg(it.value()->height())
                            .arg(expected.x())
                            .arg(expected.y())
                            .arg(expected.width())
                            .arg(expected.height())));
  }
}

// The window menu's commands reach OnSysCommand as they would from the menu.
class WindowWithCommands : public CDialog {
 public:
  using CDialog::CDialog;
  using CDialog::OnSysCommand;
};

QMap<QString, QRect> Geometries(const CDialog& dialog) {
  QMap<QString, QRect> geometries;
  const QMap<QString, QWidget*> controls = MainControls(dialog);
  for (auto it = controls.begin(); it != controls.end(); ++it) geometries[it.key()] = it.value()->geometry();
  return geometries;
}

}  // namespace

class SizableWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void onlyTheMainWindowCanBeSized_data() {
    QTest::addColumn<int>("templateId");
    QTest::addColumn<bool>("sizable");
    QTest::newRow("main window") << IDD_MAIN << true;
    QTest::newRow("progress window") << IDD_PROGRESS << false;
    QTest::newRow("settings window") << IDD_SETTINGS << false;
    QTest::newRow("about window") << IDD_ABOUT << false;
  }

  void onlyTheMainWindowCanBeSized() {
    QFETCH(int, templateId);
    QFETCH(bool, sizable);
    WindowWithCommands dialog(templateId);
    QVERIFY(dialog.Create());
    QCOMPARE(dialog.size(), DesignSize(dialog));
    QCOMPARE(dialog.minimumSize(), DesignSize(dialog));
    QCOMPARE(dialog.maximumSize() == dialog.minimumSize(), !sizable);
    QCOMPARE(bool(dialog.windowFlags() & Qt::WindowMaximizeButtonHint), sizable);
    QCOMPARE(dialog.GetSystemMenu()->FindCommand(SC_MAXIMIZE) != nullptr, sizable);
    // Asked to maximise anyway, a window of one size stays as it is.
    dialog.OnSysCommand(SC_MAXIMIZE);
    QCOMPARE(dialog.isMaximized(), sizable);
  }

  void controlsKeepToTheirEdgesAsTheWindowGrows_data() {
    QTest::addColumn<QSize>("grown");
    QTest::newRow("wider") << QSize(300, 0);
    QTest::newRow("taller") << QSize(0, 250);
    QTest::newRow("both, odd pixels") << QSize(157, 93);
  }

  void controlsKeepToTheirEdgesAsTheWindowGrows() {
    QFETCH(QSize, grown);
    CDialog dialog(IDD_MAIN);
    QVERIFY(dialog.Create());
    const QMap<QString, QRect> before = Geometries(dialog);
    dialog.resize(dialog.size() + grown);
    CheckFollows(before, dialog, grown);
    // The client area and the menu bar fill the window.
    QWidget* client = dialog.ControlWidget(IDOK)->parentWidget();
    QCOMPARE(client->geometry().bottomRight(), QPoint(dialog.width() - 1, dialog.height() - 1));
    QCOMPARE(dialog.findChild<QMenuBar*>()->width(), dialog.width());
    // Back to the template's size, everything is where the template put it.
    dialog.resize(DesignSize(dialog));
    CheckFollows(before, dialog, QSize(0, 0));
  }

  void neverSmallerThanTheTemplate() {
    CDialog dialog(IDD_MAIN);
    QVERIFY(dialog.Create());
    const QMap<QString, QRect> before = Geometries(dialog);
    dialog.resize(200, 120);
    QCOMPARE(dialog.size(), DesignSize(dialog));
    CheckFollows(before, dialog, QSize(0, 0));
  }

  void maximisesAndComesBackThroughTheWindowMenu() {
    CDialog dialog(IDD_MAIN);
    QVERIFY(dialog.Create());
    const QMap<QString, QRect> before = Geometries(dialog);
    CMenu* menu = dialog.GetSystemMenu();
    QCOMPARE(menu->FindCommand(SC_MAXIMIZE)->text(), QStringLiteral("最大化(&X)"));
    QCOMPARE(menu->FindCommand(SC_RESTORE)->text(), QStringLiteral("元のサイズに戻す(&R)"));
    // In the platform's order, the close item last.
    QStringList items;
    for (QMenu* popup : dialog.findChildren<QMenu*>()) {
      if (!popup->actions().contains(menu->FindCommand(SC_CLOSE))) continue;
      for (QAction* action : popup->actions()) items << action->text();
    }
    QCOMPARE(items.mid(0, 4),
             QStringList({"元のサイズに戻す(&R)", "最小化(&N)", "最大化(&X)", "閉じる(&C)\tAlt+F4"}));

    menu->FindCommand(SC_MAXIMIZE)->trigger();
    QTRY_VERIFY(dialog.isMaximized());
    // The frame fills the screen (offscreen windows have a frame of a few pixels).
    QTRY_COMPARE(dialog.frameGeometry().size(), dialog.screen()->availableGeometry().size());
    QVERIFY(dialog.width() > DesignSize(dialog).width() && dialog.height() > DesignSize(dialog).height());
    CheckFollows(before, dialog, dialog.size() - DesignSize(dialog));

    menu->FindCommand(SC_RESTORE)->trigger();
    QTRY_VERIFY(!dialog.isMaximized());
    QTRY_COMPARE(dialog.size(), DesignSize(dialog));
    CheckFollows(before, dialog, QSize(0, 0));
  }

  void opensAtTheTemplatesSizeEveryTime() {
    QSize design;
    QMap<QString, QRect> placed;
    {
      CDialog first(IDD_MAIN);
      QVERIFY(first.Create());
      design = DesignSize(first);
      placed = Geometries(first);
      first.resize(design + QSize(240, 180));
      first.EndDialog(IDCANCEL);
    }
    {
      CDialog maximised(IDD_MAIN);
      QVERIFY(maximised.Create());
      maximised.showMaximized();
      QTRY_VERIFY(maximised.isMaximized());
      maximised.EndDialog(IDCANCEL);
    }
    CDialog next(IDD_MAIN);
    QVERIFY(next.Create());
    QCOMPARE(next.size(), design);
    QVERIFY(!next.isMaximized());
    QCOMPARE(Geometries(next), placed);
  }
};

QTEST_MAIN(SizableWindowTest)
#include "SizableWindowTest.moc"
