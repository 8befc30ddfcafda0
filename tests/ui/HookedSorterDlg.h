// The main window with a hook on the worker's reads of the plan, so that a
// test can act at a chosen row of a real run (set the abort flag, change the
// folder, raise a signal).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "CSorterDlg.h"

class HookedSorterDlg : public CSorterDlg {
 public:
  // Runs on the worker thread before the cell is read.
  std::function<void(int32_t row, int column)> beforeRead;

  std::string ReadCell(int32_t row, int column) override {
    if (beforeRead) beforeRead(row, column);
    return CSorterDlg::ReadCell(row, column);
  }
};
