#include "CSorterApp.h"

#include "CSorterDlg.h"
#include "DisplayCodePage.h"
#include "ProgramResources.h"
#include "SessionEnd.h"
#include "SharedState.h"

bool CSorterApp::InitInstance() {
  res::RegisterProgramResources();
  UseActiveCodePageForDisplay();
  // Nothing keeps the style: every start names folders by the default.
  g_indexStyle = zentabi::kDefaultIndexStyle;
  CSorterDlg dialog;
  dialog.SetStartFolder(m_startFolder);
  m_pMainWnd = &dialog;
  SessionEnd sessionEnd(dialog);
  dialog.DoModal();
  m_pMainWnd = nullptr;
  return false;
}
