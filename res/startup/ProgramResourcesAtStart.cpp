// For programs that build Zentabi's windows without its start-up
// (CSorterApp): the widget tests and the bench. Linking this in registers
// the program's resources as the application object is made, before
// QTEST_MAIN or the bench builds any window. A test that wants a table of
// its own registers it over this one.
#include <QCoreApplication>

#include "ProgramResources.h"

static void RegisterProgramResourcesAtStart() {
  res::RegisterProgramResources();
}

Q_COREAPP_STARTUP_FUNCTION(RegisterProgramResourcesAtStart)
