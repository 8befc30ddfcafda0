// A picture of the main window while a slow scan reads: the window on the
// display it is given (Xvfb), its scans through the fault-injecting file
// system with 1 ms added to every call, the folder text set, and the screen
// grabbed once the count says the folder is being read.
#pragma once

namespace zentabi::bench {

inline constexpr char kScanShotMode[] = "--shot-slow-scan";

// argv[2] the folder, argv[3] the PNG to write.
int RunScanShot(int argc, char** argv);

}  // namespace zentabi::bench
