/*
 * Checks the readings a MeCab IPA dictionary gives to names that start with kanji, and how that
 * dictionary is opened. Tests on the fixture use the system dictionary and are skipped where there
 * is none, while the test without a dictionary runs everywhere. A name's first word with a reading
 * decides the folder: its katakana reading is folded to a base hiragana, then to a row if that
 * style is asked for. Further tests share one dictionary between threads, open it under different
 * MeCab settings, and expect null for folders that hold no usable dictionary.
 */
#include "naming/ReadingDictionary.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include "ScopedEnvironment.h"
#include "TempDir.h"
#include "naming/NameReading.h"

namespace zentabi {
namespace {

using testing::ScopedEnvironment;
using testing::TempDir;

constexpr const char* kUtf8Dictionary = "/var/lib/mecab/dic/ipadic-utf8";

class ReadingDictionaryTest : public ::testing::Test {
 protected:
  // Skipping here keeps the test bodies from running with a null dictionary, which the thread test
  // dereferences and which would send every kanji name to その他.
  void SetUp() override {
    dictionary = SystemReadingDictionary();
    if (dictionary == nullptr) GTEST_SKIP() << "no UTF-8 IPA dictionary";
  }
  ReadIndex Read(std::string_view name, IndexStyle style = IndexStyle::kSyllabaryRow,
                 const CodePage* codePage = nullptr) {
    return ReadingIndexName(name, style, codePage ? *codePage : *utf8, dictionary);
  }

