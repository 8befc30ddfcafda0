/*
 * Prepares resources and text display, then runs the main window modally from the stack.
 */
#include "CSorterApp.h"

#include "CSorterDlg.h"
#include "DisplayCodePage.h"
#include "ProgramResources.h"
#include "SessionEnd.h"

bool CSorterApp::InitInstance() {
  res::RegisterProgramResources();
  UseActiveCodePageForDisplay();
  CSorterDlg dialog;
  dialog.SetStartFolder(m_startFolder);
  m_pMainWnd = &dialog;
  // Declared after the dialog, so it is destroyed before it.
  SessionEnd sessionEnd(dialog);
  dialog.DoModal();
  m_pMainWnd = nullptr;
  return false;
}
