// The engine's figures beside their floors: scan, run (move directly, log on)
// and copy then delete.
#pragma once

#include "BenchSupport.h"

namespace zentabi::bench {

void AddScanFigures(Table& table, const std::vector<int>& sizes);
// count files into 40 index folders that already hold heldCount files, the
// clash check included, beside the scan floor; also with each way of looking
// into the folders forced, for information.
void AddScanIntoIndexFoldersFigures(Table& table, int count, int heldCount, double target);
void AddRunFigures(Table& table, const std::vector<int>& sizes);
// A run of size files with one row in ten left out, against the journaled
// floor of the rows it moves.
void AddLeftOutRunFigures(Table& table, int size);
// A run of size Japanese names, moved directly into index folders named in
// row style, against the journaled floor with the same moves.
void AddReadingRunFigures(Table& table, int size);
void AddCopyFigures(Table& table, int count, size_t fileSize);
// Copy then delete on a loop-mounted xfs, with the blocks shared and with
// nothing shared; where no xfs can be mounted the rows say why.
void AddSharedCopyFigures(Table& table, int count, size_t fileSize);
// How soon an abort stops a run copying one large file.
void AddCopyAbortFigures(Table& table, size_t fileSize);
// Undo of a run of count files moved directly, beside renameat2 back and
// rmdir of the index folders.
void AddUndoFigures(Table& table, int count);

}  // namespace zentabi::bench
