/*
 * Passes each binding on to the dialog, whose BindControl attaches the wrapper.
 */
#include "CDataExchange.h"

#include "CDialog.h"

void DDX_Control(CDataExchange* pDX, int id, CWnd& control) {
  pDX->m_pDlgWnd->BindControl(id, control);
}
