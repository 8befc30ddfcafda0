// The sorting run: carries out the plan, row by row, on the worker thread.
// It reaches the windows only through PlanList and ProgressView, and the file
// system only through FileServices, relative to the chosen folder, opened
// once. A step that throws fails only its own row; RunSort returns once
// every row's outcome is reported. Only one run or undo at a time may hold a
// chosen folder, across processes: a run that finds it held says so and
// does nothing else.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "files/FileServices.h"
#include "keep/ReplacedFileKeeper.h"
#include "naming/CodePage.h"
#include "plan/PlanList.h"
#include "run/Options.h"
#include "run/ProgressView.h"

namespace zentabi {

struct SortRunInput {
  std::string folder;     // the folder text, ending in "/"
  int32_t fileCount = 0;  // rows to walk
  Options options;
  std::string logPath;                          // LogPathFor's; empty: the log has no place
  const std::atomic<int16_t>* abort = nullptr;  // read before each row
  // The runs folder the journal goes to (JournalFolderFromEnvironment): no
  // journal at all when unset; empty, a journal that has no place (shown once).
  std::optional<std::string> journalFolder = std::nullopt;
  // Where files that copies replace are kept; from the environment when unset.
  std::optional<KeepPlaces> keepPlaces = std::nullopt;
  // Where the log goes when logPath's folder cannot take it
  // (FallbackLogPathFromEnvironment); empty: nowhere else.
  std::string logFallback = {};
};

struct SortRunOutcome {
  // Another run or undo held the folder, or the journal could not be begun
  // (journalFailed): no row was touched or reported.
  bool refused = false;
  int32_t failures = 0;
  int32_t moved = 0;
  int32_t leftOut = 0;  // rows the user left out, told 対象外
  bool logFailed = false;
  bool journalFailed = false;
  // Replaced files no trash could take, kept in the backup folder (absolute,
  // in the code page), which the user was shown.
  int64_t keptAside = 0;
  std::string backupFolder = {};
  // Replaced files a trash took, which the user's trash shows.
  int64_t keptInTrash = 0;
};

SortRunOutcome RunSort(const SortRunInput& input, PlanList& list, ProgressView& view,
                       const FileServices& services, const CodePage& codePage);

}  // namespace zentabi
