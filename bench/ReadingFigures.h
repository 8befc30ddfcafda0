// The reading index styles' figures, on folders of realistic Japanese names
// (JapaneseNames.h): what share of the names begins with a kanji, how many
// index folders each style makes of them, and the reading styles' --list,
// window scan and run beside their floors. A reading style's floor is the
// same work in the first-character style plus the mecab command reading
// every name (Floors.h).
#pragma once

#include "BenchSupport.h"

namespace zentabi::bench {

// On count names: the share that begins with a kanji; per style, the index
// folders made and how many of them hold a single file. For information.
void AddJapaneseNameFigures(Table& table, int count);

// The window's scan and list fill of size Japanese names in row style against
// the same in the first-character style plus the mecab command over the
// names, with the UI's longest stall. Needs a QApplication.
void AddReadingWindowFigures(Table& table, int size, int repeats);

}  // namespace zentabi::bench
