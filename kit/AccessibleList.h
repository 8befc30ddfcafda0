// What assistive technology sees of a report list (ReportListView): a table
// of heading cells and cells, numbered as Qt numbers the children of its own
// tables, so the focus and selection events the view sends name the same
// cells. It is Qt's table but for one thing: a cell with a check box turns
// its box with the Toggle action, as Space and a click do, where Qt's would
// select the row; the other cells' Toggle still selects. Installed by the
// first ReportListView made. UI thread.
#pragma once

namespace kit {

void InstallAccessibleList();

}  // namespace kit
