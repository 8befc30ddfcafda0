// The settings window's index style: the default at every start of the
// application and never written anywhere, OK storing it and Cancel not, one
// Tab stop on the checked button with the arrows moving within the group,
// and words for screen readers. The design's controls keep their places.
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "CButton.h"
#include "CSettingsDlg.h"
#include "CSorterApp.h"
#include "CSorterDlg.h"
#include "Resource.h"
#include "Resources.h"
#include "SharedState.h"

namespace {

using zentabi::IndexStyle;

constexpr int kStyleButtons[] = {IDC_INDEX_FIRST_CHAR, IDC_INDEX_ROW, IDC_INDEX_KANA};

bool Checked(const CDialog& dialog, int id) {
  return dialog.IsDlgButtonChecked(id) == BST_CHECKED;
}

void Click(CDialog& dialog, int id) {
  QTest::mouseClick(dialog.ControlWidget(id), Qt::LeftButton, {}, QPoint(5, 5));
}

// The home and XDG folders of this test alone while it lives: the test
// home of a ctest run is shared by the test programs running beside it.
class PrivateHome {
 public:
  PrivateHome() {
    for (const char* variable : kVariables) {
      m_saved << qEnvironmentVariable(variable);
      const QString folder = m_root.path() + "/" + QString::fromLatin1(variable);
      QDir().mkpath(folder);
      qputenv(variable, folder.toLocal8Bit());
    }
  }
  ~PrivateHome() {
    for (int i = 0; i < m_saved.size(); ++i) qputenv(kVariables[i], m_saved[i].toLocal8Bit());
  }
  PrivateHome(const PrivateHome&) = delete;
  PrivateHome& operator=(const PrivateHome&) = delete;

  static constexpr const char* kVariables[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME",
                                               "XDG_CACHE_HOME"};

 private:
  QTemporaryDir m_root;
  QStringList m_saved;
};

// Every file under the folders the test's environment gives the program.
QStringList FilesUnderOwnPlaces() {
  QStringList files;
  for (const char* variable :
       {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"}) {
    QDirIterator it(qEnvironmentVariable(variable), QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) files << it.next();
  }
  files.sort();
  files.removeDuplicates();
  return files;
}

// Runs body on the settings window once the application's main window has
// opened it, then closes the main window.
void OnSettingsOfRunningApp(QObject* owner, std::function<void(CSettingsDlg&)> body) {
  auto* poll = new QTimer(owner);
  auto opened = std::make_shared<bool>(false);
  QObject::connect(poll, &QTimer::timeout, [poll, body, opened] {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* main = dynamic_cast<CSorterDlg*>(modal); main != nullptr && !*opened) {
      *opened = true;
      // Out of this timer's call, which the settings window's loop could not re-enter.
      QTimer::singleShot(0, main, [main] {
        main->SendCommand(IDM_SETTINGS);  // returns once the settings window is closed
        main->SendCommand(IDCANCEL);
      });
    } else if (auto* settings = dynamic_cast<CSettingsDlg*>(modal)) {
      poll->stop();
      poll->deleteLater();
      body(*settings);
    }
  });
  poll->start(5);
}

}  // namespace

Q_DECLARE_METATYPE(IndexStyle)

class IndexStyleSettingsTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { g_indexStyle = zentabi::kDefaultIndexStyle; }

  void theWindowOpensOnTheStyleHeldNow_data() {
    QTest::addColumn<IndexStyle>("style");
    QTest::addColumn<int>("checked");
    QTest::newRow("first character, the default") << IndexStyle::kFirstCharacter << IDC_INDEX_FIRST_CHAR;
    QTest::newRow("row") << IndexStyle::kSyllabaryRow << IDC_INDEX_ROW;
    QTest::newRow("kana") << IndexStyle::kKana << IDC_INDEX_KANA;
  }

  void theWindowOpensOnTheStyleHeldNow() {
    QFETCH(IndexStyle, style);
    QFETCH(int, checked);
    g_indexStyle = style;
    CSettingsDlg dialog;
    QVERIFY(dialog.Create());
    for (int id : kStyleButtons) QCOMPARE(Checked(dialog, id), id == checked);
    QCOMPARE(qobject_cast<QRadioButton*>(dialog.ControlWidget(IDC_INDEX_FIRST_CHAR))->text(),
             QStringLiteral("先頭の文字"));
    QCOMPARE(qobject_cast<QRadioButton*>(dialog.ControlWidget(IDC_INDEX_ROW))->text(),
             QStringLiteral("五十音の行（あ行・か行…）"));
    QCOMPARE(qobject_cast<QRadioButton*>(dialog.ControlWidget(IDC_INDEX_KANA))->text(),
             QStringLiteral("かな一文字（あ・い・う…）"));
  }

  // Its own group: choosing a style leaves the move method as it was.
  void okStoresTheStyleAndCancelDoesNot() {
    g_nMoveMethod = 0;
    {
      CSettingsDlg dialog;
      QVERIFY(dialog.Create());
      Click(dialog, IDC_INDEX_ROW);
      QVERIFY(Checked(dialog, IDC_METHOD_MOVE));
      QVERIFY(!Checked(dialog, IDC_INDEX_FIRST_CHAR));
      Click(dialog, IDC_METHOD_COPY_DELETE);
      QVERIFY(Checked(dialog, IDC_INDEX_ROW));
      Click(dialog, IDOK);
      QCOMPARE(g_indexStyle, IndexStyle::kSyllabaryRow);
      QCOMPARE(zentabi::CurrentOptions().indexStyle, IndexStyle::kSyllabaryRow);
      QCOMPARE(g_nMoveMethod, 1);
    }
    for (auto cancel :
         {std::function<void(CSettingsDlg&)>([](CSettingsDlg& d) { Click(d, IDCANCEL); }),
          std::function<void(CSettingsDlg&)>([](CSettingsDlg& d) { QTest::keyClick(&d, Qt::Key_Escape); }),
          std::function<void(CSettingsDlg&)>([](CSettingsDlg& d) { d.close(); })}) {
      CSettingsDlg dialog;
      QVERIFY(dialog.Create());
      QVERIFY(Checked(dialog, IDC_INDEX_ROW));
      Click(dialog, IDC_INDEX_KANA);
      cancel(dialog);
      QCOMPARE(dialog.result(), IDCANCEL);
      QCOMPARE(g_indexStyle, IndexStyle::kSyllabaryRow);
    }
    g_nMoveMethod = 0;
  }

  // Two starts of the application object in one process: the second opens
  // on the default, and nothing was written for the first one's choice.
  void everyStartBeginsFromTheDefaultAndNothingIsSaved() {
    const PrivateHome home;
    const QStringList before = FilesUnderOwnPlaces();
    bool firstOpenedOnDefault = false;
    {
      CSorterApp app;
      OnSettingsOfRunningApp(this, [&](CSettingsDlg& settings) {
        firstOpenedOnDefault = Checked(settings, IDC_INDEX_FIRST_CHAR);
        Click(settings, IDC_INDEX_KANA);
        Click(settings, IDOK);
      });
      app.InitInstance();
    }
    QVERIFY(firstOpenedOnDefault);
    QCOMPARE(g_indexStyle, IndexStyle::kKana);  // held until the process ends
    QCOMPARE(FilesUnderOwnPlaces(), before);

    bool secondOpenedOnDefault = false;
    {
      CSorterApp app;
      OnSettingsOfRunningApp(this, [&](CSettingsDlg& settings) {
        secondOpenedOnDefault = Checked(settings, IDC_INDEX_FIRST_CHAR) && !Checked(settings, IDC_INDEX_KANA);
        Click(settings, IDCANCEL);
      });
      app.InitInstance();
    }
    QVERIFY(secondOpenedOnDefault);
    QCOMPARE(g_indexStyle, zentabi::kDefaultIndexStyle);
  }

  // One Tab stop, on the checked button, between the buttons and the log
  // options; the arrows move the check within the group.
  void theKeyboardReachesTheGroupAndMovesWithinIt() {
    g_indexStyle = IndexStyle::kSyllabaryRow;
    CSettingsDlg dialog;
    QVERIFY(dialog.Create());
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    auto focused = [] { return QApplication::focusWidget(); };
    auto tab = [&](Qt::KeyboardModifiers modifiers = {}) {
      QTest::keyClick(focused(), Qt::Key_Tab, modifiers);
    };

    dialog.ControlWidget(IDCANCEL)->setFocus();
    tab();
    QCOMPARE(focused(), dialog.ControlWidget(IDC_INDEX_ROW));
    QTest::keyClick(focused(), Qt::Key_Down);
    QCOMPARE(focused(), dialog.ControlWidget(IDC_INDEX_KANA));
    QVERIFY(Checked(dialog, IDC_INDEX_KANA));
    QTest::keyClick(focused(), Qt::Key_Up);
    QTest::keyClick(focused(), Qt::Key_Up);
    QCOMPARE(focused(), dialog.ControlWidget(IDC_INDEX_FIRST_CHAR));
    QVERIFY(Checked(dialog, IDC_INDEX_FIRST_CHAR));
    QVERIFY(!Checked(dialog, IDC_INDEX_ROW));
    QVERIFY(Checked(dialog, IDC_METHOD_MOVE) != Checked(dialog, IDC_METHOD_COPY_DELETE));  // untouched
    tab();
    QCOMPARE(focused(), dialog.ControlWidget(IDC_SAVE_LOG));
    tab(Qt::ShiftModifier);
    QCOMPARE(focused(), dialog.ControlWidget(IDC_INDEX_FIRST_CHAR));
    tab(Qt::ShiftModifier);
    QCOMPARE(focused(), dialog.ControlWidget(IDCANCEL));

    // Chosen by the keyboard alone, kept by Enter.
    tab();
    QTest::keyClick(focused(), Qt::Key_Down);
    QTest::keyClick(focused(), Qt::Key_Return);
    QCOMPARE(dialog.result(), IDOK);
    QCOMPARE(g_indexStyle, IndexStyle::kSyllabaryRow);
  }

  void screenReadersHearTheGroupAndEachStyle() {
    CSettingsDlg dialog;
    QVERIFY(dialog.Create());
    QAccessibleInterface* group =
        QAccessible::queryAccessibleInterface(dialog.ControlWidget(IDC_INDEX_GROUP));
    QVERIFY(group != nullptr);
    QCOMPARE(group->text(QAccessible::Name), QStringLiteral("索引"));
    QVERIFY(!group->text(QAccessible::Description).isEmpty());
    QStringList descriptions;
    for (int id : kStyleButtons) {
      QAccessibleInterface* button = QAccessible::queryAccessibleInterface(dialog.ControlWidget(id));
      QVERIFY(button != nullptr);
      QCOMPARE(int(button->role()), int(QAccessible::RadioButton));
      QCOMPARE(button->text(QAccessible::Name),
               qobject_cast<QRadioButton*>(dialog.ControlWidget(id))->text());
      QVERIFY(button->text(QAccessible::Description).startsWith(QStringLiteral("索引：")));
      QCOMPARE(button->state().checked, id == IDC_INDEX_FIRST_CHAR);
      descriptions << button->text(QAccessible::Description);
    }
    descriptions.removeDuplicates();
    QCOMPARE(descriptions.size(), 3);
  }

  // The design's controls where their dialog units put them, the group to
  // their right, overlapping none, all inside the grown window.
  void theGroupStandsBesideTheDesignsControls() {
    CSettingsDlg dialog;
    QVERIFY(dialog.Create());
    const kit::DialogTemplate& design = *kit::FindDialogTemplate(IDD_SETTINGS);
    QWidget* client = dialog.ControlWidget(IDOK)->parentWidget();
    const QRect groupRect = dialog.ControlWidget(IDC_INDEX_GROUP)->geometry();
    int designRight = 0;
    for (const kit::ControlTemplate& control : design.controls) {
      if (control.id >= IDC_INDEX_GROUP && control.id <= IDC_INDEX_KANA) {
        QVERIFY(groupRect.contains(dialog.ControlWidget(control.id)->geometry()) ||
                control.id == IDC_INDEX_GROUP);
        continue;
      }
      const QRect rect = dialog.BaseUnits().MapRect(control.x, control.y, control.cx, control.cy);
      designRight = std::max(designRight, rect.right());
      if (control.id != IDC_STATIC) QCOMPARE(dialog.ControlWidget(control.id)->geometry(), rect);
    }
    QVERIFY(groupRect.left() > designRight);
    QVERIFY(QRect(QPoint(0, 0), client->size()).contains(groupRect));
    // Each style's text fits its button.
    for (int id : kStyleButtons) {
      auto* button = qobject_cast<QRadioButton*>(dialog.ControlWidget(id));
      QVERIFY2(button->sizeHint().width() <= button->width(), qPrintable(button->text()));
    }
  }
};

QTEST_MAIN(IndexStyleSettingsTest)
#include "IndexStyleSettingsTest.moc"
