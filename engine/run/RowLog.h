// Writes the run log, row by row, for a run or an undo. A log that cannot be
// written never stops the row loop; the user is shown the failure once,
// through the progress view. Never throws. Worker thread.
#pragma once

#include <string>

#include "files/FileServices.h"
#include "log/RunLog.h"
#include "naming/CodePage.h"
#include "run/ProgressView.h"

namespace zentabi {

class RowLog {
 public:
  RowLog(const FileServices& services, std::string path, const CodePage& codePage, ProgressView& view,
         std::string fallback = {});

  // Where the lines go (RunLog::Path).
  const std::string& Path() const { return m_log.Path(); }
  // A run's header: the log starts anew.
  void Start(const std::string& folderText);
  // An undo's header, after the lines of the run it takes back.
  void Continue(const std::string& folderText);
  void Write(const std::string& name, const std::string& indexFolder, LogOutcome code,
             const LogNote& note = {});
  // Whether a write failed (and the user was shown it).
  bool Failed() const { return m_failed; }

 private:
  void Check(Status status);

  RunLog m_log;
  const CodePage& m_codePage;
  ProgressView& m_view;
  bool m_failed = false;
};

}  // namespace zentabi
