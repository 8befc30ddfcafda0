// Peak resident memory of the program holding a folder's rows in its main
// window, and what each row costs beyond Qt's own. Each figure comes from a
// child process (this program run again with kMemoryChildMode), so that one
// measurement's peak never hides in another's: the child opens the main
// window offscreen, lists the folder it is given, and reports VmHWM.
#pragma once

#include "BenchSupport.h"

namespace zentabi::bench {

inline constexpr char kMemoryChildMode[] = "--memory-child";
// The same child listing its folder in the style argv[3] names ("row" where
// none is given).
inline constexpr char kReadingMemoryChildMode[] = "--memory-child-reading";

// The child's body: argv[2] is the folder text; with argv[3], a log folder,
// it then runs the folder from Start and undoes the run from the menu.
// Prints "rows <n> peak-kib <k>".
int RunMemoryChild(int argc, char** argv);
// The child as a user's choices leave the list: a few check boxes cleared
// (the list keeps a bit per row from then on) and the clash column shown,
// for the folder holds index folders where some names are taken.
inline constexpr char kChoicesMemoryChildMode[] = "--memory-child-choices";
int RunChoicesMemoryChild(int argc, char** argv);
int RunReadingMemoryChild(int argc, char** argv);

void AddMemoryFigures(Table& table, int size);
// The peak with a few rows cleared and one row in a thousand clashing.
void AddChoicesMemoryFigure(Table& table, int size);
// The peak of a run of size files and its undo, the journal read behind the
// progress window.
void AddUndoMemoryFigure(Table& table, int size);
// The peak of the window holding size Japanese names listed in row style,
// and in the first character's style beside it.
void AddReadingMemoryFigure(Table& table, int size);

}  // namespace zentabi::bench
