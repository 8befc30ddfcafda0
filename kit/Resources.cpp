#include "Resources.h"

#include <atomic>

#include "ResourceTable.h"

namespace kit {

namespace {

// Read by workers too (templates, strings): published with release order.
std::atomic<const ResourceTable*> g_table{nullptr};

template <typename Entry>
const Entry* FindById(std::span<const Entry> entries, int id) {
  for (const Entry& entry : entries) {
    if (entry.id == id) return &entry;
  }
  return nullptr;
}

template <typename Entry>
const Entry* FindRegistered(std::span<const Entry> ResourceTable::*part, int id) {
  const ResourceTable* table = g_table.load(std::memory_order_acquire);
  return table != nullptr ? FindById(table->*part, id) : nullptr;
}

}  // namespace

void RegisterResourceTable(const ResourceTable& table) {
  g_table.store(&table, std::memory_order_release);
}

const DialogTemplate* FindDialogTemplate(int id) {
  return FindRegistered(&ResourceTable::dialogs, id);
}

const MenuTemplate* FindMenuTemplate(int id) {
  return FindRegistered(&ResourceTable::menus, id);
}

QString LoadResString(int id) {
  const StringResource* entry = FindRegistered(&ResourceTable::strings, id);
  return entry != nullptr ? QString::fromUtf8(entry->text) : QString();
}

// Every picture under the id, as an icon resource holds its sizes: the
// window system takes the one that suits the screen.
QIcon LoadIconResource(int id) {
  QIcon icon;
  const ResourceTable* table = g_table.load(std::memory_order_acquire);
  if (table == nullptr) return icon;
  for (const PictureResource& entry : table->pictures) {
    if (entry.id != id) continue;
    const QPixmap picture(QString::fromUtf8(entry.path));
    if (!picture.isNull()) icon.addPixmap(picture);
  }
  return icon;
}

QPixmap LoadBitmapResource(int id) {
  const PictureResource* entry = FindRegistered(&ResourceTable::pictures, id);
  return entry != nullptr ? QPixmap(QString::fromUtf8(entry->path)) : QPixmap();
}

// An icon picks among its pictures by device pixels, whatever ratio each says.
QIcon LoadBitmapScales(int id) {
  return LoadIconResource(id);
}

}  // namespace kit
