// The application object: its start-up runs the main window modally and
// then reports that no message loop is to run, so the process ends with
// the main window.
#pragma once

#include "CWinApp.h"

class CSorterApp : public CWinApp {
 public:
  bool InitInstance() override;
};
