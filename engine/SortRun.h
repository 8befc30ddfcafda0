// The sorting run: carries the plan out, row by row, on the worker thread.
// It reaches the windows only through PlanList and ProgressView, and the file
// system only through FileServices, relative to the chosen folder opened once.
// A step that throws fails its own row; RunSort returns once every row is told.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "CodePage.h"
#include "FileServices.h"
#include "Options.h"
#include "PlanList.h"
#include "ProgressView.h"

namespace zentabi {

struct SortRunInput {
  std::string folder;      // the folder text, ending in "/"
  int32_t fileCount = 0;   // rows to walk
  Options options;
  std::string logPath;                          // LogPathFor's; empty: the log has no place
  const std::atomic<int16_t>* abort = nullptr;  // read before each row
};

struct SortRunOutcome {
  int32_t failures = 0;
  int32_t moved = 0;
  bool logFailed = false;
};

SortRunOutcome RunSort(const SortRunInput& input, PlanList& list, ProgressView& view,
                       const FileServices& services, const CodePage& codePage);

}  // namespace zentabi
