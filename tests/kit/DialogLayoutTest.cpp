// A dialog built from a template: the face that stands in for the template's
// font, pixel geometry from that face's measured dialog base units, the menu
// bar above the client area, styles, and radio groups.
#include <QButtonGroup>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <array>

#include "CBitmap.h"
#include "CButton.h"
#include "CDialog.h"
#include "CWnd.h"
#include "Resource.h"
#include "Resources.h"

namespace {

using kit::ControlKind;
using kit::ControlTemplate;

constexpr std::array kGroupedControls{
    ControlTemplate{101, ControlKind::kAutoRadio, kit::kGroup, "a1", 5, 5, 40, 10},
    ControlTemplate{102, ControlKind::kAutoRadio, kit::kNoStyle, "a2", 5, 17, 40, 10},
    ControlTemplate{103, ControlKind::kStaticText, kit::kNoStyle, "between", 5, 29, 40, 8},
    ControlTemplate{104, ControlKind::kAutoRadio, kit::kNoStyle, "a3", 5, 39, 40, 10},
    ControlTemplate{201, ControlKind::kAutoRadio, kit::kGroup, "b1", 60, 5, 40, 10},
    ControlTemplate{202, ControlKind::kAutoRadio, kit::kNoStyle, "b2", 60, 17, 40, 10},
    ControlTemplate{300, ControlKind::kStaticText, kit::kNoStyle, "A && B &C", 60, 29, 40, 8},
};
constexpr kit::DialogTemplate kGroupedDialog{
    9001, "groups", 120, 60, "ＭＳ Ｐゴシック", 9, kit::kCaption, 0, kGroupedControls};

// The platform's base units, measured here independently of the kit.
QPoint ExpectedBaseUnits() {
  QFont font(QStringLiteral("IPAPGothic"));
  font.setPointSize(9);
  QFontMetrics metrics(font);
  const int width =
      metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  return QPoint((width / 26 + 1) / 2, metrics.height());
}

int RoundedMulDiv(int value, int numerator, int denominator) {
  return static_cast<int>((static_cast<long long>(value) * numerator * 2 + denominator) / (2 * denominator));
}

}  // namespace

class DialogLayoutTest : public QObject {
  Q_OBJECT

 private slots:
  void templateFontMapsToIpaPGothic() {
    CDialog dialog(IDD_MAIN);
    QVERIFY(dialog.Create());
    QCOMPARE(QFontInfo(dialog.font()).family(), QStringLiteral("IPAPGothic"));
    QCOMPARE(QFontInfo(dialog.ControlWidget(IDC_FILE_COUNT)->font()).family(), QStringLiteral("IPAPGothic"));
    const QPoint base = ExpectedBaseUnits();
    QCOMPARE(dialog.BaseUnits().BaseX(), base.x());
    QCOMPARE(dialog.BaseUnits().BaseY(), base.y());
  }

  void controlsSitAtTheirDialogUnits_data() {
    QTest::addColumn<int>("templateId");
    QTest::newRow("main window") << IDD_MAIN;
    QTest::newRow("progress window") << IDD_PROGRESS;
    QTest::newRow("settings window") << IDD_SETTINGS;
    QTest::newRow("about window") << IDD_ABOUT;
  }

  void controlsSitAtTheirDialogUnits() {
    QFETCH(int, templateId);
    CDialog dialog(templateId);
    QVERIFY(dialog.Create());
    const QPoint base = ExpectedBaseUnits();
    const kit::DialogTemplate& dialogTemplate = *kit::FindDialogTemplate(templateId);
    for (const ControlTemplate& control : dialogTemplate.controls) {
      if (control.id == IDC_STATIC) continue;
      const QRect expected(RoundedMulDiv(control.x, base.x(), 4), RoundedMulDiv(control.y, base.y(), 8),
                           RoundedMulDiv(control.cx, base.x(), 4), RoundedMulDiv(control.cy, base.y(), 8));
      QCOMPARE(dialog.ControlWidget(control.id)->geometry(), expected);
    }
    // The client area holds the template's size; a menu bar adds to it.
    QWidget* client = dialog.ControlWidget(IDCANCEL)->parentWidget();
    QCOMPARE(client->size(), QSize(RoundedMulDiv(dialogTemplate.cx, base.x(), 4),
                                   RoundedMulDiv(dialogTemplate.cy, base.y(), 8)));
    auto* menuBar = dialog.findChild<QMenuBar*>();
    QCOMPARE(menuBar != nullptr, dialogTemplate.menuId != 0);
    const int menuHeight = menuBar != nullptr ? menuBar->height() : 0;
    QCOMPARE(client->y(), menuHeight);
    QCOMPARE(dialog.size(), client->size() + QSize(0, menuHeight));
  }

