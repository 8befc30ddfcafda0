// What the list's model (ListRowModel.h) tells its view (ReportListView.h)
// of cells a user may change in place: which column is edited as text and
// which is a drop-down list, and, per cell, whether it may be changed now
// and its drop-down's items. UI thread.
#pragma once

#include <Qt>

namespace kit {

enum class CellEdit : int { kNone = 0, kLabel = 1, kDropDown = 2 };

enum CellEditRole : int {
  kCellEditRole = Qt::UserRole + 0x100,  // header: the column's CellEdit, as an int
  kCellEditDescriptionRole,              // header: the editor's accessible description
  kCellMayEditRole,                      // cell: whether it may be changed now (asks the owner)
  kCellChoicesRole,                      // drop-down cell: its items, a QStringList
  kCellChoiceRole,                       // drop-down cell: the current item, an int (-1 none)
};

}  // namespace kit
