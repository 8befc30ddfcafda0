/*
 * Exercises index folders named by the reading of a file name, in a scan that works out rows,
 * readings and clash marks together. Tests lay files in a temporary folder, run ScanFolder through
 * the fixture with a chosen style, and compare what an in-memory list collected. Where the
 * expected folders depend on kanji being read, the test skips itself if SystemReadingDictionary
 * gives null. Cancelling is tried through a whole scan, where the list triggers it, and on
 * ReadKanjiNames called directly.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "MemoryViews.h"
#include "TempDir.h"
#include "naming/NameReading.h"
#include "plan/FolderScan.h"
#include "plan/KanjiReadings.h"

namespace zentabi {
namespace {

using ::testing::ElementsAre;
using testing::TempDir;

// Keeps the readings the scan hands it, by row.
class ReadingPlanList : public testing::MemoryPlanList {
 public:
  // Readings are kept by row number and one list serves several scans, so a reading left from the
  // last scan would attach itself to whatever file now has that row.
  void RemoveAllRows() override {
    MemoryPlanList::RemoveAllRows();
    readings.clear();
  }
  // Also checks the order of calls: the row must exist, or rows.at throws, and its index folder
  // must already be set. An empty reading counts as a failure, so a row without one is expected to
  // get no call at all.
  void SetReading(int32_t row, const std::string& reading) override {
    EXPECT_FALSE(reading.empty()) << "row " << row;
    EXPECT_FALSE(rows.at(row)[1].empty()) << "a reading before its index folder, row " << row;
    readings[row] = reading;
  }
  // Gives one entry per row, with "-" for a row that got no reading, so the result lines up with
  // Column(0) and Column(1).
  std::vector<std::string> Readings() const {
    std::vector<std::string> column;
    for (int32_t row = 0; row < Count(); ++row) {
      const auto found = readings.find(row);
      column.push_back(found == readings.end() ? "-" : found->second);
    }
    return column;
  }
  std::map<int32_t, std::string> readings;
};

class ReadingScanTest : public ::testing::Test {
 protected:
  int32_t Scan(IndexStyle style, const CodePage& codePage, const ScanCancel* cancel = nullptr) {
    return ScanFolder(dir.FolderText(), list, services, codePage, std::string(), IndexLookup::kChooseByCost,
                      cancel, nullptr, style);
  }
  int32_t Scan(IndexStyle style) { return Scan(style, *utf8); }

  TempDir dir;
  FileServices services;
  ReadingPlanList list;
  std::unique_ptr<CodePage> utf8 = MakeCodePageUtf8();
};

// Folder and reading differ on purpose. The brackets of 【重要】 are passed over and it reads ジュウヨウ,
// whose ジ is filed under さ行, or し in the kana style. "２" and "Ａ" keep their wide form as readings
// but give the folders "2" and "A". "한" is a reading and still goes to その他, while "---" has none.
TEST_F(ReadingScanTest, RowsAreNamedByTheReadingOfTheirNameInBothReadingStyles) {
  for (const char* name : {"あいう.txt", "アイウ.txt", "ｱｲｳ.txt", "がっこう.txt", "かいぎ.txt", "東京.txt",
                           "Ａｐｐｌｅ.txt", "【重要】議事録.txt", "한국.txt", "---", "２０２４年.pdf"}) {
    dir.WriteFile(name, "x");
  }
  dir.MakeFolder("あ行");  // an index folder of an earlier run, never a row

  if (SystemReadingDictionary() == nullptr) GTEST_SKIP() << "no UTF-8 IPA dictionary";
  ASSERT_EQ(Scan(IndexStyle::kSyllabaryRow), 11);
  EXPECT_THAT(list.Column(0), ElementsAre("---", "【重要】議事録.txt", "あいう.txt", "かいぎ.txt",
                                          "がっこう.txt", "アイウ.txt", "東京.txt", "한국.txt",
                                          "２０２４年.pdf", "Ａｐｐｌｅ.txt", "ｱｲｳ.txt"));
  EXPECT_THAT(list.Column(1), ElementsAre("その他", "さ行", "あ行", "か行", "か行", "あ行", "た行", "その他",
                                          "2", "A", "あ行"));
  EXPECT_THAT(list.Readings(),
              ElementsAre("-", "ジュウヨウ", "あ", "か", "が", "ア", "トウキョウ", "한", "２", "Ａ", "ｱ"));
  EXPECT_TRUE(list.startEnabled);

  // Rows stay in the same name order, so the columns can be compared position by position: かいぎ and
  // がっこう now share か, and 東京 moves from た行 to と.
  ASSERT_EQ(Scan(IndexStyle::kKana), 11);
  EXPECT_THAT(list.Column(1),
              ElementsAre("その他", "し", "あ", "か", "か", "あ", "と", "その他", "2", "A", "あ"));
}

TEST_F(ReadingScanTest, MarksAreWorkedOutAgainstTheFolderTheReadingGivesARow) {
  dir.MakeFolder("か行");
  dir.WriteFile("か行/かいぎ.txt", "earlier");
  dir.WriteFile("かいぎ.txt", "now");
  dir.WriteFile("こども.txt", "free");
  dir.WriteFile("た行", "a file where the folder would go");
  dir.WriteFile("東京.txt", "t");

  if (SystemReadingDictionary() == nullptr) GTEST_SKIP() << "no UTF-8 IPA dictionary";
  ASSERT_EQ(Scan(IndexStyle::kSyllabaryRow), 4);
  EXPECT_THAT(list.Column(0), ElementsAre("かいぎ.txt", "こども.txt", "た行", "東京.txt"));
  EXPECT_THAT(list.Column(1), ElementsAre("か行", "か行", "た行", "た行"));
  // Row 0 clashes with the earlier かいぎ.txt. The file た行 belongs in a folder of its own name and so
  // blocks itself as well as 東京.txt. Row 1 has no entry, because nothing in か行 has its name.
  EXPECT_EQ(list.flags, (std::map<int32_t, PlanFlags>{
                            {0, kPlanDestinationTaken}, {2, kPlanIndexNotFolder}, {3, kPlanIndexNotFolder}}));

  // The first character's folders are others: nothing is in their way.
  ASSERT_EQ(Scan(IndexStyle::kFirstCharacter), 4);
  EXPECT_THAT(list.Column(1), ElementsAre("か", "こ", "た", "東"));
  EXPECT_TRUE(list.flags.empty());
}

TEST_F(ReadingScanTest, TheDefaultStyleNamesRowsAsTheCodePageDoesAndReadsNothing) {
  const std::vector<std::string> names = {"readme.txt",   "あいう.txt", "ｱｲｳ.txt",     "東京.txt",
                                          "【重要】.txt", ".hidden",    "\xFF\x80name"};
  for (const std::string& name : names) dir.WriteFile(name, "x");
  auto cp932 = MakeCodePage932();
  for (const CodePage* codePage : {utf8.get(), cp932.get()}) {
    // This call leaves the style out and the next one passes kFirstCharacter; equal rows show that
    // the default is that style. Nothing is read here, so no dictionary is needed.
    ASSERT_EQ(ScanFolder(dir.FolderText(), list, services, *codePage), 7);
    const auto rows = list.rows;
    ASSERT_EQ(Scan(IndexStyle::kFirstCharacter, *codePage), 7);
    EXPECT_EQ(list.rows, rows);
    for (const auto& row : list.rows) EXPECT_EQ(row[1], codePage->IndexFolderName(row[0])) << row[0];
    EXPECT_TRUE(list.readings.empty());
  }
}

TEST_F(ReadingScanTest, NamesInCodePage932AreNamedAndReadInItsBytes) {
  dir.WriteFile("\x82\xAA\x82\xC1\x82\xB1\x82\xA4.txt", "");  // がっこう.txt
  dir.WriteFile("\x93\x8C\x8B\x9E.txt", "");                  // 東京.txt
  auto cp932 = MakeCodePage932();
  if (SystemReadingDictionary() == nullptr) GTEST_SKIP() << "no UTF-8 IPA dictionary";
  ASSERT_EQ(Scan(IndexStyle::kSyllabaryRow, *cp932), 2);
  // The folder loses the voicing that the reading keeps: が is 82 AA in the reading, but its folder
  // starts with か, 82 A9.
  EXPECT_THAT(list.Column(1), ElementsAre("\x82\xA9\x8D\x73", "\x82\xBD\x8D\x73"));  // か行, た行
  EXPECT_THAT(list.Readings(), ElementsAre("\x82\xAA", "\x83\x67\x83\x45\x83\x4C\x83\x87\x83\x45"));
}

TEST_F(ReadingScanTest, KanjiNamesReadInParallelKeepTheirOwnRows) {
  // More than one worker's share, kana between them.
  const std::vector<std::pair<std::string, std::string>> kinds = {{"東京", "た行"},   {"大阪", "あ行"},
                                                                  {"さくら", "さ行"}, {"佐藤", "さ行"},
                                                                  {"Memo", "M"},      {"会議", "か行"}};
  // Keyed by name, since the scan lists rows in name order and not in the order the files were
  // written.
  std::map<std::string, std::string> expected;
  for (int i = 0; i < 900; ++i) {
    // Cycles through the six kinds, 150 files of each: i = 0 gives 東京1000.txt for た行, i = 7 gives
    // 大阪1007.txt for あ行. A result handed to a neighbouring row would nearly always show a wrong
    // folder.
    const auto& [word, folder] = kinds[static_cast<size_t>(i) % kinds.size()];
    const std::string name = word + std::to_string(1000 + i) + ".txt";
    dir.WriteFile(name, "");
    expected[name] = folder;
  }
  if (SystemReadingDictionary() == nullptr) GTEST_SKIP() << "no UTF-8 IPA dictionary";
  ASSERT_EQ(Scan(IndexStyle::kSyllabaryRow), 900);
  for (const auto& row : list.rows) EXPECT_EQ(row[1], expected.at(row[0])) << row[0];
  // Kana and Latin names count too, so a row that missed its reading shows up here even if its
  // folder is right.
  EXPECT_EQ(list.readings.size(), 900u);
}

// Cancels the scan once it has appended a few rows.
class CancellingPlanList : public ReadingPlanList {
 public:
  int32_t AppendRow(const std::string& fileName) override {
    // Cancels while the third row is being appended and still appends it, so the scan has rows to
    // take back.
    if (Count() == 2) cancel.Cancel();
    return ReadingPlanList::AppendRow(fileName);
  }
  ScanCancel cancel;
};

TEST_F(ReadingScanTest, ACancelLeavesNothingInEitherReadingStyle) {
  for (const char* name : {"あ.txt", "い.txt", "東京.txt", "う.txt", "大阪.txt"}) dir.WriteFile(name, "");
  for (IndexStyle style : {IndexStyle::kSyllabaryRow, IndexStyle::kKana}) {
    // Each style gets a new list, because the cancel lives in it and would otherwise already be
    // set.
    CancellingPlanList cancelling;
    EXPECT_EQ(ScanFolder(dir.FolderText(), cancelling, services, *utf8, std::string(),
                         IndexLookup::kChooseByCost, &cancelling.cancel, nullptr, style),
              kScanCancelled);
    EXPECT_TRUE(cancelling.rows.empty());
    EXPECT_TRUE(cancelling.readings.empty());
    EXPECT_FALSE(cancelling.startEnabled);
  }
}

TEST_F(ReadingScanTest, ACancelStopsTheReadersBeforeTheirNextChunk) {
  std::vector<FolderEntry> entries(2000);
  std::vector<uint32_t> which;
  for (uint32_t i = 0; i < entries.size(); ++i) {
    entries[i].name = "東京" + std::to_string(i);
    which.push_back(i);
  }
  ScanCancel cancel;
  cancel.Cancel();
  std::vector<ReadIndex> out;
  // The cancel is set before the call, so the result must be false and no entry may have been
  // given a folder, whether or not out was sized.
  EXPECT_FALSE(
      ReadKanjiNames(entries, which, IndexStyle::kKana, *utf8, SystemReadingDictionary(), &cancel, out));
  for (const ReadIndex& index : out) EXPECT_TRUE(index.folder.empty());

  ScanCancel notCancelled;
  // A null dictionary is no failure: the call still returns true, and names that cannot be read
  // fall to その他.
  EXPECT_TRUE(ReadKanjiNames(entries, which, IndexStyle::kKana, *utf8, nullptr, &notCancelled, out));
  EXPECT_EQ(out.back().folder, "その他");
}

}  // namespace
}  // namespace zentabi