  void mainWindowShape() {
    CDialog dialog(IDD_MAIN);
    QVERIFY(dialog.Create());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Zentabi"));
    QVERIFY(dialog.windowFlags() & Qt::WindowMinimizeButtonHint);
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    auto* start = qobject_cast<QPushButton*>(dialog.ControlWidget(IDOK));
    auto* exit = qobject_cast<QPushButton*>(dialog.ControlWidget(IDCANCEL));
    QVERIFY(start->isDefault());
    QVERIFY(!exit->isDefault());
    for (auto* button : dialog.findChildren<QPushButton*>()) QVERIFY(!button->autoDefault());
    QCOMPARE(start->text(), QStringLiteral("開始"));
    QVERIFY(qobject_cast<QLineEdit*>(dialog.ControlWidget(IDC_FOLDER_EDIT))->hasFrame());
    QAction* about = dialog.FindMenuCommand(IDM_ABOUT);
    QVERIFY(about != nullptr);
    QCOMPARE(about->text(), QStringLiteral("バージョン情報(&A)..."));
    QCOMPARE(dialog.FindMenuCommand(IDM_SETTINGS)->text(), QStringLiteral("設定(&S)..."));
  }

  void disabledStyleAndPictures() {
    CDialog settings(IDD_SETTINGS);
    QVERIFY(settings.Create());
    QVERIFY(!settings.GetDlgItem(IDC_VIEW_LOG)->IsWindowEnabled());
    QVERIFY(settings.GetDlgItem(IDC_SAVE_LOG)->IsWindowEnabled());
    QVERIFY(!kit::LoadIconResource(IDI_MAIN).isNull());
    QCOMPARE(kit::LoadBitmapResource(IDB_BANNER).size(), QSize(144, 45));
    QCOMPARE(kit::LoadBitmapResource(IDI_MAIN).size(), QSize(32, 32));
  }

  void bitmapButtonShowsTheBannerUntilItIsDeleted() {
    CDialog about(IDD_ABOUT);
    QVERIFY(about.Create());
    CBitmap banner;
    QVERIFY(banner.GetSafeHandle() == nullptr);
    QVERIFY(banner.LoadBitmap(IDB_BANNER));
    QVERIFY(!banner.Attach(kit::LoadBitmapResource(IDB_BANNER)));
    about.GetDlgButton(IDOK)->SetBitmap(banner);
    auto* button = qobject_cast<QPushButton*>(about.ControlWidget(IDOK));
    QVERIFY(button->text().isEmpty());
    QVERIFY(!button->icon().isNull());
    QCOMPARE(button->iconSize(), QSize(144, 45));
    QVERIFY(banner.DeleteObject());
    QVERIFY(!banner.DeleteObject());
    QVERIFY(banner.GetSafeHandle() == nullptr);
    QVERIFY(!banner.LoadBitmap(4242));
  }

  void radioButtonsExcludeWithinTheirGroupOnly() {
    CDialog dialog(kGroupedDialog);
    QVERIFY(dialog.Create());
    auto radio = [&](int id) { return qobject_cast<QRadioButton*>(dialog.ControlWidget(id)); };
    QTest::mouseClick(radio(101), Qt::LeftButton);
    QTest::mouseClick(radio(201), Qt::LeftButton);
    QVERIFY(radio(101)->isChecked());
    QVERIFY(radio(201)->isChecked());
    // a3 belongs with a1 although a static text stands between them.
    QTest::mouseClick(radio(104), Qt::LeftButton);
    QVERIFY(!radio(101)->isChecked());
    QVERIFY(radio(104)->isChecked());
    QVERIFY(radio(201)->isChecked());
    // The program may clear a radio button, as the platform allows.
    dialog.CheckDlgButton(104, 0);
    QCOMPARE(dialog.IsDlgButtonChecked(104), 0);
  }

  void staticTextTakesMnemonicMarksOut() {
    CDialog dialog(kGroupedDialog);
    QVERIFY(dialog.Create());
    QCOMPARE(dialog.GetDlgItemText(300), QStringLiteral("A & B C"));
  }
};

QTEST_MAIN(DialogLayoutTest)
#include "DialogLayoutTest.moc"
