#include "DisplayText.h"

#include <algorithm>

namespace kit {

namespace {

struct Codec {
  BytesToText decode = [](std::string_view bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
  };
  TextToBytes encode = [](const QString& text) { return text.toStdString(); };
};

Codec& Registered() {
  static Codec codec;
  return codec;
}

}  // namespace

void SetDisplayCodec(BytesToText decode, TextToBytes encode) {
  Registered() = Codec{std::move(decode), std::move(encode)};
}

QString DisplayText(std::string_view bytes) {
  return Registered().decode(bytes);
}

std::string BytesOfText(const QString& text) {
  return Registered().encode(text);
}

const BytesToText& DisplayDecoder() {
  return Registered().decode;
}

std::string BytesOfEditedText(std::string_view oldBytes, const QString& oldText, const QString& newText) {
  if (newText == oldText) return std::string(oldBytes);
  const QString whole = DisplayText(oldBytes);
  // A cut between whole characters: the two sides show as the whole does.
  auto isBoundary = [&](size_t cut) {
    return DisplayText(oldBytes.substr(0, cut)) + DisplayText(oldBytes.substr(cut)) == whole;
  };
  const qsizetype shorter = std::min(oldText.size(), newText.size());

  // The longest leading bytes that show as a start both texts share. Edits
  // usually come at the end, so search from there.
  size_t headCut = 0;
  QString head;
  for (size_t cut = oldBytes.size(); cut > 0; --cut) {
    const QString text = DisplayText(oldBytes.substr(0, cut));
    if (text.size() <= shorter && oldText.startsWith(text) && newText.startsWith(text) && isBoundary(cut)) {
      headCut = cut;
      head = text;
      break;
    }
  }
  // Then the longest trailing bytes after those that show as an end both
  // texts share, not overlapping the start.
  size_t tailCut = oldBytes.size();
  QString tail;
  for (size_t cut = headCut; cut < oldBytes.size(); ++cut) {
    const QString text = DisplayText(oldBytes.substr(cut));
    if (head.size() + text.size() <= shorter && oldText.endsWith(text) && newText.endsWith(text) &&
        isBoundary(cut)) {
      tailCut = cut;
      tail = text;
      break;
    }
  }

  const QString middle = newText.mid(head.size(), newText.size() - head.size() - tail.size());
  const std::string middleBytes = BytesOfText(middle);
  std::string bytes =
      std::string(oldBytes.substr(0, headCut)) + middleBytes + std::string(oldBytes.substr(tailCut));
  // Kept bytes must not join the typed ones into other characters.
  if (DisplayText(bytes) != head + DisplayText(middleBytes) + tail) return BytesOfText(newText);
  return bytes;
}

}  // namespace kit
