// What a program's resources are to the kit: its dialog and menu templates,
// its string table and its pictures, each found by id. The program owns the
// data (res/) and registers its table once at start-up, before it builds any
// window; the kit's lookups (Resources.h) read the registered table from then
// on. The table and what it points into must outlive every lookup: constants
// with static storage. Register on the UI thread before any worker starts.
#pragma once

#include <span>

#include "DialogTemplate.h"

namespace kit {

struct StringResource {
  int id;
  const char* text;  // UTF-8
};

struct PictureResource {
  int id;
  const char* path;  // in the Qt resource system (":/..."); the program links that file in
};
// An icon may be listed under one id at several sizes. A bitmap is listed
// first at its own size, then at any higher pixel ratio, in a file whose
// name says the ratio as Qt reads it ("...@2x.png").

struct ResourceTable {
  std::span<const DialogTemplate> dialogs;
  std::span<const MenuTemplate> menus;
  std::span<const StringResource> strings;
  std::span<const PictureResource> pictures;
};

// Replaces the registered table. Before any table is registered, every
// lookup finds nothing.
void RegisterResourceTable(const ResourceTable& table);

}  // namespace kit
