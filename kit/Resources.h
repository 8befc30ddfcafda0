// The registered resource table (ResourceTable.h) as Qt objects: templates by
// id, strings, the icon and bitmaps. UI thread for the pictures; templates and
// strings from any thread.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

#include "DialogTemplate.h"

namespace kit {

const DialogTemplate* FindDialogTemplate(int id);
const MenuTemplate* FindMenuTemplate(int id);
// Empty when the table holds no such string.
QString LoadResString(int id);
// Null when there is no such picture. An icon holds every picture under its
// id; a bitmap is the first.
QIcon LoadIconResource(int id);
QPixmap LoadBitmapResource(int id);
// A bitmap at every pixel ratio it is listed at, as an icon, which paints
// the picture that suits the screen it is painted on.
QIcon LoadBitmapScales(int id);

}  // namespace kit
