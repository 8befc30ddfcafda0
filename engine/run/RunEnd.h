// The notices a run and an undo both show when they end: how many rows
// failed; for a run, how many replaced files were kept in the backup folder
// keptFolder (UTF-8); then the log, opened in the user's viewer when the
// options ask for it. Never throws. Worker thread.
#pragma once

#include <cstdint>
#include <string>

#include "run/Options.h"
#include "run/ProgressView.h"
#include "run/RunWithoutThrow.h"
#include "run/Texts.h"

namespace zentabi {

inline void ShowEndNotices(ProgressView& view, const char* failedNotice, int32_t failures,
                           const Options& options, const std::string& logPath, int64_t keptAside = 0,
                           const std::string& keptFolder = {}) {
  if (failures != 0) {
    RunWithoutThrow(
        [&] {
          view.ShowNotice(failedNotice,
                          texts::kFailedCountBefore + std::to_string(failures) + texts::kFailedCountAfter);
        },
        IgnoreError);
  }
  if (keptAside != 0) {
    RunWithoutThrow(
        [&] {
          view.ShowNotice(texts::kKeptAside, keptFolder + "\n" + texts::kKeptAsideCountBefore +
                                                 std::to_string(keptAside) + texts::kKeptAsideCountAfter);
        },
        IgnoreError);
  }
  // An empty log path means no log was written, so there is nothing to open.
  if (options.OpenLogAtEnd() && !logPath.empty()) {
    RunWithoutThrow([&] { view.OpenWithShell(logPath); }, IgnoreError);
  }
}

}  // namespace zentabi
