// What a user sees of one list cell when the pointer rests on it, and what a
// screen reader reads of it: shared by the window tests.
#pragma once

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QHelpEvent>
#include <QToolTip>

// The tooltip shown for the cell; empty when it has none (the last one
// shown would only fade).
inline QString ShownToolTip(QAbstractItemView* view, const QModelIndex& cell) {
  if (cell.data(Qt::ToolTipRole).toString().isEmpty()) return {};
  view->scrollTo(cell);
  const QRect rect = view->visualRect(cell);
  QHelpEvent event(QEvent::ToolTip, rect.center(), view->viewport()->mapToGlobal(rect.center()));
  QApplication::sendEvent(view->viewport(), &event);
  return QToolTip::isVisible() ? QToolTip::text() : QString();
}

// The cell's accessible description.
inline QString AccessibleDescription(QAbstractItemView* view, int row, int column) {
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view);
  if (list == nullptr || list->tableInterface() == nullptr) return QStringLiteral("<no table>");
  QAccessibleInterface* cell = list->tableInterface()->cellAt(row, column);
  return cell != nullptr ? cell->text(QAccessible::Description) : QStringLiteral("<no cell>");
}
