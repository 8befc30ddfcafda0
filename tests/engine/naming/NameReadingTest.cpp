/*
 * Pins down how a file name is turned into an index folder and a reading, chiefly for names that
 * need no dictionary. The fixture's two shorthands pass a null dictionary, so what they return
 * comes from the characters alone, in row style or kana style. Whole kana blocks are walked code
 * point by code point against a string of expected base hiragana, while tables cover Latin,
 * digits, symbols and undecodable bytes. The same reading is then checked in code page 932, where
 * folder and reading must come back in that code page's bytes. The last tests cover the
 * first-character style and which names call for a dictionary at all.
 */
#include "naming/NameReading.h"

#include <gtest/gtest.h>

#include <unicode/utf8.h>

#include <string>
#include <vector>

namespace zentabi {
namespace {

// U8_NEXT moves i past a whole character itself, so the loop has no increment. It yields a
// negative value for malformed bytes, which the cast would turn into a huge code point, so pass
// well-formed text. Empty input gives an empty vector.
std::vector<char32_t> CodePoints(std::string_view utf8) {
  std::vector<char32_t> points;
  int32_t i = 0;
  while (i < static_cast<int32_t>(utf8.size())) {
    UChar32 c;
    U8_NEXT(utf8.data(), i, static_cast<int32_t>(utf8.size()), c);
    points.push_back(static_cast<char32_t>(c));
  }
  return points;
}

// U8_APPEND_UNSAFE does no bounds check; the buffer holds U8_MAX_LENGTH bytes, enough for one code
// point. It writes no terminator, hence the explicit length: U+3042 (あ) gives the three bytes E3
// 81 82.
std::string Utf8(char32_t c) {
  char bytes[U8_MAX_LENGTH];
  int32_t length = 0;
  U8_APPEND_UNSAFE(bytes, length, static_cast<UChar32>(c));
  return std::string(bytes, static_cast<size_t>(length));
}

// The rows as a dictionary's reader knows them, apart from how the code
// finds them.
std::string RowOf(const std::string& kana) {
  // Only base kana are listed, so the argument must already be folded: き is found in the second
  // row and gives か行, but ぎ would fall through to その他.
  static const char* const kRows[] = {"あいうえお", "かきくけこ", "さしすせそ", "たちつてと", "なにぬねの",
                                      "はひふへほ", "まみむめも", "やゆよ",     "らりるれろ", "わゐゑをん"};
  for (const char* row : kRows) {
    // A byte search is enough here: a whole UTF-8 character can only match at a character
    // boundary, never across two kana.
    if (std::string_view(row).find(kana) != std::string_view::npos) return Utf8(CodePoints(row)[0]) + "行";
  }
  return "その他";
}

class NameReadingTest : public ::testing::Test {
 protected:
  // A null code page means UTF-8. The null dictionary keeps results the same on machines with and
  // without MeCab's data.
  ReadIndex Row(std::string_view name, const CodePage* codePage = nullptr) {
    return ReadingIndexName(name, IndexStyle::kSyllabaryRow, codePage ? *codePage : *utf8, nullptr);
  }
  ReadIndex Kana(std::string_view name, const CodePage* codePage = nullptr) {
    return ReadingIndexName(name, IndexStyle::kKana, codePage ? *codePage : *utf8, nullptr);
  }

