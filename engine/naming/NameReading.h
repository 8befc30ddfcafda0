// The index folder of a name in any index style, and in the reading styles
// what it was read from. The first character is the code page's own rule,
// byte for byte; the reading styles go by the leading letter, digit, kana or
// kanji (NameLead.h) of the name without its extension (the last "." on,
// unless the name begins with it), a kanji through the dictionary. Any thread.
#pragma once

#include <string>
#include <string_view>

#include "naming/CodePage.h"
#include "naming/IndexStyle.h"
#include "naming/NameLead.h"
#include "naming/ReadingDictionary.h"

namespace zentabi {

// Both in the code page's bytes. reading: a kanji name's reading in
// katakana, else the leading character as the name writes it; empty in the
// first-character style and for 「その他」 with nothing to show.
struct ReadIndex {
  std::string folder;
  std::string reading;
};

// dictionary may be nullptr: kanji names then go to 「その他」.
ReadIndex ReadingIndexName(std::string_view fileName, IndexStyle style, const CodePage& codePage,
                           const ReadingDictionary* dictionary);

// Whether the name's index in a reading style needs the dictionary: its
// leading character is a kanji. Cheap; never reads the dictionary.
bool NeedsDictionary(std::string_view fileName, const CodePage& codePage);

// The folder of names that belong in no row: 「その他」, in UTF-8.
inline constexpr std::string_view kOtherIndexFolder = "その他";

}  // namespace zentabi
