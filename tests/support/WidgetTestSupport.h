// What the widget tests (Qt Test, offscreen) share: the kit's seams set as
// each test starts and ends, and whole files read and written through Qt.
// Header only, so that the support library itself stays free of Qt.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTest>

#include "MessageBox.h"
#include "ShellOpen.h"

namespace zentabi::testing {

// No message box answered ahead from an earlier test, and the shell's open
// requests recorded, none yet, instead of reaching the desktop.
inline void RecordKitSeams() {
  kit::MessageBoxSeam::Reset();
  kit::ShellOpenSeam::Record(true);
  kit::ShellOpenSeam::Clear();
}

// The shell's open requests go to the desktop again.
inline void ReleaseKitSeams() {
  kit::ShellOpenSeam::Record(false);
}

// The whole file, or "<missing>" when it cannot be read, so that a missing
// file never passes for an empty one.
inline QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Writes the file anew; a test that only needs a file there takes the default.
inline void Write(const QString& path, const QByteArray& bytes = "bytes") {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

}  // namespace zentabi::testing
