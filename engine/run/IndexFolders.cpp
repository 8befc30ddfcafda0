#include "run/IndexFolders.h"

#include <sys/stat.h>

#include "plan/PlanFlags.h"
#include "run/Texts.h"

namespace zentabi {

IndexFolders::IndexFolders(const FileServices& services, ProgressView& view, RunRecorder& recorder,
                           const FolderHandle& folder)
    : m_services(services),
      m_view(view),
      m_recorder(recorder),
      m_folder(folder),
      m_user(services.System().EffectiveUser()) {}

Status IndexFolders::Make(const std::string& name) {
  const Status created = m_services.CreateFolder(m_folder, name);
  if (created.Ok()) {
    m_createdSinceFlush = true;
    // Made again after the first was renamed away: this one is new to the
    // journal too, or undo would leave it behind.
    if (m_recorder.IsOn() && !m_created.insert(name).second) m_told.erase(name);
  }
  if (!created.Ok() && created.Errno() != EEXIST && m_announced.insert(name).second) {
    m_view.ShowMessage(texts::kFolderCreateFailed);
  }
  return created;
}

Status IndexFolders::Open(const std::string& name, Status created) {
  m_held.Reset();
  m_heldName.clear();
  m_notOwn = false;
  Status opened = m_services.OpenSubfolder(m_folder, name, m_held);
  if (!opened.Ok()) {
    // A folder that could not be made is then not found; the first error is the one that says why.
    return created.Ok() || created.Errno() == EEXIST ? opened : created;
  }
  // The folder held open is the one looked at: swapped after the open, the
  // name leads elsewhere, but the files go where the look was.
  struct stat folder {};
  if (const Status looked = m_services.LookAtFolder(m_held, folder); !looked.Ok()) {
    m_held.Reset();
    return looked;
  }
  if (ChosenFolder() == nullptr) {
    m_held.Reset();
    return m_chosenLook;
  }
  if (!MayUseIndexFolder(folder.st_uid, m_user, m_chosen.st_uid)) {
    m_held.Reset();
    m_notOwn = true;
    return Status{EPERM};
  }
  if (m_refuseOtherFileSystems && folder.st_dev != m_chosen.st_dev) {
    m_held.Reset();
    return Status{EXDEV};
  }
  m_heldName = name;
  m_heldDevice = 0;
  m_heldInode = 0;
  const bool untold = m_created.contains(name) && !m_told.contains(name);
  if (m_recorder.IsOn() && (m_recordFolders || untold)) {
    m_heldDevice = folder.st_dev;
    m_heldInode = folder.st_ino;
    // Nothing is in it yet: a run killed before this line leaves it empty.
    if (untold) {
      m_told.insert(name);
      MadeFolder made{name, folder.st_dev, folder.st_ino};
      // No birth time (the file system keeps none, or the call failed): the inode alone tells it.
      if (m_services.System().BirthTime(m_held.Fd(), "", made.born) < 0) made.born = {};
      m_recorder.Made(made);
    }
  }
  return opened;
}

const struct stat* IndexFolders::ChosenFolder() {
  if (!m_lookedAtChosen) {
    m_chosenLook = m_services.LookAtFolder(m_folder, m_chosen);
    m_lookedAtChosen = m_chosenLook.Ok();
  }
  return m_lookedAtChosen ? &m_chosen : nullptr;
}

Status IndexFolders::FlushNames() {
  Status flushed = m_services.FlushFolder(m_held);
  if (flushed.Ok() && m_createdSinceFlush) {
    flushed = m_services.FlushFolder(m_folder);
    if (flushed.Ok()) m_createdSinceFlush = false;
  }
  return flushed;
}

JournalRecord IndexFolders::RecordOf(const RunRow& row, const FileIdentity& placed,
                                     const FileIdentity& source) const {
  JournalRecord record;
  record.name = row.name;
  record.indexFolder = row.indexFolder;
  record.createdIndexFolder = m_created.count(row.indexFolder) != 0;
  record.indexFolderInode = m_heldInode;
  record.placed = placed;
  record.source = source;
  return record;
}

}  // namespace zentabi
