// The kit builds windows from whatever table the program registers: a small
// table of the test's own, with a picture in a real file, stands in for the
// program's. Ids the table lacks find nothing, and a window whose template is
// missing is not built.
#include <QAction>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <array>
#include <string>

#include "CDialog.h"
#include "ResourceTable.h"
#include "Resources.h"

namespace {

constexpr int kDialog = 7001;
constexpr int kMenu = 7002;
constexpr int kCommand = 7003;
constexpr int kString = 7004;
constexpr int kPicture = 7005;
constexpr int kIcon = 7006;
constexpr int kMissing = 7099;

constexpr std::array kControls{
    kit::ControlTemplate{kIcon, kit::ControlKind::kStaticIcon, kit::kNoStyle, "", 5, 5, 20, 20, kPicture},
};
constexpr std::array kDialogs{
    kit::DialogTemplate{kDialog, "表", 100, 60, "ＭＳ Ｐゴシック", 9, kit::kCaption | kit::kSysMenu, kMenu,
                        kControls},
};
constexpr std::array kMenuItems{
    kit::MenuItemTemplate{kit::kMenuCommand | kit::kMenuEnd, kCommand, "実行(&R)"},
};
constexpr std::array kMenus{kit::MenuTemplate{kMenu, kMenuItems}};
constexpr std::array kStrings{kit::StringResource{kString, "文字列"}};

// The picture's path is only known once the temporary folder exists.
std::string g_picturePath;
std::array<kit::PictureResource, 2> g_pictures{};
// The same picture's larger size, listed under the same id as an icon's.
std::string g_largePicturePath;

const kit::ResourceTable kTable{kDialogs, kMenus, kStrings, g_pictures};

}  // namespace

class ResourceTableTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir m_dir;

 private slots:
  void initTestCase() {
    QVERIFY(m_dir.isValid());
    g_picturePath = m_dir.filePath("picture.png").toStdString();
    QImage picture(24, 16, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QVERIFY(picture.save(QString::fromStdString(g_picturePath)));
    g_pictures[0] = {kPicture, g_picturePath.c_str()};
    g_largePicturePath = m_dir.filePath("picture-large.png").toStdString();
    QVERIFY(picture.scaled(48, 32).save(QString::fromStdString(g_largePicturePath)));
    g_pictures[1] = {kPicture, g_largePicturePath.c_str()};
    kit::RegisterResourceTable(kTable);
  }

  void lookupsReadTheRegisteredTable() {
    QCOMPARE(kit::FindDialogTemplate(kDialog), &kDialogs[0]);
    QCOMPARE(kit::FindMenuTemplate(kMenu), &kMenus[0]);
    QCOMPARE(kit::LoadResString(kString), QStringLiteral("文字列"));
    QCOMPARE(kit::LoadBitmapResource(kPicture).size(), QSize(24, 16));
    QVERIFY(!kit::LoadIconResource(kPicture).isNull());
    // An icon holds every size under its id; a bitmap is the first listed.
    QCOMPARE(kit::LoadIconResource(kPicture).availableSizes(), (QList<QSize>{QSize(24, 16), QSize(48, 32)}));

    QVERIFY(kit::FindDialogTemplate(kMissing) == nullptr);
    QVERIFY(kit::FindMenuTemplate(kMissing) == nullptr);
    QVERIFY(kit::LoadResString(kMissing).isNull());
    QVERIFY(kit::LoadBitmapResource(kMissing).isNull());
    QVERIFY(kit::LoadIconResource(kMissing).isNull());
  }

  void aWindowIsBuiltFromTheRegisteredTable() {
    CDialog dialog(kDialog);
    QVERIFY(dialog.Create());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("表"));
    QAction* command = dialog.FindMenuCommand(kCommand);
    QVERIFY(command != nullptr);
    QCOMPARE(command->text(), QStringLiteral("実行(&R)"));
    auto* icon = qobject_cast<QLabel*>(dialog.ControlWidget(kIcon));
    QVERIFY(icon != nullptr);
    QVERIFY(!icon->pixmap().isNull());
    dialog.EndDialog(IDOK);
  }

  void aWindowWhoseTemplateIsMissingIsNotBuilt() {
    CDialog dialog(kMissing);
    QVERIFY(!dialog.Create());
    QCOMPARE(dialog.DoModal(), -1);
  }
};

QTEST_MAIN(ResourceTableTest)
#include "ResourceTableTest.moc"
