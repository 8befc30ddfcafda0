// The settings window, run modally from the main window's Settings command:
// the move method, the two log options and the index style. It holds nothing
// of its own; it reads the option globals when it opens and writes them all
// on OK only. UI thread.
#pragma once

#include "CDialog.h"

class CSettingsDlg : public CDialog {
 public:
  explicit CSettingsDlg(QWidget* parent = nullptr);

 protected:
  bool OnInitDialog() override;
  void OnOK() override;

  void OnSaveLog();
};
