#include "CBitmap.h"

#include "Resources.h"

bool CBitmap::LoadBitmap(int id) {
  return Attach(kit::LoadBitmapResource(id));
}

bool CBitmap::Attach(const QPixmap& picture) {
  if (picture.isNull() || !m_picture.isNull()) return false;
  m_picture = picture;
  return true;
}

bool CBitmap::DeleteObject() {
  if (m_picture.isNull()) return false;
  m_picture = QPixmap();
  return true;
}