  // Borrowed from SystemReadingDictionary(); the fixture never frees it.
  const ReadingDictionary* dictionary = nullptr;
  std::unique_ptr<CodePage> utf8 = MakeCodePageUtf8();
  std::unique_ptr<CodePage> cp932 = MakeCodePage932();
};

TEST_F(ReadingDictionaryTest, KanjiNamesGoByTheReadingOfTheirFirstWord) {
  // Unlike a kana lead, whose reading is one character, a kanji lead gives the whole first word in
  // katakana. The folders follow from its first kana: 議事録 reads ギジ, ギ folds to き, so kana style
  // gives き and row style か行.
  struct {
    const char* label;
    const char* name;
    const char* reading;
    const char* row;
    const char* kana;
  } cases[] = {
      {"place", "東京.txt", "トウキョウ", "た行", "と"},
      {"prefecture", "大阪府.pdf", "オオサカ", "あ行", "お"},
      {"city", "札幌市_地図.png", "サッポロ", "さ行", "さ"},
      {"fullName", "山田太郎.docx", "ヤマダ", "や行", "や"},
      {"familyName", "佐藤.vcf", "サトウ", "さ行", "さ"},
      {"company", "株式会社山田商事.xlsx", "カブシキガイシャ", "か行", "か"},
      {"commonNouns", "会議資料.pptx", "カイギ", "か行", "か"},
      {"voicedReading", "議事録.txt", "ギジ", "か行", "き"},
      {"joinedByUnderscore", "資料_会議.txt", "シリョウ", "さ行", "し"},
      {"bracketFirst", "【重要】議事録.txt", "ジュウヨウ", "さ行", "し"},
      {"extensionLeftOut", "東京.tar.gz", "トウキョウ", "た行", "と"},
      {"shime", "〆切.txt", "シメキリ", "さ行", "し"},
      {"squaredWord", "㍿山田.txt", "カブシキガイシャ", "か行", "か"},
      {"fullWidthAfterKanji", "会議ＡＢＣ.txt", "カイギ", "か行", "か"},
      // No word with a reading: 「その他」. A word without one before a word
      // with one is passed over, as a bracket is.
      {"unknownKanji", "𠮷.txt", "", "その他", "その他"},
      {"unknownKanjiFirst", "𠮷田.txt", "タ", "た行", "た"},
      {"unknownRareKanji", "鑫.txt", "", "その他", "その他"},
      {"iterationMarkFirst", "々.txt", "", "その他", "その他"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const ReadIndex row = Read(c.name);
    EXPECT_EQ(row.reading, c.reading);
    EXPECT_EQ(row.folder, c.row);
    EXPECT_EQ(Read(c.name, IndexStyle::kKana).folder, c.kana);
  }
}

TEST_F(ReadingDictionaryTest, KanjiNamesInCodePage932AreReadAndNamedInItsBytes) {
  // The dictionary is the same UTF-8 one, so the name has to be converted on the way in and both
  // results on the way out: the five kana of the reading come back as ten bytes.
  const ReadIndex index = Read("\x93\x8C\x8B\x9E.txt", IndexStyle::kSyllabaryRow, cp932.get());  // 東京.txt
  EXPECT_EQ(index.folder, "\x82\xBD\x8D\x73");                                                   // た行
  EXPECT_EQ(index.reading, "\x83\x67\x83\x45\x83\x4C\x83\x87\x83\x45");  // トウキョウ
  const ReadIndex bracket =                                              // 【重要】議事録.txt
      Read("\x81\x79\x8F\x64\x97\x76\x81\x7A\x8B\x63\x8E\x96\x98\x5E.txt", IndexStyle::kKana, cp932.get());
  EXPECT_EQ(bracket.folder, "\x82\xB5");  // し
  EXPECT_EQ(bracket.reading, "\x83\x57\x83\x85\x83\x45\x83\x88\x83\x45");
}

// Where no dictionary could be opened.
TEST(ReadingWithoutDictionaryTest, KanjiGoToOtherAndKanaStayRight) {
  // A plain TEST, not the fixture, so it also runs on machines where the fixture would skip. Only
  // the kanji name loses its folder; がっこう still goes to か行.
  const auto utf8 = MakeCodePageUtf8();
  EXPECT_EQ(ReadingIndexName("東京.txt", IndexStyle::kSyllabaryRow, *utf8, nullptr).folder, "その他");
  EXPECT_EQ(ReadingIndexName("東京.txt", IndexStyle::kSyllabaryRow, *utf8, nullptr).reading, "");
  EXPECT_EQ(ReadingIndexName("がっこう.txt", IndexStyle::kSyllabaryRow, *utf8, nullptr).folder, "か行");
  EXPECT_EQ(ReadingIndexName("ｶﾞｯｺｳ.txt", IndexStyle::kKana, *utf8, nullptr).folder, "か");
}

TEST_F(ReadingDictionaryTest, ManyThreadsReadTheOneDictionaryAtOnce) {
  const std::vector<std::pair<std::string, std::string>> names = {
      {"東京", "トウキョウ"}, {"大阪府", "オオサカ"}, {"会議資料", "カイギ"}, {"佐藤", "サトウ"}};
  std::vector<std::thread> threads;
  // Sized before the threads start and with one slot per thread, so the counters need no lock;
  // they are read only after every join.
  std::vector<int> wrong(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        // The offset t makes the threads ask for different texts: at i = 0 they take 東京, 大阪府, 会議資料
        // and 佐藤. State shared between calls would then show up as another name's reading.
        const auto& [text, reading] = names[static_cast<size_t>(i + t) % names.size()];
        if (dictionary->FirstReading(text) != reading) ++wrong[static_cast<size_t>(t)];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

// MeCab reads an rc file first and fails without one: a machine with the
// dictionary but no /etc/mecabrc, or a MECABRC or ~/.mecabrc naming another
// dictionary, must not take the readings away.
TEST(ReadingDictionaryOpenTest, OpensWithoutAnyRcFileAndWhateverTheUsersOneSays) {
  if (::access(kUtf8Dictionary, R_OK) != 0) GTEST_SKIP() << "no UTF-8 IPA dictionary";
  for (const bool usersRc : {false, true}) {
    SCOPED_TRACE(usersRc ? "a ~/.mecabrc naming the EUC-JP dictionary" : "no rc file anywhere");
    TempDir home;
    if (usersRc) home.WriteFile(".mecabrc", "dicdir = /var/lib/mecab/dic/ipadic\n");
    ScopedEnvironment environment;
    environment.Set("HOME", home.Path());
    // Set in both rounds to a file that is never written. MeCab tries ~/.mecabrc first, then this
    // variable, and only without either its built-in default, so a machine's /etc/mecabrc cannot
    // help the test pass.
    environment.Set("MECABRC", home / "missing-mecabrc");
    const auto dictionary = ReadingDictionary::Open(kUtf8Dictionary);
    ASSERT_NE(dictionary, nullptr);
    // A non-null result is not enough: with the EUC-JP dictionary picked up from the rc file,
    // opening could succeed and the reading still be wrong.
    EXPECT_EQ(dictionary->FirstReading("札幌"), "サッポロ");
    EXPECT_NE(ReadingDictionary::OpenSystem(), nullptr);
  }
}

TEST(ReadingDictionaryOpenTest, WhatIsNoUtf8IpaDictionaryIsNotOpened) {
  TempDir notOne;
  // The folder claims UTF-8 in its dicrc but has no dictionary data, so the claim alone must not
  // be enough to open it.
  notOne.WriteFile("dicrc", "config-charset = UTF-8\n");
  EXPECT_EQ(ReadingDictionary::Open(notOne.Path()), nullptr);
  EXPECT_EQ(ReadingDictionary::Open(notOne / "missing"), nullptr);
  EXPECT_EQ(ReadingDictionary::Open(""), nullptr);
  // Debian's IPA dictionary in EUC-JP would read UTF-8 names as noise.
  if (::access("/var/lib/mecab/dic/ipadic/sys.dic", R_OK) == 0) {
    EXPECT_EQ(ReadingDictionary::Open("/var/lib/mecab/dic/ipadic"), nullptr);
  }
}

}  // namespace
}  // namespace zentabi
