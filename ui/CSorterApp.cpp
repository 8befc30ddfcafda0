#include "CSorterApp.h"

#include "CSorterDlg.h"
#include "DisplayCodePage.h"

bool CSorterApp::InitInstance() {
  UseActiveCodePageForDisplay();
  CSorterDlg dialog;
  m_pMainWnd = &dialog;
  dialog.DoModal();
  m_pMainWnd = nullptr;
  return false;
}
