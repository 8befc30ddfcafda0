#include "ReadingFigures.h"

#include <map>
#include <string>
#include <vector>

#include "JapaneseNames.h"
#include "naming/CodePage.h"
#include "naming/IndexStyle.h"
#if __has_include("naming/NameReading.h")
#include "naming/NameReading.h"
#define ZENTABI_BENCH_HAS_READINGS 1
#endif

namespace zentabi::bench {

namespace {

// The index folder a name goes into in style; empty where this build cannot
// name by reading.
std::string IndexFolderIn(IndexStyle style, const std::string& bytes, const CodePage& codePage) {
  if (!IsReadingStyle(style)) return codePage.IndexFolderName(bytes);
#ifdef ZENTABI_BENCH_HAS_READINGS
  return ReadingIndexName(bytes, style, codePage, SystemReadingDictionary()).folder;
#else
  return std::string();
#endif
}

}  // namespace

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
      if (folder.empty()) {
        named = false;
        break;
      }
      ++folders[folder];
    }
    if (!named) {
      table.AddAbsent(of + ", " + word + " style: index folders", "this build names by first character only");
      continue;
    }
    int single = 0;
    for (const auto& [folder, files] : folders) single += files == 1;
    table.AddValue(of + ", " + word + " style: index folders", static_cast<double>(folders.size()), "",
                   Table::Limit::kAtMost, 0);
    table.AddValue(of + ", " + word + " style: holding one file", single, "", Table::Limit::kAtMost, 0);
  }
}

}  // namespace zentabi::bench
