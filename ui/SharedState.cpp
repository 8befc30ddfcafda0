/*
 * Defines the shared globals and turns the raw option numbers into typed options.
 */
#include "SharedState.h"

std::string g_strFolder;
std::string g_szStartDir;
int32_t g_nFileCount = 0;
int32_t g_nLeftOutCount = 0;
int32_t g_nMoveMethod = 0;
int32_t g_bSaveLog = 0;
int32_t g_bViewLog = 0;
zentabi::IndexStyle g_indexStyle = zentabi::kDefaultIndexStyle;
std::atomic<int16_t> g_bAbort{0};
int32_t g_nFailures = 0;
std::atomic<bool> g_bSessionEnding{false};

namespace zentabi {

MoveMethod CurrentMoveMethod() {
  return g_nMoveMethod == 1 ? kCopyThenDelete : kMoveDirectly;
}

Options CurrentOptions() {
  // Built by value, so a caller's copy does not follow later changes to the globals.
  return Options{CurrentMoveMethod(), g_bSaveLog == 1, g_bViewLog == 1, g_indexStyle};
}

}  // namespace zentabi
