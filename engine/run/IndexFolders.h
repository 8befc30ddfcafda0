// The index folders of one run. Each is created as designed (a notice on any
// error but "already exists", once per folder, so that a folder where
// nothing can be created does not show the user one box per file), opened
// without following links, and used only when the folder opened is the
// user's own (for root: root's or the chosen folder owner's). A folder this
// run created is recorded in the journal before anything goes into it. The
// current folder stays open while its rows come, since the rows of one index
// folder are consecutive. Worker thread.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <unordered_set>

#include "files/FileServices.h"
#include "journal/RunJournal.h"
#include "run/ProgressView.h"
#include "run/RunRecorder.h"
#include "run/RunRow.h"

namespace zentabi {

class IndexFolders {
 public:
  // folder: the chosen folder, open before any call below.
  IndexFolders(const FileServices& services, ProgressView& view, RunRecorder& recorder,
               const FolderHandle& folder);

  // Whether the journal's records name each held folder as it stood (copy
  // then delete); else only the folders this run made are looked at.
  void RecordFolders(bool record) { m_recordFolders = record; }

  // Makes the index folder name unless it is there; EEXIST says it was.
  Status Make(const std::string& name);
  // Whether name is the index folder held open now.
  bool Holds(const std::string& name) const { return m_held.IsOpen() && m_heldName == name; }
  // Closes the folder held open and opens name instead. created: what Make
  // returned for it, the error that explains why it cannot be opened.
  // Another user's folder is closed at once: EPERM, with NotOwn() true. One
  // on another file system than the chosen folder is EXDEV when crossing is
  // refused (a direct move).
  Status Open(const std::string& name, Status created);
  bool NotOwn() const { return m_notOwn; }
  // The chosen folder as it stood when first looked at (once a run); null
  // when it cannot be looked at.
  const struct stat* ChosenFolder();
  uid_t User() const { return m_user; }
  void RefuseOtherFileSystems(bool refuse) { m_refuseOtherFileSystems = refuse; }
  const FolderHandle& Held() const { return m_held; }
  const std::string& HeldName() const { return m_heldName; }
  // The held folder as it stood when opened; 0 when the journal is off or
  // keeps no records of folders the run did not make.
  dev_t HeldDevice() const { return m_heldDevice; }
  ino_t HeldInode() const { return m_heldInode; }

  // Makes the names of the held folder lasting, and the chosen folder's
  // too when this run created an index folder since: a copy in a folder
  // whose name was lost is lost with it.
  Status FlushNames();

  // The journal's record of the row's file, placed in the held folder.
  JournalRecord RecordOf(const RunRow& row, const FileIdentity& placed, const FileIdentity& source) const;

 private:
  const FileServices& m_services;
  ProgressView& m_view;
  RunRecorder& m_recorder;
  const FolderHandle& m_folder;
  FolderHandle m_held;
  std::string m_heldName;
  dev_t m_heldDevice = 0;
  ino_t m_heldInode = 0;
  // Index folders this run made, for the journal.
  std::unordered_set<std::string> m_created;
  // Of those, the ones recorded in the journal.
  std::unordered_set<std::string> m_told;
  // Index folders whose failed creation the user has been shown.
  std::unordered_set<std::string> m_announced;
  // An index folder was created and the chosen folder not flushed since.
  bool m_createdSinceFlush = false;
  bool m_recordFolders = true;
  bool m_refuseOtherFileSystems = false;
  // The last Open met another user's folder.
  bool m_notOwn = false;
  // Whom the run acts as, and the chosen folder as it stood, looked at once.
  uid_t m_user = 0;
  bool m_lookedAtChosen = false;
  Status m_chosenLook;
  struct stat m_chosen {};
};

}  // namespace zentabi
