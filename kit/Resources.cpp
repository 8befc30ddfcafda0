#include "Resources.h"

#include "ResourceTable.h"

// The resource file lives in a static library: nothing would pull its
// initialiser into the program unless it is named here.
static void InitResourceFile() {
  static const bool initialised = [] {
    Q_INIT_RESOURCE(resources);
    return true;
  }();
  (void)initialised;
}

namespace kit {

const DialogTemplate* FindDialogTemplate(int id) {
  return res::FindDialogTemplate(id);
}

const MenuTemplate* FindMenuTemplate(int id) {
  return res::FindMenuTemplate(id);
}

QString LoadResString(int id) {
  const char* text = res::FindString(id);
  return text != nullptr ? QString::fromUtf8(text) : QString();
}

QIcon LoadIconResource(int id) {
  QPixmap picture = LoadBitmapResource(id);
  return picture.isNull() ? QIcon() : QIcon(picture);
}

QPixmap LoadBitmapResource(int id) {
  InitResourceFile();
  const char* path = res::FindPicturePath(id);
  return path != nullptr ? QPixmap(QString::fromUtf8(path)) : QPixmap();
}

}  // namespace kit
