// What leaving rows out costs the window, at size rows: a box turned by
// Space, every row selected by Ctrl+A and then turned by Space, and the
// list's menu checking all, clearing all and clearing the hidden files (one
// row in ten named with a leading "."). Each as the longest the UI thread
// went without answering the 10 ms sampler while it did it (worst of five),
// beside the most CPU the thread spent between two samples. Needs a
// QApplication.
#pragma once

#include "BenchSupport.h"

namespace zentabi::bench {

void AddLeaveOutWindowFigures(Table& table, int size);

}  // namespace zentabi::bench
