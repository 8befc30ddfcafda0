#include "HelpFile.h"

#include <QCoreApplication>
#include <QFileInfo>

#include "CWinApp.h"
#include "MessageBox.h"
#include "ShellOpen.h"

namespace kit {

namespace {

QString& HelpFilePathOverride() {
  static QString path;
  return path;
}

}  // namespace

QString HelpFilePath() {
  if (!HelpFilePathOverride().isEmpty()) return HelpFilePathOverride();
  return QCoreApplication::applicationDirPath() + QLatin1Char('/') + AfxGetAppName() +
         QStringLiteral(".html");
}

void SetHelpFilePath(const QString& path) {
  HelpFilePathOverride() = path;
}

void OpenHelpFile(QWidget* owner) {
  const QString path = HelpFilePath();
  if (!QFileInfo(path).isFile()) {
    ShowMessageBox(owner, QStringLiteral("ヘルプ ファイル %1 が見つかりません。").arg(path), QString(),
                   MB_OK);
    return;
  }
  ShellOpenUrl(owner, QUrl::fromLocalFile(path));
}

}  // namespace kit
