/*
 * Pins down the index folder a CodePage gives a file name, and its conversions to and from UTF-8,
 * once for code page 932 and once for UTF-8. Tables with fixed answers come first; after them,
 * sweeps over byte pairs check the two code pages against each other and against byte classes
 * restated here. The fixture hands each test its own pair of code pages. The test of the active
 * code page is the exception: it works on state that outlives it, and so ends by selecting UTF-8
 * again.
 */
#include "naming/CodePage.h"

#include <gtest/gtest.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ScopedEnvironment.h"
#include "SkipUnlessCi.h"
#include "TempDir.h"

namespace zentabi {
namespace {

using testing::BuildLocale;
using testing::ScopedEnvironment;
using testing::TempDir;

// Both strings are raw bytes in the code page under test, so one struct serves the code page 932
// table and the UTF-8 table alike.
struct NameCase {
  const char* label;
  std::string fileName;
  std::string indexFolder;
};

void ExpectIndexFolders(const CodePage& codePage, const std::vector<NameCase>& cases) {
  // EXPECT rather than ASSERT, so one wrong row does not hide the others. The label identifies the
  // row where the bytes themselves print badly.
  for (const NameCase& c : cases) {
    EXPECT_EQ(codePage.IndexFolderName(c.fileName), c.indexFolder) << c.label;
  }
}

// Byte classes of code page 932, restated here so that the tests do not
// trust the code under test.
bool IsLead(int b) {
  // The gap from 0xA0 to 0xDF holds single bytes such as half-width katakana: 0xB1 is a whole
  // character, while 0x83 needs a second byte.
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}
bool IsTrail(int b) {
  // The range takes in ASCII values such as 0x5C, so a backslash byte may be half a character. A
  // slash (0x2F) lies below it and never is.
  return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}
bool IsAsciiLetterOrDigit(int b) {
  // Setting bit 0x20 turns 'A' (0x41) into 'a' (0x61), so one range covers both cases. Digits
  // already have that bit and need their own range.
  return (b >= '0' && b <= '9') || ((b | 0x20) >= 'a' && (b | 0x20) <= 'z');
}

// Canonical composition, so "e" followed by U+0301 compares equal to the single character é. ICU
// owns the normalizer instance; it must not be deleted here.
std::string Nfc(const std::string& utf8) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  std::string composed;
  nfc->normalize(icu::UnicodeString::fromUTF8(utf8), status).toUTF8String(composed);
  return composed;
}

class CodePageTest : public ::testing::Test {
 protected:
  std::unique_ptr<CodePage> cp932 = MakeCodePage932();
  std::unique_ptr<CodePage> utf8 = MakeCodePageUtf8();
};

// The naming rule's own examples and its edge cases, once as code page 932
// bytes and once as the same names in UTF-8.
TEST_F(CodePageTest, IndexFolderNamesInCodePage932) {
  // The rows follow one pattern: a wide character, an ASCII letter or a digit stands alone, while
  // any other narrow character takes a narrow follower with it. So "(1)memo.txt" gives "(1", but
  // "(" before a kanji stays alone. A lead byte without a valid second byte counts as narrow:
  // "\x81 x" gives "\x81 ". Upper-casing may leave the row of the table, as 0xFA40 becomes 0x8754.
  ExpectIndexFolders(*cp932,
                     {
                         {"lower-case ASCII letter", "readme.txt", "R"},
                         {"upper-case ASCII letter", "Readme.txt", "R"},
                         {"digit", "7days.mp3", "7"},
                         {"hiragana", "\x82\xa0\x82\xa2\x82\xa4.txt", "\x82\xa0"},
                         {"half-width katakana", "\xb1\xb2\xb3.txt", "\xb1\xb2"},
                         {"full-width small letter", "\x82\x81\x82\x82\x82\x83.txt", "\x82\x60"},
                         {"underscore and letter", "_temp.dat", "_T"},
                         {"parenthesis and digit", "(1)memo.txt", "(1"},
                         {"underscore alone", "_", "_"},
                         {"one letter", "a", "A"},
                         {"single byte before a kanji", "(\x8a\x94)\x89\xef\x8e\xd0.xls", "("},
                         {"half-width katakana before a kanji", "\xb1\x8a\xbf", "\xb1"},
                         {"Greek small letter", "\x83\xbf\x83\xc0\x83\xc1.txt", "\x83\x9f"},
                         {"Cyrillic small letter", "\x84\x91\x84q\x84|.txt", "\x84\x60"},
                         {"Cyrillic small io", "\x84\x76.txt", "\x84\x46"},
                         {"small roman numeral", "\xfa\x40.txt", "\x87\x54"},
                         {"small hiragana stays", "\x82\x9f.txt", "\x82\x9f"},
                         {"full-width digit stays", "\x82\x50\x82\x51.txt", "\x82\x50"},
                         {"symbol stays", "\x81\x9a.txt", "\x81\x9a"},
                         {"katakana with 0x5C second byte", "\x83\x5c\x83\x74\x83\x67.txt", "\x83\x5c"},
                         {"kanji with 0x5C second byte", "\x95\x5c.xls", "\x95\x5c"},
                         {"half-width voiced sound mark", "\xb6\xde\xb7.txt", "\xb6\xde"},
                         {"two dots", "..foo", ".."},
                         {"lone lead byte at the end", "\x81", "\x81"},
                         {"lead byte without a second byte, then a space", "\x81 x", "\x81 "},
                         {"single byte before a lone lead byte", "(\x81", "("},
                         {"byte that is no character",
                          "\xfd"
                          "a",
                          "\xfd"
                          "A"},
                         {"slash second", "_/x", "_"},
                         {"empty", "", ""},
                     });
}

TEST_F(CodePageTest, IndexFolderNamesInUtf8) {
  ExpectIndexFolders(*utf8, {
                                {"lower-case ASCII letter", "readme.txt", "R"},
                                {"upper-case ASCII letter", "Readme.txt", "R"},
                                {"digit", "7days.mp3", "7"},
                                {"hiragana", "あいう.txt", "あ"},
                                {"half-width katakana", "ｱｲｳ.txt", "ｱｲ"},
                                {"full-width small letter", "ａｂｃ.txt", "Ａ"},
                                {"underscore and letter", "_temp.dat", "_T"},
                                {"parenthesis and digit", "(1)memo.txt", "(1"},
                                {"underscore alone", "_", "_"},
                                {"one letter", "a", "A"},
                                {"single byte before a kanji", "(株)会社.xls", "("},
                                {"Greek small letter", "αβγ.txt", "Α"},
                                {"Cyrillic small letter", "яблоко.txt", "Я"},
                                {"katakana with 0x5C second byte in 932", "ソフト.txt", "ソ"},
                                {"kanji with 0x5C second byte in 932", "表.xls", "表"},
                                {"half-width voiced sound mark is a character", "ｶﾞｷ.txt", "ｶﾞ"},
                                {"Latin letter outside ASCII is wide", "über.txt", "Ü"},
                                {"emoji", "😀.txt", "😀"},
                                {"narrow before a narrow non-ASCII letter", "-ſ", "-S"},
                                {"two dots", "..foo", ".."},
                                {"decomposed katakana is cut after its mark", "ハ\u309Aン.txt", "パ"},
                                {"composed katakana", "パン.txt", "パ"},
                                {"decomposed e acute is as wide as the composed one", "e\u0301t.txt", "É"},
                                {"decomposed letter after punctuation", "_e\u0301t.txt", "_"},
                                {"narrow letter keeps its mark", "_o\u0323x", "_Ọ"},
                                {"decomposed Hangul syllable", "\u1112\u1161\u11AB.txt", "한"},
                                {"invalid byte first",
                                 "\xff"
                                 "abc",
                                 "\xff"
                                 "A"},
                                {"two invalid bytes",
                                 "\xff\xfe"
                                 "abc",
                                 "\xff\xfe"},
                                {"cut-off character", "\xe3\x81", "\xe3\x81"},
                                {"invalid byte before a wide character", "_\xe3\x81あ", "_\xe3"},
                                {"slash second", "_/x", "_"},
                                {"empty", "", ""},
                            });
}

// A name holding "/" is no file name; its index folder must not reach
// elsewhere.
TEST_F(CodePageTest, SlashFirstGivesNoIndexFolder) {
  // A slash in second place only ends the folder name, so "_/x" still gives "_"; in first place it
  // leaves nothing.
  EXPECT_EQ(cp932->IndexFolderName("/x"), "");
  EXPECT_EQ(utf8->IndexFolderName("/x"), "");
}

TEST_F(CodePageTest, DecomposedAndComposedNamesMeetInOneFolder) {
  // The "_ü" pair is the subtle one: u alone is narrow and would give "_U", so the mark after it
  // has to be seen before the width is decided. Both spellings then give "_".
  const std::pair<std::string, std::string> names[] = {
      {"パン.txt", "ハ\u309Aン.txt"},
      {"ガイド.pdf", "カ\u3099イド.pdf"},
      {"éte.txt", "e\u0301te.txt"},
      {"_ü.txt", "_u\u0308.txt"},
      {"한글.txt", "\u1112\u1161\u11AB\u1100\u1173\u11AF.txt"},
  };
  for (const auto& [composed, decomposed] : names) {
    EXPECT_EQ(utf8->IndexFolderName(decomposed), utf8->IndexFolderName(composed)) << composed;
  }
}

// For names that code page 932 can hold, both code pages file them under the
// same folder.
TEST_F(CodePageTest, BothCodePagesAgreeOnNamesThatCodePage932Holds) {
  const char* names[] = {
      "readme.txt", "_temp.dat", "(1)memo.txt", "あいう.txt", "ｱｲｳ.txt",    "ａｂｃ.txt",   "(株)会社.xls",
      "αβγ.txt",    "ΩΨ.txt",    "яблоко.txt",  "ёж",         "ソフト.txt", "表.xls",       "ｶﾞｷ.txt",
      "ｱb.txt",     "ｱ漢字",     "_t",          "-",          "..foo",      "１２３.txt",   "ⅰⅱ.txt",
      "①②",         "★☆",        "〒100",       "※注意",      "ー",         "ヴァイオリン", "～波",
      "　空白",     "[a]",       "#1",          "~x",         "\\x",        "ﾟa",
  };
  for (const char* name : names) {
    std::string bytes = cp932->FromUtf8(name);
    // A name that code page 932 cannot hold would come back with replacements, and the comparison
    // below would then be about a different name. The assertion stops a bad table entry first.
    ASSERT_EQ(cp932->ToUtf8(bytes), name) << "code page 932 cannot hold " << name;
    EXPECT_EQ(cp932->ToUtf8(cp932->IndexFolderName(bytes)), utf8->IndexFolderName(name)) << name;
  }
}

// Every double-byte character of code page 932, each followed by a narrow
// letter: upper-casing and width must agree between the two code pages, up
// to canonical equivalence (UTF-8 files the compatibility kanji under their
// unified forms). Only characters of neutral East Asian width (a few
// symbols) are narrow in UTF-8.
TEST_F(CodePageTest, BothCodePagesAgreeOnEveryDoubleByteCharacter) {
  // Both counts are checked after the loops, because the skips inside could otherwise leave the
  // test passing with little or nothing compared.
  int compared = 0;
  int neutral = 0;
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    // 0xA0 to 0xDF are not lead bytes; a pair starting there would be two separate characters.
    if (lead > 0x9F && lead < 0xE0) continue;
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      if (trail == 0x7F) continue;
      // The narrow letter exposes a wrong width: a character taken for narrow could pull the X
      // into its folder name, where a wide one stands alone.
      std::string bytes = {static_cast<char>(lead), static_cast<char>(trail), 'x'};
      std::string name = cp932->ToUtf8(bytes);
      // A pair of valid shape may still have no character assigned; its conversion holds U+FFFD
      // and there is nothing to compare.
      if (name.find("\uFFFD") != std::string::npos) continue;
      std::string composed = Nfc(name);
      int32_t i = 0;
      UChar32 c;
      // Reads the first code point of the composed name into c and moves i past it; only the width
      // of that one matters.
      U8_NEXT(composed.data(), i, static_cast<int32_t>(composed.size()), c);
      if (u_getIntPropertyValue(c, UCHAR_EAST_ASIAN_WIDTH) == U_EA_NEUTRAL) {
        ++neutral;
        continue;
      }
      ++compared;
      EXPECT_EQ(Nfc(cp932->ToUtf8(cp932->IndexFolderName(bytes))), utf8->IndexFolderName(name))
          << std::hex << lead << ' ' << trail << ' ' << name;
    }
  }
  // The loops visit 60 lead bytes times 188 trail bytes, 11280 pairs, of which the unassigned ones
  // drop out.
  EXPECT_GT(compared, 7000);
  EXPECT_LT(neutral, 10);
}

