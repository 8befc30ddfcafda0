#include "undo/UndoRow.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "files/NumberedName.h"
#include "keep/KeptFileRestore.h"
#include "run/Options.h"

namespace zentabi {

namespace {

// What a name in an open folder refers to, looked at once, to be compared
// with the journal.
struct EntryAtName {
  int error = 0;  // 0: st holds the entry; ENOENT: no such name
  struct stat st {};

  // Whether the name holds the file as the journal recorded it: undo moves
  // nothing that changed since.
  bool Holds(const FileIdentity& identity) const { return error == 0 && IsUnchanged(st, identity); }
};

EntryAtName LookAt(const FileServices& services, const FolderHandle& folder, const std::string& name) {
  EntryAtName entry;
  entry.error = services.LookAt(folder, name, entry.st).Errno();
  return entry;
}

FailedStep StepOfIndexFolder(Status status) {
  if (status.Errno() == ENOENT) return FailedStep::kPutBack;
  if (status.Errno() == ESTALE) return FailedStep::kPutBackChanged;
  return FailedStep::kIndexFolder;
}

// DeleteIfUnchanged says EBUSY for a file that changed between the look and the step.
Status Changed(Status status) {
  return status.Errno() == EBUSY ? Status{ESTALE} : status;
}

}  // namespace

UndoRow::UndoRow(const FileServices& services, const JournalHeader& header, const FolderHandle& folder)
    : m_services(services), m_header(header), m_folder(folder) {}

UndoRow::Outcome UndoRow::BringBack(const JournalRecord& record) {
  if (!IsEntryName(record.name) || !IsEntryName(record.indexFolder)) return {Status{EINVAL}};
  const Status opened = OpenIndexFolder(record);
  if (!opened.Ok()) {
    // The file may have come back by other means, the index folder gone after it.
    // Not so the file its copy replaced: it has no folder to come back to.
    if (IsBackAlready(record)) {
      if (record.kept) return {opened, FailedStep::kPutBackKept};
      return {};
    }
    return {opened, StepOfIndexFolder(opened)};
  }

  const Status back = PutBack(record);
  if (!back.Ok()) return {back, back.Errno() == ESTALE ? FailedStep::kPutBackChanged : FailedStep::kPutBack};
  if (record.kept) {
    const Status kept = PutBackKept(m_services, *record.kept, m_header.folder, m_index, record.name);
    if (!kept.Ok()) return {kept, FailedStep::kPutBackKept};
  }
  return {};
}

void UndoRow::CloseIndexFolder() {
  m_index.Reset();
  m_indexName.clear();
}

Status UndoRow::OpenIndexFolder(const JournalRecord& record) {
  if (m_index.IsOpen() && m_indexName == record.indexFolder && m_indexInode == record.indexFolderInode) {
    return Status{};
  }
  CloseIndexFolder();
  FolderHandle index;
  Status opened = m_services.OpenSubfolder(m_folder, record.indexFolder, index);
  // A link or a file now stands at its name: not the folder the run used.
  if (opened.Errno() == ELOOP || opened.Errno() == ENOTDIR) return Status{ESTALE};
  if (!opened.Ok()) return opened;
  struct stat st {};
  if (Status looked = m_services.LookAtFolder(index, st); !looked.Ok()) return looked;
  if (record.indexFolderInode != 0 &&
      (st.st_ino != record.indexFolderInode || st.st_dev != record.placed.device)) {
    return Status{ESTALE};
  }
  m_index = std::move(index);
  m_indexName = record.indexFolder;
  m_indexInode = record.indexFolderInode;
  return Status{};
}

// The file in the index folder moves only while it is as the run left it; a
// file found back already (a run killed before its move, a reply lost) is done.
Status UndoRow::PutBack(const JournalRecord& record) {
  const std::string placedAs = PlacedName(record);
  const EntryAtName atIndex = LookAt(m_services, m_index, placedAs);
  const bool copied = m_header.method == kCopyThenDelete;
  if (atIndex.Holds(record.placed)) {
    const EntryAtName atFolder = LookAt(m_services, m_folder, record.name);
    if (copied && atFolder.Holds(record.source)) {
      // The source was never deleted: the copy is all there is to take back.
      return Changed(m_services.DeleteIfUnchanged(m_index, placedAs, record.placed));
    }
    // A direct move's swap left the file it replaced under the old name too:
    // that name goes while the kept one still holds the file.
    if (!copied && record.kept && atFolder.error == 0 && IsSameFile(atFolder.st, record.kept->identity) &&
        KeptStillHolds(*record.kept)) {
      m_services.DeleteIfUnchanged(m_folder, record.name, IdentityOf(atFolder.st));
    }
    Status moved = m_services.MoveNoReplaceAs(m_index, placedAs, m_folder, record.name);
    // The index folder is another file system (one mounted on it), or the
    // same through another mount: the copy made the way there, and a copy
    // makes the way back, the one in the index folder deleted only once the
    // folder's holds its name.
    if (moved.Errno() == EXDEV && placedAs == record.name) {
      moved = m_services.CopyNoReplace(m_index, record.name, m_folder, record.placed);
      if (moved.Ok()) moved = m_services.DeleteIfUnchanged(m_index, record.name, record.placed);
    }
    return Changed(moved);
  }
  if (IsBackAlready(record)) return Status{};
  if (atIndex.error == 0) return Status{ESTALE};
  return Status{atIndex.error};
}

// The name the record's file has in its index folder: its own, or the one
// it took beside another. The line saying which is not flushed, and may be
// lost with a power cut: in a run that may have kept both, the run took the
// first free number, so the numbers are looked at from the first until one
// stands free, for that very file.
std::string UndoRow::PlacedName(const JournalRecord& record) const {
  if (!record.placedAs.empty()) return record.placedAs;
  if (!m_header.choices || LookAt(m_services, m_index, record.name).Holds(record.placed)) return record.name;
  for (int number = kFirstNumberedName; number <= kLastNumberedName; ++number) {
    std::string candidate = NumberedName(record.name, number);
    if (candidate.empty()) break;
    const EntryAtName entry = LookAt(m_services, m_index, candidate);
    if (entry.Holds(record.placed)) return candidate;
    if (entry.error != 0) break;
  }
  return record.name;
}

bool UndoRow::KeptStillHolds(const KeptFile& kept) const {
  struct stat st {};
  return IsKeptPlace(kept, m_header.folder) &&
         m_services.System().FstatAt(AT_FDCWD, kept.folder + "/" + kept.name, st, AT_SYMLINK_NOFOLLOW) == 0 &&
         IsSameFile(st, kept.identity);
}

// A copy's source was never deleted, or the file came back before its mark
// reached the journal.
bool UndoRow::IsBackAlready(const JournalRecord& record) const {
  const EntryAtName atFolder = LookAt(m_services, m_folder, record.name);
  return atFolder.Holds(record.placed) ||
         (m_header.method == kCopyThenDelete && atFolder.Holds(record.source));
}

}  // namespace zentabi
