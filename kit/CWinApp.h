// The application object. Run makes the QApplication, names the application
// after the program file (argv[0] without folder or extension), and calls
// InitInstance; only if that returns true does a message loop run. Exactly
// one exists while the program runs; AfxGetApp finds it. UI thread, except
// AfxGetAppName, which any thread may call once Run has started.
#pragma once

#include <QString>
#include <memory>

class QApplication;
class QWidget;

class CWinApp {
 public:
  CWinApp();
  virtual ~CWinApp();
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  // Returns the process's exit code.
  int Run(int& argc, char** argv);

  virtual bool InitInstance();
  virtual int ExitInstance();

  QString m_pszAppName;
  QWidget* m_pMainWnd = nullptr;

 private:
  std::unique_ptr<QApplication> m_application;
};

CWinApp* AfxGetApp();

// The application's name: the program file's name without folder or
// extension, from the application object or, without one, from the process.
QString AfxGetAppName();
QString AppNameFromProgramPath(const QString& programPath);
