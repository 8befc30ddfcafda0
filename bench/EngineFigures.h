// The engine's figures beside their floors: scan, run (move directly, log on)
// and copy then delete.
#pragma once

#include "BenchSupport.h"

namespace zentabi::bench {

void AddScanFigures(Table& table, const std::vector<int>& sizes);
void AddRunFigures(Table& table, const std::vector<int>& sizes);
void AddCopyFigures(Table& table, int count, size_t fileSize);

}  // namespace zentabi::bench
