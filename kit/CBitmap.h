// A bitmap object in the platform's manner: empty until a picture is loaded
// or attached, and empty again once DeleteObject has released it. UI thread.
#pragma once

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
  // The picture, or nullptr when this object holds none.
  const QPixmap* GetSafeHandle() const { return m_picture.isNull() ? nullptr : &m_picture; }

 private:
  QPixmap m_picture;
};
