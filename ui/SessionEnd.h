// What the program does when its session ends under it (SIGTERM, SIGHUP or
// SIGINT, caught by kit/TerminationWatch.h): a run or an undo under way stops
// as the abort button stops it, finishing or rolling back the file in hand
// and writing its journal's end and its log; every other window and box
// goes as if cancelled, nothing new is asked and nothing handed to the
// shell; then the main window closes, which ends the program. A logout waits
// for nobody, so no question may hold any of this up.
//
// Made by the application around the main window's modal loop. UI thread.
#pragma once

#include <QObject>
#include <QTimer>

#include "TerminationWatch.h"

class CDialog;

class SessionEnd : public QObject {
 public:
  explicit SessionEnd(CDialog& main);

  // As a caught signal does; later calls change nothing.
  void Begin();

 private:
  // Closes the topmost window in the way, one a tick, until the main window
  // has closed; the progress window is left to end with its worker.
  void CloseDown();

  CDialog& m_main;
  QTimer m_tick;
  kit::TerminationWatch m_watch;
};
