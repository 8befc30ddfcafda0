/*
 * Fills a QMenu and finds its items again by the command id kept in each action's data. Once the
 * QMenu is gone, calls return false, -1 or nullptr.
 */
#include "CMenu.h"

#include <QAction>
#include <QMenu>

CMenu::CMenu(QMenu* menu, CommandSink sink) : m_menu(menu), m_sink(std::move(sink)) {}

bool CMenu::AppendMenu(unsigned flags, int id, const QString& text) {
  if (!m_menu) return false;
  if (flags & MF_SEPARATOR) {
    m_menu->addSeparator();
    return true;
  }
  QAction* action = m_menu->addAction(text);
  action->setData(id);
  // The connection holds its own copy of the sink, so an item still works after this CMenu is
  // destroyed.
  CommandSink sink = m_sink;
  QObject::connect(action, &QAction::triggered, action, [sink, id] { sink(id); });
  return true;
}

int CMenu::GetMenuItemCount() const {
  return m_menu ? static_cast<int>(m_menu->actions().size()) : -1;
}

QAction* CMenu::FindCommand(int id) const {
  if (!m_menu) return nullptr;
  for (QAction* action : m_menu->actions()) {
    // A separator carries no data, which toInt reads as 0, so it would otherwise match id 0.
    if (!action->isSeparator() && action->data().toInt() == id) return action;
  }
  return nullptr;
}
