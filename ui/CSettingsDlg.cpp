/*
 * Carries the option globals into the buttons and back: OnInitDialog checks them, OnSaveLog greys
 * or frees the view-log box, and OnOK stores what is checked.
 */
#include "CSettingsDlg.h"

#include "CButton.h"
#include "Resource.h"
#include "SharedState.h"
#include "run/Options.h"

CSettingsDlg::CSettingsDlg(QWidget* parent) : CDialog(IDD_SETTINGS, parent) {
  MapCommand(IDC_SAVE_LOG, &CSettingsDlg::OnSaveLog);
}

bool CSettingsDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // Any value other than kCopyThenDelete shows as a direct move.
  CheckDlgButton(g_nMoveMethod == zentabi::kCopyThenDelete ? IDC_METHOD_COPY_DELETE : IDC_METHOD_MOVE,
                 BST_CHECKED);
  GetDlgItem(IDC_VIEW_LOG)->EnableWindow(false);
  if (g_bSaveLog == 1) {
    CheckDlgButton(IDC_SAVE_LOG, BST_CHECKED);
    GetDlgItem(IDC_VIEW_LOG)->EnableWindow(true);
  } else {
    CheckDlgButton(IDC_SAVE_LOG, BST_UNCHECKED);
  }
  // Kept even while greyed: the choice comes back with save log.
  if (g_bViewLog == 1) CheckDlgButton(IDC_VIEW_LOG, BST_CHECKED);
  return true;
}

void CSettingsDlg::OnSaveLog() {
  GetDlgItem(IDC_VIEW_LOG)->EnableWindow(IsDlgButtonChecked(IDC_SAVE_LOG) == BST_CHECKED);
}

void CSettingsDlg::OnOK() {
  g_nMoveMethod = IsDlgButtonChecked(IDC_METHOD_COPY_DELETE) == BST_CHECKED ? zentabi::kCopyThenDelete
                                                                            : zentabi::kMoveDirectly;
  g_bSaveLog = IsDlgButtonChecked(IDC_SAVE_LOG) == BST_CHECKED ? 1 : 0;
  // Read even while greyed: save log off with view log still checked stores 0 and 1.
  g_bViewLog = IsDlgButtonChecked(IDC_VIEW_LOG) == BST_CHECKED ? 1 : 0;
  // The globals are stored first: the main window refreshes its plan marks from g_nMoveMethod once
  // DoModal returns IDOK.
  CDialog::OnOK();
}
