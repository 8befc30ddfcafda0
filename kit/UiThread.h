// The UI thread: the thread the QApplication was made on. Windows, widgets
// and models are touched there only; other threads reach them through
// RunOnUiThread or through the kit's coalesced updates.
#pragma once

#include <functional>

namespace kit {

bool IsUiThread();

// Runs work on the UI thread and returns once it has run; on the UI thread
// itself it runs at once. The UI thread must not be waiting for the caller.
// Controls show what the caller stored in them before work runs.
void RunOnUiThread(const std::function<void()>& work);

}  // namespace kit
