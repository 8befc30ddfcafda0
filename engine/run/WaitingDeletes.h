// The sources of copy then delete, waiting to be deleted. A source may go
// only once its copy, and the journal's record that lets undo take the copy
// back, are on disk; a flush for every file would double the cost of each
// copy on a journalling file system, so many sources wait for one flush.
// Their rows are told (counted, Result cell, log line) once the sources are
// deleted, in row order. Worker thread.
#pragma once

#include <string>
#include <vector>

#include "files/FileServices.h"
#include "run/IndexFolders.h"
#include "run/RowTeller.h"
#include "run/RunRecorder.h"
#include "run/RunRow.h"

namespace zentabi {

class WaitingDeletes {
 public:
  // folder: the chosen folder, where the sources lie.
  WaitingDeletes(const FileServices& services, const FolderHandle& folder, IndexFolders& indexFolders,
                 RunRecorder& recorder, RowTeller& teller);

  // A copy (placed) renamed into the held index folder; its source (as
  // copied) waits. keptAside: where the file the copy replaced was kept
  // (CopyCommit::KeptAside), for the row's Result cell and log line.
  // Finishes them all once enough wait.
  void Add(const RunRow& row, const FileIdentity& copied, const FileIdentity& placed,
           const std::string& keptAside = {});
  bool Empty() const { return m_waiting.empty(); }
  // Flushes the journal's records of the waiting copies and what their
  // names depend on, then deletes their
  // sources and tells each row's outcome. A source whose copy is no longer
  // in the index folder (another program took it away meanwhile) stays, its
  // row failed. Never throws: a step that throws fails its own row.
  void Finish();

 private:
  struct Waiting {
    RunRow row;
    FileIdentity copied;
    FileIdentity placed;
    std::string keptAside;
  };

  Status Delete(const Waiting& copy) const;

  const FileServices& m_services;
  const FolderHandle& m_folder;
  IndexFolders& m_indexFolders;
  RunRecorder& m_recorder;
  RowTeller& m_teller;
  std::vector<Waiting> m_waiting;
};

}  // namespace zentabi
