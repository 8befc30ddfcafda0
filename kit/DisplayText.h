// How the windows show byte strings (file names, paths, web addresses) and
// take typed text back as bytes. The kit holds no code page of its own: the
// program registers one decoder and encoder pair at start-up, before any
// window or thread uses them; until then bytes are taken as UTF-8.
//
// Threads: any, once registered.
#pragma once

#include <QString>
#include <functional>
#include <string>
#include <string_view>

namespace kit {

using BytesToText = std::function<QString(std::string_view bytes)>;
using TextToBytes = std::function<std::string(const QString& text)>;

void SetDisplayCodec(BytesToText decode, TextToBytes encode);

QString DisplayText(std::string_view bytes);
std::string BytesOfText(const QString& text);
// The registered decoder itself, for controls that are given one.
const BytesToText& DisplayDecoder();

// The bytes of newText after an edit of oldText, which showed oldBytes: the
// unchanged parts before and after the edit keep their bytes, so an edit
// never changes the bytes of names the user did not touch (a shown name with
// no way back to its bytes stays reachable); only the edited part is encoded
// from the text. Text set anew shares nothing and is encoded whole.
std::string BytesOfEditedText(std::string_view oldBytes, const QString& oldText, const QString& newText);

}  // namespace kit
