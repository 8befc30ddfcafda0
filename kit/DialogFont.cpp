/*
 * Makes a QFont from a template's face name and point size, swapping the face through a fixed
 * table first.
 */
#include "DialogFont.h"

namespace kit {

QString LinuxFaceFor(const QString& templateFace) {
  struct FaceMapping {
    const char* templateFace;
    const char* linuxFace;
  };
  static constexpr FaceMapping kMappings[] = {
      {"ＭＳ Ｐゴシック", "IPAPGothic"}, {"MS PGothic", "IPAPGothic"},  {"ＭＳ ゴシック", "IPAGothic"},
      {"MS Gothic", "IPAGothic"},        {"ＭＳ Ｐ明朝", "IPAPMincho"}, {"ＭＳ 明朝", "IPAMincho"},
  };
  for (const FaceMapping& mapping : kMappings) {
    // The match is exact and case-sensitive: "ms gothic" would come back unchanged.
    if (templateFace == QString::fromUtf8(mapping.templateFace)) return QString::fromUtf8(mapping.linuxFace);
  }
  return templateFace;
}

QFont DialogFont(const QString& templateFace, int pointSize) {
  QFont font(LinuxFaceFor(templateFace));
  font.setPointSize(pointSize);
  // Guides Qt's substitute when the face is not installed.
  font.setStyleHint(QFont::SansSerif);
  return font;
}

}  // namespace kit