  // Every kana of a block in order, each against the hiragana it folds to
  // ("-" where it belongs in no row, "*" where it is passed over), in both
  // styles and as a name's start.
  void ExpectBlock(char32_t first, std::string_view expected) {
    // Position in the expected string stands for the offset from the block's first code point, so
    // one character too many or too few shifts every later pair. From ぁ (U+3041), offset 11 is が
    // and expected character 11 is か: folder か, row か行, reading が.
    const std::vector<char32_t> folded = CodePoints(expected);
    for (size_t i = 0; i < folded.size(); ++i) {
      const std::string kana = Utf8(first + static_cast<char32_t>(i));
      // The kana after the tested one shows that the reading stops at one character, and gives a
      // passed-over mark something to fall through to.
      const std::string name = kana + "テスト.txt";
      SCOPED_TRACE(kana);
      if (folded[i] == U'*') {  // no kana: passed over to the テ after it
        EXPECT_EQ(Kana(name).folder, "て");
        EXPECT_EQ(Kana(name).reading, "テ");
        continue;
      }
      // A character with no row still counts as the lead: the folder is その他, yet the reading
      // checked below is the character itself, not empty.
      const std::string want = folded[i] == U'-' ? "その他" : Utf8(folded[i]);
      EXPECT_EQ(Kana(name).folder, want);
      EXPECT_EQ(Row(name).folder, want == "その他" ? want : RowOf(want));
      EXPECT_EQ(Kana(name).reading, kana);
    }
  }

