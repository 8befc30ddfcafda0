// Zentabi's resources: its four windows' templates, its menu, its strings and
// its pictures (the Qt resource file compiled into this library). Register
// them with the kit once at start-up, before any window is built. UI thread.
#pragma once

namespace res {

void RegisterProgramResources();

}  // namespace res
