// The font a dialog template names, mapped to the Linux face that stands in
// for it: the Japanese proportional Gothic becomes IPAPGothic, the fixed one
// IPAGothic; other names are asked for as they are. UI thread.
#pragma once

#include <QFont>

namespace kit {

QString LinuxFaceFor(const QString& templateFace);
QFont DialogFont(const QString& templateFace, int pointSize);

}  // namespace kit
