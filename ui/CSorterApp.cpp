#include "CSorterApp.h"

#include "CSorterDlg.h"
#include "ProgramResources.h"

bool CSorterApp::InitInstance() {
  res::RegisterProgramResources();
  CSorterDlg dialog;
  m_pMainWnd = &dialog;
  dialog.DoModal();
  m_pMainWnd = nullptr;
  return false;
}
