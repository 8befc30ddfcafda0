/*
 * Keeps m_picture and m_scales in step: both are set together and cleared together, and m_picture
 * alone decides whether the object is empty.
 */
#include "CBitmap.h"

#include "Resources.h"

bool CBitmap::LoadBitmap(int id) {
  if (!Attach(kit::LoadBitmapResource(id))) return false;
  // Must follow Attach, which sets m_scales from the single picture.
  m_scales = kit::LoadBitmapScales(id);
  return true;
}

bool CBitmap::Attach(const QPixmap& picture) {
  if (picture.isNull() || !m_picture.isNull()) return false;
  m_picture = picture;
  m_scales = QIcon(picture);
  return true;
}

bool CBitmap::DeleteObject() {
  if (m_picture.isNull()) return false;
  m_picture = QPixmap();
  m_scales = QIcon();
  return true;
}
