/*
 * Measures the reading index styles on generated Japanese names, first in memory, then through the
 * main window. The in-memory part names index folders in three styles and counts them. The window
 * part times a row-style scan against a first-character scan plus the mecab command, while a
 * sampler watches the UI thread. Both add their rows to the caller's table; a missing dictionary
 * or mecab command gives an absent row there, while a list that fails its check throws.
 */
#include "ReadingFigures.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "Floors.h"
#include "JapaneseNames.h"
#include "MainWindowDriver.h"
#include "RunSampler.h"
#include "SharedState.h"
#include "naming/CodePage.h"
#include "naming/IndexStyle.h"
#include "naming/NameReading.h"

namespace zentabi::bench {

namespace {

// The index folder a name goes into in style; empty where no dictionary
// can be opened to read kanji.
std::string IndexFolderIn(IndexStyle style, const std::string& bytes, const CodePage& codePage) {
  // The first-character style returns before a dictionary is asked for, so it has figures on a
  // machine without one.
  if (!IsReadingStyle(style)) return codePage.IndexFolderName(bytes);
  const ReadingDictionary* dictionary = SystemReadingDictionary();
  return dictionary != nullptr ? ReadingIndexName(bytes, style, codePage, dictionary).folder : std::string();
}

}  // namespace

// count divides the share, so it must be above zero: 850 kanji names of 1000 give 85 %.
void AddJapaneseNameFigures(Table& table, int count) {
  Progress("Japanese names: " + std::to_string(count));
  const CodePage& codePage = ActiveCodePage();
  const std::vector<std::string> names = JapaneseNames(count);
  int kanji = 0;
  for (const std::string& name : names) kanji += BeginsWithKanji(name);
  const std::string of = "Japanese names, " + std::to_string(count);
  table.AddValue(of + ": share beginning with a kanji", 100.0 * kanji / count, "%", Table::Limit::kAtMost, 0);
  for (IndexStyle style : {IndexStyle::kFirstCharacter, IndexStyle::kSyllabaryRow, IndexStyle::kKana}) {
    const std::string word(IndexStyleWord(style));
    std::map<std::string, int> folders;
    bool named = true;
    for (const std::string& name : names) {
      const std::string folder = IndexFolderIn(style, codePage.FromUtf8(name), codePage);
      // One unread name drops the whole style, since folder counts over part of the names would
      // not compare with the other styles.
      if (folder.empty()) {
        named = false;
        break;
      }
      ++folders[folder];
    }
    if (!named) {
      table.AddAbsent(of + ", " + word + " style: index folders", "no dictionary to read kanji with");
      continue;
    }
    int single = 0;
    // Folders holding 3, 1 and 1 files give 3 folders, 2 of them single.
    for (const auto& [folder, files] : folders) single += files == 1;
    table.AddValue(of + ", " + word + " style: index folders", static_cast<double>(folders.size()), "",
                   Table::Limit::kAtMost, 0);
    table.AddValue(of + ", " + word + " style: holding one file", single, "", Table::Limit::kAtMost, 0);
    if (style == IndexStyle::kSyllabaryRow) {
      // Beside the letters, the digits and 「その他」.
      const std::string rowEnd = codePage.FromUtf8("行");
      // The suffix is converted too, because the folder names are bytes in the code page. In UTF-8
      // "あ行" is 6 bytes and the suffix 3, so the comparison starts at byte 3; a folder named by
      // the suffix alone is not counted.
      int rows = 0;
      for (const auto& [folder, files] : folders)
        rows += folder.size() > rowEnd.size() &&
                folder.compare(folder.size() - rowEnd.size(), rowEnd.size(), rowEnd) == 0;
      table.AddValue(of + ", row style: of them kana rows", rows, "", Table::Limit::kAtMost, 0);
    }
  }
}

void AddReadingWindowFigures(Table& table, int size, int repeats) {
  const std::string label = "program scan and list fill, row style, Japanese names, " + std::to_string(size);
  Progress(label);
  // Asked before the window and the scratch files are made, which would be of no use without a
  // floor.
  if (MecabCommand().empty()) {
    table.AddAbsent(label, "no mecab command for the floor");
    return;
  }
  MainWindowDriver driver;
  ScratchFolder folder("program-reading");
  // The name and reading lists get a folder of their own: in the scanned one they would add to the
  // file count that check compares with size.
  ScratchFolder out("program-reading-out");
  const std::vector<std::string> names = JapaneseNames(size);
  folder.FillNamed(names);
  const std::string namesPath = out.Path() + "/names.txt", readingsPath = out.Path() + "/readings.txt";
  WriteLines(namesPath, names);
  const auto check = [&] {
    if (g_nFileCount != size || driver.ShownRows() != size)
      throw std::runtime_error("bench check failed: the list shows every row");
  };
  // Only a list named by reading makes the row what it says.
  const auto checkRead = [&] {
    check();
    // At most the first 100 rows are looked at, and one reading among them is enough; with size 0
    // there is none and the check throws.
    int32_t read = 0;
    for (int32_t row = 0; row < std::min(size, 100); ++row)
      read += !driver.Window().ReadCell(row, kColumnReading).empty();
    if (read == 0) throw std::runtime_error("bench check failed: the row style's list shows readings");
  };
  double longestGapMs = 0, longestBusyMs = 0, firstCharacterGapMs = 0;
  const Pair pair = MeasurePair(
      repeats, [&] { driver.ClearList(); },
      [&] {
        driver.SetIndexStyle(IndexStyle::kSyllabaryRow);
        UiStallSampler sampler;
        driver.ShowFolder(folder.FolderText());
        // Read before checkRead, whose work on the UI thread would otherwise count into the gap
        // still open. The sampler is new in each repeat, so the worst is kept outside.
        longestGapMs = std::max(longestGapMs, sampler.LongestGapMs());
        longestBusyMs = std::max(longestBusyMs, sampler.LongestBusyMs());
        checkRead();
      },
      [&] {
        driver.SetIndexStyle(IndexStyle::kFirstCharacter);
        UiStallSampler sampler;
        driver.ShowFolder(folder.FolderText());
        // Taken before the mecab floor runs, or the wait for that command would show as a stall.
        firstCharacterGapMs = std::max(firstCharacterGapMs, sampler.LongestGapMs());
        MecabReadingFloor(namesPath, readingsPath);
      },
      [] {});
  driver.SetIndexStyle(IndexStyle::kFirstCharacter);
  // From 100,000 names on the target is 1.25 times the floor, so 400 ms allows 500 ms; below that,
  // 0 sets no target.
  table.Add(label + " against char style and mecab -Oyomi", pair, 1e3, "ms", size >= 100000 ? 1.25 : 0);
  table.AddValue(label + ": longest UI stall, 10 ms samples (worst)", longestGapMs, "ms",
                 Table::Limit::kAtMost, 50);
  table.AddValue(label + ": most UI thread CPU between samples (worst)", longestBusyMs, "ms",
                 Table::Limit::kAtMost, 0);
  // The same folder's scan in the first character's style, beside it: what
  // the machine and the list's fill give without readings.
  table.AddValue(label + ": longest UI stall in char style (worst)", firstCharacterGapMs, "ms",
                 Table::Limit::kAtMost, 0);
}

}  // namespace zentabi::bench