// Every start of a name in code page 932: the folder is never empty, holds no
// slash, and ends where a character of the name ends.
TEST_F(CodePageTest, IndexFoldersInCodePage932AreWholeCharacters) {
  for (int first = 1; first <= 0xFF; ++first) {
    if (first == '/') continue;
    for (int second = 0; second <= 0xFF; ++second) {
      // The second tail is a full-width space. It gives a second byte that is a lead byte
      // something to pair with, where the empty tail leaves it alone at the end; the expected
      // length is the same in both cases.
      for (const char* tail : {"", "\x81\x40"}) {
        // Built from a list of chars, so a second byte of zero becomes part of the name instead of
        // ending it.
        std::string name = std::string{static_cast<char>(first), static_cast<char>(second)} + tail;
        std::string folder = cp932->IndexFolderName(name);
        ASSERT_TRUE(folder.size() == 1 || folder.size() == 2) << std::hex << first << ' ' << second;
        ASSERT_EQ(folder.find('/'), std::string::npos) << std::hex << first << ' ' << second;
        bool pair = IsLead(first) && IsTrail(second);
        // Two bytes are right for a double-byte character, or for a first byte that is no letter
        // or digit before a single byte other than a slash. "(1" has two; "a1", "_/" and "("
        // before 0x81 have one.
        ASSERT_EQ(folder.size() == 2,
                  pair || (second != '/' && !IsLead(second) && !IsAsciiLetterOrDigit(first)))
            << std::hex << first << ' ' << second;
      }
    }
  }
}

