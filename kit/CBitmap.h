// A bitmap object in the platform's manner: empty until a picture is loaded
// or attached, and empty again once DeleteObject has released it. A bitmap
// loaded from the resources also holds its picture at each higher pixel
// ratio they list, so that a screen at 2x shows it sharp. UI thread.
#pragma once

#include <QIcon>
#include <QPixmap>

class CBitmap {
 public:
  CBitmap() = default;

  // Loads bitmap id from the resources; false when there is none or this
  // object already holds a picture.
  bool LoadBitmap(int id);
  // Takes picture over; false when it is null or this object holds one.
  bool Attach(const QPixmap& picture);
  // Releases the picture; false when there was none.
  bool DeleteObject();
  // The picture at its own size, or nullptr when this object holds none.
  const QPixmap* GetSafeHandle() const { return m_picture.isNull() ? nullptr : &m_picture; }
  // The picture at every pixel ratio it has, for painting; null when none.
  const QIcon& Scales() const { return m_scales; }

 private:
  QPixmap m_picture;
  QIcon m_scales;
};
