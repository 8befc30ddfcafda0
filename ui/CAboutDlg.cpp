#include "CAboutDlg.h"

#include "AboutTexts.h"
#include "CButton.h"
#include "Resource.h"
#include "ShellOpen.h"

CAboutDlg::CAboutDlg(QWidget* parent) : CDialog(IDD_ABOUT, parent) {
  MapCommand(IDOK, &CAboutDlg::OnBanner);
}

// The window exchanges no data, so the base initialisation is not needed.
bool CAboutDlg::OnInitDialog() {
  if (m_banner.LoadBitmap(IDB_BANNER)) GetDlgButton(IDOK)->SetBitmap(m_banner);
  return true;
}

void CAboutDlg::OnBanner() {
  ShellOpen(this, res::kHomePageUrl);
}

void CAboutDlg::OnDestroy() {
  m_banner.DeleteObject();
}
