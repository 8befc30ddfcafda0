// How a run and an undo end alike: the failure notice with its count, for a
// run the notice of files kept in its backup folder (keptFolder, UTF-8), then
// the log handed to the shell when asked for and written somewhere. Never
// throws. Worker thread.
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
  // A log without a place was never written: there is nothing to open.
  if (options.OpenLogAtEnd() && !logPath.empty()) {
    RunWithoutThrow([&] { view.OpenWithShell(logPath); }, IgnoreError);
  }
}

}  // namespace zentabi
