#include "plan/FolderScan.h"

#include <fcntl.h>

#include <vector>

#include "files/TemporaryCopyName.h"
#include "log/RunLog.h"
#include "naming/NameReading.h"
#include "plan/KanjiReadings.h"
#include "plan/PlanFlags.h"

namespace zentabi {

namespace {

bool Cancelled(const ScanCancel* cancel) {
  return cancel != nullptr && cancel->Cancelled();
}

int32_t Abandon(PlanList& list) {
  list.RemoveAllRows();
  return kScanCancelled;
}

// Whether the entry is no row of the plan.
bool LeftOut(const std::string& folderText, const FolderEntry& entry, const FileServices& services,
             const std::string& logPath, OwnFoldersLeftOut* own) {
  // A run may not take away where it keeps its journals and replaced
  // files; told apart before plain folders, so that the count says so.
  if (own != nullptr && own->own.Holds(folderText, entry)) {
    ++own->count;
    return true;
  }
  // Only a plain, writable folder the file system does not keep hidden is
  // left out, whatever its name; any further bit makes it a row like a file.
  if (entry.attributes == kAttrDirectory) return true;
  // A copy killed before its rename left this behind: it is no user's file.
  if (IsTemporaryCopyName(entry.name)) return true;
  // Moving the log would take it away while the run writes to it.
  return IsLogEntry(services, logPath, AT_FDCWD, folderText, entry.name);
}

// A reading style: the rows are known first, the names only the dictionary
// can read are read in parallel, and then every row is appended with its
// folder, so that the marks are worked out against the folder it will go to.
int32_t AppendRowsByReading(const std::string& folderText, const std::vector<FolderEntry>& entries,
                            PlanList& list, const FileServices& services, const CodePage& codePage,
                            const std::string& logPath, const ScanCancel* cancel, OwnFoldersLeftOut* own,
                            IndexStyle style, std::vector<ScannedRow>& rows) {
  // By entry: whether it is a row, and whether the dictionary reads it.
  constexpr uint8_t kListed = 1, kKanji = 2;
  std::vector<uint8_t> kinds(entries.size(), 0);
  int32_t listed = 0;
  KanjiReadings read;
  {
    std::vector<uint32_t> kanji;
    for (size_t i = 0; i < entries.size(); ++i) {
      if (Cancelled(cancel)) return kScanCancelled;
      if (LeftOut(folderText, entries[i], services, logPath, own)) continue;
      kinds[i] = kListed;
      ++listed;
      if (NeedsDictionary(entries[i].name, codePage)) {
        kinds[i] |= kKanji;
        kanji.push_back(static_cast<uint32_t>(i));
      }
    }
    if (!kanji.empty()) {
      const ReadingDictionary* dictionary = SystemReadingDictionary();
      if (!read.Read(entries, kanji, style, codePage, dictionary, cancel)) return kScanCancelled;
    }
  }

  list.ExpectRows(listed);
  const uid_t user = services.System().EffectiveUser();
  for (size_t i = 0; i < entries.size(); ++i) {
    if ((kinds[i] & kListed) == 0) continue;
    if (Cancelled(cancel)) return kScanCancelled;
    const FolderEntry& entry = entries[i];
    const int32_t row = list.AppendRow(entry.name);
    ReadIndex index =
        (kinds[i] & kKanji) != 0 ? read.TakeNext() : ReadingIndexName(entry.name, style, codePage, nullptr);
    list.SetIndexFolder(row, index.folder);
    if (!index.reading.empty()) list.SetReading(row, index.reading);
    if (entry.identity.inode != 0) list.SetIdentity(row, IdentityOf(entry.identity));
    if (MayBeFlagged(entries, entry, index.folder, user))
      rows.push_back(ScannedRow{row, &entry, std::move(index.folder)});
  }
  return listed;
}

}  // namespace

int32_t ScanFolder(const std::string& folderText, PlanList& list, const FileServices& services,
                   const CodePage& codePage, const std::string& logPath, IndexLookup look,
                   const ScanCancel* cancel, OwnFoldersLeftOut* own, IndexStyle style) {
  list.RemoveAllRows();
  if (own != nullptr) own->count = 0;

  std::vector<FolderEntry> entries;
  const bool read = services.SearchFolder(folderText, entries, cancel).Ok();
  if (Cancelled(cancel)) return Abandon(list);
  if (!read) return 0;

  int32_t listed = 0;
  std::vector<ScannedRow> rows;
  const uid_t user = services.System().EffectiveUser();
  if (IsReadingStyle(style)) {
    listed =
        AppendRowsByReading(folderText, entries, list, services, codePage, logPath, cancel, own, style, rows);
    if (listed == kScanCancelled) return Abandon(list);
  } else {
    list.ExpectRows(static_cast<int32_t>(entries.size()));
    for (const FolderEntry& entry : entries) {
      if (Cancelled(cancel)) return Abandon(list);
      if (LeftOut(folderText, entry, services, logPath, own)) continue;
      const int32_t row = list.AppendRow(entry.name);
      std::string indexFolder = codePage.IndexFolderName(entry.name);
      list.SetIndexFolder(row, indexFolder);
      if (entry.identity.inode != 0) list.SetIdentity(row, IdentityOf(entry.identity));
      ++listed;
      if (MayBeFlagged(entries, entry, indexFolder, user))
        rows.push_back(ScannedRow{row, &entry, std::move(indexFolder)});
    }
  }
  FlagRows(folderText, entries, rows, list, services, user, look);
  // The looks of FlagRows may have been the slow part.
  if (Cancelled(cancel)) return Abandon(list);
  if (listed != 0) list.EnableStart();
  return listed;
}

}  // namespace zentabi
