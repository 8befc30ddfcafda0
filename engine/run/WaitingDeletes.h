// The sources of copy then delete, waiting to be deleted. A source may be
// deleted only once its copy, and the journal record that lets undo take the
// copy back, are on disk; a flush for every file would double the cost of
// each copy on a journalling file system, so many sources share one flush.
// Their rows are reported (counted, Result cell, log line) once the sources
// are deleted, in row order. Worker thread.
#pragma once

#include <string>
#include <vector>

#include "files/FileServices.h"
#include "run/IndexFolders.h"
#include "run/RowOutcomeReporter.h"
#include "run/RunRecorder.h"
#include "run/RunRow.h"

namespace zentabi {

class WaitingDeletes {
 public:
  // folder: the chosen folder, where the sources lie.
  WaitingDeletes(const FileServices& services, const FolderHandle& folder, IndexFolders& indexFolders,
                 RunRecorder& recorder, RowOutcomeReporter& reporter);

  // A copy (placed) now holds its name in the open index folder; its source
  // (as copied) waits to be deleted. keptAside: where the file the copy
  // replaced was kept (CopyCommit::KeptAside), for the row's Result cell and
  // log line. Finishes them all once enough are waiting.
  void Add(const RunRow& row, const FileIdentity& copied, const FileIdentity& placed,
           const std::string& keptAside = {});
  bool Empty() const { return m_waiting.empty(); }
  // Flushes the journal's records of the waiting copies and the folders their
  // names depend on, then deletes their sources and reports each row's
  // outcome. A source whose copy is no longer in the index folder (another
  // program took it away meanwhile) is kept, and its row fails. Never throws:
  // a step that throws fails its own row.
  void Finish();

 private:
  struct PendingDelete {
    RunRow row;
    FileIdentity copied;
    FileIdentity placed;
    std::string keptAside;
  };

  Status Delete(const PendingDelete& copy) const;

  const FileServices& m_services;
  const FolderHandle& m_folder;
  IndexFolders& m_indexFolders;
  RunRecorder& m_recorder;
  RowOutcomeReporter& m_reporter;
  std::vector<PendingDelete> m_waiting;
};

}  // namespace zentabi
