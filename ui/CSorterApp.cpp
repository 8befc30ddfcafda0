#include "CSorterApp.h"

#include "CSorterDlg.h"

bool CSorterApp::InitInstance() {
  CSorterDlg dialog;
  m_pMainWnd = &dialog;
  dialog.DoModal();
  m_pMainWnd = nullptr;
  return false;
}
