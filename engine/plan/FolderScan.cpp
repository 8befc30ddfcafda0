#include "plan/FolderScan.h"

#include <fcntl.h>

#include <vector>

#include "files/TemporaryCopyName.h"
#include "log/RunLog.h"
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

}  // namespace

int32_t ScanFolder(const std::string& folderText, PlanList& list, const FileServices& services,
                   const CodePage& codePage, const std::string& logPath, LookInside look,
                   const ScanCancel* cancel, OwnFoldersLeftOut* own, IndexStyle style) {
  (void)style;
  list.RemoveAllRows();
  if (own != nullptr) own->count = 0;

  std::vector<FolderEntry> entries;
  const bool read = services.SearchFolder(folderText, entries, cancel).Ok();
  if (Cancelled(cancel)) return Abandon(list);
  if (!read) return 0;

  int32_t listed = 0;
  list.ExpectRows(static_cast<int32_t>(entries.size()));
  std::vector<ScannedRow> rows;
  const uid_t user = services.System().EffectiveUser();
  for (const FolderEntry& entry : entries) {
    if (Cancelled(cancel)) return Abandon(list);
    // A run may not take away where it keeps its journals and replaced
    // files; told apart before plain folders, so that the count says so.
    if (own != nullptr && own->own.Holds(folderText, entry)) {
      ++own->count;
      continue;
    }
    // Only a plain, writable folder the file system does not keep hidden is
    // left out, whatever its name; any further bit makes it a row like a file.
    if (entry.attributes == kAttrDirectory) continue;
    // A copy killed before its rename left this behind: it is no user's file.
    if (IsTemporaryCopyName(entry.name)) continue;
    // Moving the log would take it away while the run writes to it.
    if (IsLogEntry(services, logPath, AT_FDCWD, folderText, entry.name)) continue;
    const int32_t row = list.AppendRow(entry.name);
    std::string indexFolder = codePage.IndexFolderName(entry.name);
    list.SetIndexFolder(row, indexFolder);
    if (entry.identity.inode != 0) list.SetIdentity(row, IdentityOf(entry.identity));
    ++listed;
    if (MayBeFlagged(entries, entry, indexFolder, user))
      rows.push_back(ScannedRow{row, &entry, std::move(indexFolder)});
  }
  FlagRows(folderText, entries, rows, list, services, user, look);
  // The looks of FlagRows may have been the slow part.
  if (Cancelled(cancel)) return Abandon(list);
  if (listed != 0) list.EnableStart();
  return listed;
}

}  // namespace zentabi
