/*
 * Carries the application from start to exit code, and lets the free functions reach the current
 * object through g_app.
 */
#include "CWinApp.h"

#include <QApplication>
#include <QFileInfo>
#include <QStringList>
#include <mutex>

namespace {

CWinApp* g_app = nullptr;

}  // namespace

CWinApp::CWinApp() {
  g_app = this;
}

CWinApp::~CWinApp() {
  // A later object may have taken over g_app, and its registration must survive this destructor.
  if (g_app == this) g_app = nullptr;
}

int CWinApp::Run(int& argc, char** argv) {
  m_pszAppName = AppNameFromProgramPath(argc > 0 ? QString::fromLocal8Bit(argv[0]) : QString());
  m_application = std::make_unique<QApplication>(argc, argv);
  QApplication::setApplicationName(m_pszAppName);
  if (InitInstance()) m_application->exec();
  // Runs even when InitInstance returned false, and while the QApplication still exists. The exit
  // code comes from here alone; exec's result is dropped.
  const int exitCode = ExitInstance();
  m_application.reset();
  return exitCode;
}

bool CWinApp::InitInstance() {
  return true;
}

int CWinApp::ExitInstance() {
  return 0;
}

CWinApp* AfxGetApp() {
  return g_app;
}

QString AppNameFromProgramPath(const QString& programPath) {
  // Only the last extension goes: "/opt/tool.v2.bin" gives "tool.v2".
  return QFileInfo(programPath).completeBaseName();
}

QString AfxGetAppName() {
  if (g_app != nullptr && !g_app->m_pszAppName.isEmpty()) return g_app->m_pszAppName;
  static std::once_flag once;
  static QString name;
  // The first call fixes the name for all later ones, and threads arriving together wait for it.
  std::call_once(once, [] {
    const QStringList arguments = QCoreApplication::arguments();
    name = AppNameFromProgramPath(arguments.isEmpty() ? QString() : arguments.first());
  });
  return name;
}
