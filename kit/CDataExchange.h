// Data exchange between a dialog and its member wrappers, run by
// UpdateData: DDX_Control binds a member wrapper (a CListCtrl, a
// CProgressCtrl ...) to the control with the given id. UI thread.
#pragma once

class CDialog;
class CWnd;

class CDataExchange {
 public:
  CDataExchange(CDialog* dialog, bool saveAndValidate)
      : m_pDlgWnd(dialog), m_bSaveAndValidate(saveAndValidate) {}

  CDialog* m_pDlgWnd;
  bool m_bSaveAndValidate;
};

void DDX_Control(CDataExchange* pDX, int id, CWnd& control);