  std::unique_ptr<CodePage> utf8 = MakeCodePageUtf8();
  std::unique_ptr<CodePage> cp932 = MakeCodePage932();
};

TEST_F(NameReadingTest, EveryKanaOfBothScriptsAndWidthsFoldsToItsBaseHiragana) {
  // ぁ (U+3041) to ゖ (U+3096): small to large, voiced and semi-voiced to base.
  constexpr std::string_view kHiragana =
      "ああいいううええおおかかききくくけけここささししすすせせそそたたちちつつつててととなにぬねの"
      "はははひひひふふふへへへほほほまみむめもややゆゆよよらりるれろわわゐゑをんうかけ";
  // These are 86 characters, U+3041 to U+3096. The katakana call reuses them from U+30A1, so what
  // it appends starts at U+30A1 + 86 = U+30F7, ヷ.
  ExpectBlock(U'ぁ', kHiragana);
  // ァ (U+30A1) to ヶ, then ヷ ヸ ヹ ヺ, ・ (passed over: the テ after it),
  // ー (その他), ヽ ヾ (no kana of their own).
  ExpectBlock(U'ァ', std::string(kHiragana) + "わゐゑを" + "*" + "---");
  // ｦ (U+FF66) to ﾝ; ｰ is the prolonged sound mark.
  ExpectBlock(U'ｦ',
              "をあいうえおやゆよつ-"
              "あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよらりるれろわん");
  // The small katakana for Ainu, U+31F0 to U+31FF.
  ExpectBlock(U'\u31F0', "くしすとぬはひふへほむらりるれろ");
}

TEST_F(NameReadingTest, NamesAreIndexedByTheirLeadingLetterDigitOrKana) {
  struct {
    const char* label;
    std::string name;
    std::string row;
    std::string kana;
    // The lead as the name spells it, width, case and accent kept, together with a voicing mark or
    // combining accent that follows: ｶﾞｯｺｳ gives the two code points ｶﾞ. It is empty where no lead
    // is found, and for kanji when there is no dictionary.
    std::string reading;
  } cases[] = {
      {"halfWidthVoiced", "ｶﾞｯｺｳ.txt", "か行", "か", "ｶﾞ"},
      {"halfWidthSemiVoiced", "ﾊﾟﾝ.txt", "は行", "は", "ﾊﾟ"},
      {"halfWidthVu", "ｳﾞｨｰﾅｽ.txt", "あ行", "う", "ｳﾞ"},
      {"vu", "ヴァイオリン.mp3", "あ行", "う", "ヴ"},
      {"hiraganaVu", "ゔ.txt", "あ行", "う", "ゔ"},
      {"smallKa", "ヵ月.txt", "か行", "か", "ヵ"},
      {"smallKe", "ヶ所.txt", "か行", "け", "ヶ"},
      {"decomposedVoiced", "か\u3099っこう.txt", "か行", "か", "か\u3099"},
      {"wiStaysInKanaStyle", "ゐなか.txt", "わ行", "ゐ", "ゐ"},
      {"weKatakana", "ヱビス.txt", "わ行", "ゑ", "ヱ"},
      {"woAndN", "をん.txt", "わ行", "を", "を"},
      {"n", "ん.txt", "わ行", "ん", "ん"},
      {"prolongedFirst", "ーあ.txt", "その他", "その他", "ー"},
      {"halfWidthProlongedFirst", "ｰｱ.txt", "その他", "その他", "ｰ"},
      {"iterationMarkFirst", "ゝ.txt", "その他", "その他", "ゝ"},
      {"ascii", "apple.txt", "A", "A", "a"},
      {"fullWidthLatin", "Ａｐｐｌｅ.txt", "A", "A", "Ａ"},
      {"fullWidthSmallLatin", "ｚｏｏ.txt", "Z", "Z", "ｚ"},
      {"accented", "école.txt", "E", "E", "é"},
      {"accentedCapital", "Émile.txt", "E", "E", "É"},
      {"combiningAccent", "e\u0301cole.txt", "E", "E", "e\u0301"},
      {"ae", "æble.txt", "A", "A", "æ"},
      {"oe", "œuvre.txt", "O", "O", "œ"},
      {"oSlash", "Øl.txt", "O", "O", "Ø"},
      {"sharpS", "ßtraße.txt", "S", "S", "ß"},
      {"lStroke", "łódź.txt", "L", "L", "ł"},
      {"dStroke", "đà.txt", "D", "D", "đ"},
      {"digit", "7days.mp3", "7", "7", "7"},
      {"fullWidthDigit", "２０２４年.pdf", "2", "2", "２"},
      {"leadingDot", ".bashrc", "B", "B", "b"},
      {"space", "  あ.txt", "あ行", "あ", "あ"},
      {"lenticularBracket", "【いろは】あ.txt", "あ行", "い", "い"},
      {"cornerBracket", "「いろは」.txt", "あ行", "い", "い"},
      {"parenthesis", "(1).txt", "1", "1", "1"},
      {"fullWidthBracket", "［ＭＥＭＯ］.txt", "M", "M", "Ｍ"},
      {"punctuationAndSymbols", "・★※_-#さくら.txt", "さ行", "さ", "さ"},
      {"emojiPassedOver", "😀ねこ.txt", "な行", "ね", "ね"},
      {"hangul", "한국.txt", "その他", "その他", "한"},
      {"greek", "Ελλάδα.txt", "その他", "その他", "Ε"},
      {"cyrillic", "Москва.txt", "その他", "その他", "М"},
      {"latinWithNoAsciiLetter", "ʃa.txt", "その他", "その他", "ʃ"},
      {"symbolsAlone", "【】.txt", "その他", "その他", ""},
      {"emojiAlone", "😀.txt", "その他", "その他", ""},
      {"dotsAlone", "...", "その他", "その他", ""},
      {"extensionAlone", "..txt", "その他", "その他", ""},
      {"notUtf8", "\xFF\x80", "その他", "その他", ""},
      {"kanjiWithoutDictionary", "東京.txt", "その他", "その他", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // The style may change the folder but never the reading, so one expected reading serves both
    // calls. Folders differ only for kana leads: ゐ goes to わ行 by row and to ゐ by kana.
    EXPECT_EQ(Row(c.name).folder, c.row);
    EXPECT_EQ(Row(c.name).reading, c.reading);
    EXPECT_EQ(Kana(c.name).folder, c.kana);
    EXPECT_EQ(Kana(c.name).reading, c.reading);
  }
}

TEST_F(NameReadingTest, NamesInCodePage932AreReadAndNamedInItsBytes) {
  struct {
    const char* label;
    std::string name;
    std::string row;
    std::string kana;
    std::string reading;
  } cases[] = {
      {"hiragana", "\x82\xAA\x82\xC1\x82\xB1\x82\xA4.txt", "\x82\xA9\x8D\x73", "\x82\xA9", "\x82\xAA"},
      {"halfWidthKatakana", "\xB6\xDE\xAF\xBA\xB3.txt", "\x82\xA9\x8D\x73", "\x82\xA9", "\xB6\xDE"},
      {"fullWidthLatin", "\x82\x60\x82\x90\x82\x90\x82\x8C\x82\x85.txt", "A", "A", "\x82\x60"},
      {"bracketFirst", "\x81\x79\x82\xA0\x81\x7A.txt", "\x82\xA0\x8D\x73", "\x82\xA0", "\x82\xA0"},
      {"undecodable", "\x85\x40.txt", "\x82\xBB\x82\xCC\x91\xBC", "\x82\xBB\x82\xCC\x91\xBC", ""},
  };
  // Expected values are raw code page bytes, because the folder and reading are not handed back as
  // UTF-8. Even その他 for the undecodable name has to be in the name's own code page.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(Row(c.name, cp932.get()).folder, c.row);
    EXPECT_EQ(Kana(c.name, cp932.get()).folder, c.kana);
    EXPECT_EQ(Kana(c.name, cp932.get()).reading, c.reading);
  }
  // Every folder a kana can give is a whole name in code page 932.
  for (char32_t c = U'ぁ'; c <= U'ゖ'; ++c) {
    const std::string bytes = cp932->FromUtf8(Utf8(c));
    if (bytes == "?") continue;  // ゔ ゕ ゖ are not in it
    for (IndexStyle style : {IndexStyle::kSyllabaryRow, IndexStyle::kKana}) {
      const std::string folder = ReadingIndexName(bytes, style, *cp932, nullptr).folder;
      // A "?" would mean a character had no code page 932 form and was substituted. The byte 0x3F
      // cannot be half of a double-byte character, since trail bytes start at 0x40.
      EXPECT_EQ(folder.find('?'), std::string::npos) << Utf8(c);
      // The round trip through UTF-8 catches a folder cut in the middle of a two-byte character,
      // which the search for "?" would miss.
      EXPECT_EQ(cp932->FromUtf8(cp932->ToUtf8(folder)), folder) << Utf8(c);
    }
  }
}

TEST_F(NameReadingTest, TheFirstCharacterStyleIsTheCodePagesOwnRuleWithNoReading) {
  for (const std::string name : {"readme.txt", "あいう.txt", "ｱｲｳ.txt", "【重要】.txt", "東京.txt",
                                 "\xFF\x80", "", ".hidden", "é.txt", "\x83\x5C\x83\x74.txt"}) {
    // Each name runs through both code pages, so each also meets bytes that are not text in its
    // own encoding.
    for (const CodePage* codePage : {utf8.get(), cp932.get()}) {
      // The system dictionary is passed on purpose, null or not: this style must leave the reading
      // empty even for 東京 when a dictionary is there to supply one.
      const ReadIndex index =
          ReadingIndexName(name, IndexStyle::kFirstCharacter, *codePage, SystemReadingDictionary());
      EXPECT_EQ(index.folder, codePage->IndexFolderName(name)) << name;
      EXPECT_EQ(index.reading, "") << name;
    }
  }
}

TEST_F(NameReadingTest, OnlyAKanjiLeadNeedsTheDictionary) {
  // The lead decides, after brackets are passed over: 【重要】 leads with 重. The marks 々 and 〆 count
  // as kanji here, since a dictionary may know words that start with them.
  EXPECT_TRUE(NeedsDictionary("東京.txt", *utf8));
  EXPECT_TRUE(NeedsDictionary("【重要】議事録.txt", *utf8));
  EXPECT_TRUE(NeedsDictionary("々木.txt", *utf8));
  EXPECT_TRUE(NeedsDictionary("〆切.txt", *utf8));
  EXPECT_TRUE(NeedsDictionary("\x93\x8C\x8B\x9E.txt", *cp932));
  // Kanji further in do not count once a kana, letter or digit leads, nor do they in the
  // extension: x.東京 leads with x. Hangul is no kanji, and "--" has no lead at all.
  for (const char* name :
       {"あ東京.txt", "トウキョウ.txt", "Tokyo東京.txt", "2024年.txt", "한국.txt", "--", "x.東京"}) {
    EXPECT_FALSE(NeedsDictionary(name, *utf8)) << name;
  }
}

}  // namespace
}  // namespace zentabi
