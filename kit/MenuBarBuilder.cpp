#include "MenuBarBuilder.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

namespace kit {

namespace {

// As the platform's menus do, text after a tab names the item's key. The
// window already answers that key itself, so the item only shows it (and
// tells screen readers); a second window-wide shortcut would make the key
// ambiguous, and then neither would answer.
template <class Target>
QAction* AddCommand(Target* target, const QString& text) {
  const qsizetype tab = text.indexOf(QLatin1Char('\t'));
  QAction* action = target->addAction(tab < 0 ? text : text.left(tab));
  if (tab >= 0) {
    action->setShortcut(QKeySequence(text.mid(tab + 1), QKeySequence::PortableText));
    action->setShortcutContext(Qt::WidgetShortcut);
  }
  return action;
}

// Adds items from index on until the item that ends this level; QMenuBar and
// QMenu share the calls used here.
template <class Target>
void AddItems(Target* target, std::span<const MenuItemTemplate> items, size_t& index,
              const std::function<void(int id)>& sink) {
  while (index < items.size()) {
    const MenuItemTemplate& item = items[index++];
    if (item.flags & kMenuPopup) {
      QMenu* popup = target->addMenu(QString::fromUtf8(item.text));
      AddItems(popup, items, index, sink);
    } else if (item.flags & kMenuSeparator) {
      target->addSeparator();
    } else {
      QAction* action = AddCommand(target, QString::fromUtf8(item.text));
      const int id = item.commandId;
      action->setData(id);
      QObject::connect(action, &QAction::triggered, action, [sink, id] { sink(id); });
    }
    if (item.flags & kMenuEnd) return;
  }
}

}  // namespace

QMenuBar* BuildMenuBar(const MenuTemplate& menu, QWidget* parent, const std::function<void(int id)>& sink) {
  auto* bar = new QMenuBar(parent);
  // The menu belongs to the window, as on the platform, not to a desktop bar.
  bar->setNativeMenuBar(false);
  size_t index = 0;
  AddItems(bar, menu.items, index, sink);
  return bar;
}

QMenu* BuildPopupMenu(const MenuTemplate& menu, QWidget* parent, const std::function<void(int id)>& sink) {
  auto* popup = new QMenu(parent);
  size_t index = 0;
  AddItems(popup, menu.items, index, sink);
  return popup;
}

}  // namespace kit
