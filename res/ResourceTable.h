// Lookups into the resources compiled into the program: dialog and menu
// templates, the string table and the pictures' paths in the Qt resource
// file. Each returns nullptr for an id it does not hold. Data only, any thread.
#pragma once

#include "DialogTemplate.h"

namespace res {

const kit::DialogTemplate* FindDialogTemplate(int id);
const kit::MenuTemplate* FindMenuTemplate(int id);
// UTF-8.
const char* FindString(int id);
// A path inside the Qt resource file (":/...").
const char* FindPicturePath(int id);

}  // namespace res
