// A menu of a dialog: the window menu that stands in for the system menu,
// or a pop-up of the menu bar. Choosing an item hands its command id to the
// dialog. The QMenu belongs to the dialog. UI thread.
#pragma once

#include <QMenu>
#include <QPointer>
#include <QString>
#include <functional>

class QAction;

constexpr unsigned MF_STRING = 0x0;
constexpr unsigned MF_SEPARATOR = 0x800;

class CMenu {
 public:
  using CommandSink = std::function<void(int id)>;

  CMenu(QMenu* menu, CommandSink sink);

  // MF_SEPARATOR appends a separator; MF_STRING an item with text and id.
  bool AppendMenu(unsigned flags, int id = 0, const QString& text = {});
  int GetMenuItemCount() const;
  // The item with command id, or nullptr.
  QAction* FindCommand(int id) const;
  QMenu* Menu() const { return m_menu.data(); }

 private:
  QPointer<QMenu> m_menu;
  CommandSink m_sink;
};
