/*
 * Hands the kit two stateless converters between code page bytes and Qt text, with UTF-8 as the
 * step between.
 */
#include "DisplayCodePage.h"

#include "DisplayText.h"
#include "naming/CodePage.h"

void UseActiveCodePageForDisplay() {
  kit::SetDisplayCodec(
      [](std::string_view bytes) { return QString::fromStdString(zentabi::ActiveCodePage().ToUtf8(bytes)); },
      [](const QString& text) { return zentabi::ActiveCodePage().FromUtf8(text.toStdString()); });
}