TEST_F(CodePageTest, CodesetChoosesTheCodePage) {
  const std::pair<const char*, const char*> codesets[] = {
      {"SHIFT_JIS", "932"}, {"Shift_JIS", "932"}, {"SJIS", "932"},        {"sjis", "932"},
      {"CP932", "932"},     {"cp932", "932"},     {"WINDOWS-31J", "932"}, {"windows-31j", "932"},
      {"UTF-8", "UTF-8"},   {"utf8", "UTF-8"},    {"EUC-JP", "UTF-8"},    {"ANSI_X3.4-1968", "UTF-8"},
      {"SJIS2", "UTF-8"},   {"", "UTF-8"},
  };
  // Case does not matter but the whole name does: "SJIS2" is not taken for "SJIS". Unknown and
  // empty codesets fall back to UTF-8.
  for (const auto& [codeset, codePage] : codesets) {
    EXPECT_EQ(MakeCodePageForCodeset(codeset)->Name(), codePage) << codeset;
  }
}

TEST(ActiveCodePageTest, IsUtf8UntilALocaleSelectsAnother) {
  // Holds only while nothing earlier in the process has selected another code page, so it must
  // come before the first selection below.
  EXPECT_EQ(ActiveCodePage().Name(), "UTF-8");

  TempDir locales;
  // A Shift-JIS locale of our own, found through LOCPATH.
  if (!BuildLocale(locales.Path(), "ja_JP", "SHIFT_JIS", "ja_JP.SJIS")) {
    SKIP_UNLESS_CI("localedef cannot build ja_JP.SJIS here (Debian's locales package has its sources)");
  }
  ScopedEnvironment environment;
  environment.Set("LOCPATH", locales.Path());
  environment.Set("LC_ALL", "ja_JP.SJIS");
  SelectActiveCodePageFromLocale();
  EXPECT_EQ(ActiveCodePage().Name(), "932");

  // The selection outlasts this test, so a UTF-8 locale is named and selected again; otherwise
  // later users of the active code page would find 932.
  environment.Unset("LOCPATH");
  environment.Set("LC_ALL", "C.UTF-8");
  SelectActiveCodePageFromLocale();
  EXPECT_EQ(ActiveCodePage().Name(), "UTF-8");
}

