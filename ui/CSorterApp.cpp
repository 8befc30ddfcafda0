#include "CSorterApp.h"

#include "CSorterDlg.h"
#include "DisplayCodePage.h"
#include "ProgramResources.h"

bool CSorterApp::InitInstance() {
  res::RegisterProgramResources();
  UseActiveCodePageForDisplay();
  CSorterDlg dialog;
  dialog.SetStartFolder(m_startFolder);
  m_pMainWnd = &dialog;
  dialog.DoModal();
  m_pMainWnd = nullptr;
  return false;
}
