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
//
// Every caller is a worker waiting for the UI thread: the message boxes
// (shown by the UI thread in their own loop while the worker waits, the
// progress window served all the while, and by the progress window's wait
// for its worker), the owner a box is modal to, and the shell's open request.
// Qt's QMetaObject::invokeMethod with Qt::BlockingQueuedConnection would
// serve all of them as this does, but it gives two guarantees fewer, so none
// of them uses it:
//  - It returns when the call ran or was dropped: a call still queued when
//    the application object goes is deleted unrun and its caller released,
//    told that it succeeded, so a worker would go on with the answer of a
//    box nobody saw. Here work is never dropped; the caller goes on only
//    after it ran.
//  - Its hand-over is Qt's own semaphore, which ThreadSanitizer cannot see in
//    a Qt not built with it (Debian's): every call is reported as a race on
//    the call's own memory and on everything the worker and the UI thread
//    pass through it, so the threaded tests could not check these calls.
//    Here it is a standard mutex and condition variable, which it follows.
void RunOnUiThread(const std::function<void()>& work);

// Queues work for the UI thread and returns at once; work runs there after
// what was queued before it, with what the caller wrote before visible. The
// caller must know the application is still there: a window's worker asks
// the window, under a lock the window takes as it goes (FolderScanner.h).
void PostToUiThread(std::function<void()> work);

}  // namespace kit
