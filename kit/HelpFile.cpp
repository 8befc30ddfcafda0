/*
 * Finds the program's HTML help and hands it to the desktop to open. The path is worked out anew
 * at each request, from the program folder and the application name, unless a function-local
 * static holds a path that takes precedence. The search returns a path even when nothing is there,
 * so opening checks for the file itself before using it.
 */
#include "HelpFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include "CWinApp.h"
#include "MessageBox.h"
#include "ShellOpen.h"

namespace kit {

namespace {

QString& HelpFilePathOverride() {
  static QString path;
  return path;
}

QStringList HelpFileCandidates(const QString& programFolder, const QString& appName) {
  const QString fileName = appName + QStringLiteral(".html");
  // With folder /opt/x/bin and name Foo: /opt/x/bin/Foo.html, then /opt/x/share/doc/foo/Foo.html.
  // Only the folder's name is lowercased, not the file's.
  return {programFolder + QLatin1Char('/') + fileName,
          QDir::cleanPath(programFolder + QStringLiteral("/../share/doc/") + appName.toLower() +
                          QLatin1Char('/') + fileName)};
}

}  // namespace

QString FindHelpFile(const QString& programFolder, const QString& appName) {
  const QStringList candidates = HelpFileCandidates(programFolder, appName);
  for (const QString& candidate : candidates) {
    if (QFileInfo(candidate).isFile()) return candidate;
  }
  return candidates.first();
}

QString HelpFilePath() {
  if (!HelpFilePathOverride().isEmpty()) return HelpFilePathOverride();
  return FindHelpFile(QCoreApplication::applicationDirPath(), AfxGetAppName());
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