TEST_F(CodePageTest, TextsRoundTripThroughCodePage932) {
  const char* texts[] = {
      "readme.txt",
      "ファイルの移動に成功しました。",
      "ファイルのｺﾋﾟｰに失敗しました。",
      "ソ表能",
      "αΩяЯ",
      "①ⅰ㈱",
      "",
      "a\tb",
  };
  for (const char* text : texts) {
    EXPECT_EQ(cp932->ToUtf8(cp932->FromUtf8(text)), text);
    EXPECT_EQ(utf8->ToUtf8(utf8->FromUtf8(text)), text);
  }
  // Fixed bytes as well, since a round trip alone would also pass if both directions shared the
  // same mistake.
  EXPECT_EQ(cp932->FromUtf8("ソ"), "\x83\x5c");
  EXPECT_EQ(cp932->ToUtf8("\x83\x5c\x95\x5c"), "ソ表");
}

TEST_F(CodePageTest, ConversionsReplaceWhatTheyCannotCarry) {
  // One question mark stands for each character, not each byte: 한글 gives two, and the cut-off
  // sequence \xe3\x81 gives one.
  const std::pair<std::string, std::string> to932[] = {
      {"a😀b", "a?b"},
      {"é", "?"},
      {"한글x", "??x"},
      {"a\xff"
       "b",
       "a?b"},
      {"\xe3\x81"
       "a",
       "?a"},
  };
  for (const auto& [text, bytes] : to932) EXPECT_EQ(cp932->FromUtf8(text), bytes) << text;

  // A lead byte without a valid second byte is replaced alone and the byte after it survives, so
  // the space in "\x81 x" stays. A well-formed pair with no character, 0x85 0x40, is replaced as a
  // whole by one mark.
  const std::pair<std::string, std::string> from932[] = {
      {"\x80", "\uFFFD"},
      {"a\x81", "a\uFFFD"},
      {"\x81 x", "\uFFFD x"},
      {"\x85\x40"
       "a",
       "\uFFFD"
       "a"},
      {"\xfd\xfe\xff", "\uFFFD\uFFFD\uFFFD"},
  };
  for (const auto& [bytes, text] : from932) EXPECT_EQ(cp932->ToUtf8(bytes), text);

  // \xe3\x81 is the valid start of a character and gets one mark. \xed\xa0 cannot start one, as it
  // would encode a surrogate, so each of the three bytes gets its own.
  const std::pair<std::string, std::string> fromUtf8[] = {
      {"a\xff"
       "b",
       "a\uFFFD"
       "b"},
      {"\xe3\x81"
       "a",
       "\uFFFD"
       "a"},
      {"\xed\xa0\x80", "\uFFFD\uFFFD\uFFFD"},
      {"ok", "ok"},
  };
  for (const auto& [bytes, text] : fromUtf8) EXPECT_EQ(utf8->ToUtf8(bytes), text);
  // Towards the code page, UTF-8 passes even invalid bytes through; only ToUtf8 replaces them.
  EXPECT_EQ(utf8->FromUtf8("a\xff"), "a\xff");
}

