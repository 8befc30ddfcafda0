/*
 * Turns the run's strings into Qt text and passes them to the progress window's controls, message
 * boxes and shell opener, holding references only.
 */
#include "ProgressWindowView.h"

#include "CProgressCtrl.h"
#include "CWnd.h"
#include "FailureReasons.h"
#include "MessageBox.h"
#include "ShellOpen.h"
#include "naming/CodePage.h"

ProgressWindowView::ProgressWindowView(QWidget& owner, CWnd& currentFile, CProgressCtrl& bar)
    : m_owner(owner), m_currentFile(currentFile), m_bar(bar) {}

void ProgressWindowView::SetCurrentFile(const std::string& name) {
  // The name comes in the active code page's bytes and must become UTF-8 before Qt takes it; the
  // message texts below are read as UTF-8 as they come.
  m_currentFile.SetWindowText(QString::fromStdString(zentabi::ActiveCodePage().ToUtf8(name)));
}

void ProgressWindowView::SetBarPosition(int32_t position) {
  m_bar.SetPos(position);
}

void ProgressWindowView::ShowMessage(const std::string& text) {
  ShowMessageBox(&m_owner, QString::fromStdString(text), QString(), MB_OK);
}

void ProgressWindowView::ShowFileFailure(const std::string& text, const std::string& path, int error) {
  ShowMessageBox(&m_owner,
                 QString::fromStdString(text) + "\n" + QString::fromStdString(path) + "\n" +
                     CauseText(error) + ErrorNumberText(error),
                 QString(), MB_OK);
}

void ProgressWindowView::OpenWithShell(const std::string& path) {
  ShellOpen(&m_owner, path);
}
