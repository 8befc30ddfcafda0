// The application object: its start-up runs the main window modally and
// then reports that no message loop is to run, so the process ends with
// the main window, which the session's end closes too (SessionEnd.h).
#pragma once

#include <string>

#include "CWinApp.h"

class CSorterApp : public CWinApp {
 public:
  bool InitInstance() override;

  std::string m_startFolder;  // the folder the command line gave, as bytes; may be empty
};