TEST_F(CodePageTest, ConversionsLeaveErrnoAlone) {
  // Both inputs below need a replacement, the path on which a conversion is likeliest to touch
  // errno.
  errno = ENOSPC;
  cp932->FromUtf8("a😀");
  cp932->ToUtf8("\x80");
  EXPECT_EQ(errno, ENOSPC);
}

// Conversions and the upper-case table are used from the UI thread and the
// worker at once.
TEST_F(CodePageTest, ConcurrentUseGivesTheSameResults) {
  const std::string names[] = {"\x82\x81x", "\x83\xbf", "\x83\x5c\x83\x74", "(\x8a\x94)", "\xb1\xb2"};
  // Worked out on one thread before the others start, and only read by them afterwards.
  std::vector<std::string> expected;
  for (const std::string& name : names)
    expected.push_back(cp932->IndexFolderName(name) + cp932->ToUtf8(name));

  std::vector<std::thread> threads;
  // Sized up front with one slot per thread, so no two threads write the same element and the
  // vector never reallocates; it is read only after the joins.
  std::vector<int> mismatches(4, 0);
  for (int t = 0; t < 4; ++t) {
    // t is captured by value because the loop goes on changing it while the thread runs.
    threads.emplace_back([&, t] {
      // Each thread has its own object, so what this exercises is any state that code pages share
      // beneath their objects.
      auto codePage = MakeCodePage932();
      for (int round = 0; round < 500; ++round) {
        for (size_t i = 0; i < std::size(names); ++i) {
          std::string got = codePage->IndexFolderName(names[i]) + codePage->ToUtf8(names[i]);
          if (codePage->FromUtf8(codePage->ToUtf8(names[i])) != names[i] || got != expected[i])
            ++mismatches[t];
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

}  // namespace
}  // namespace zentabi
