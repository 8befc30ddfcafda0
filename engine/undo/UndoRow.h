// One row of undo: takes one record's file back to its old name in the
// chosen folder, and the file its copy replaced back to the index folder. A
// file comes back only while it still lies in its index folder as the run
// left it, and never over a file that took its old name meanwhile. The
// index folder is held open while the rows share it, and only while it is
// the folder the run put its files in. Worker thread.
#pragma once

#include <sys/types.h>

#include <string>

#include "files/FileServices.h"
#include "journal/RunJournal.h"
#include "plan/PlanList.h"

namespace zentabi {

class UndoRow {
 public:
  // folder: the chosen folder, open.
  UndoRow(const FileServices& services, const JournalHeader& header, const FolderHandle& folder);

  struct Outcome {
    Status status;  // Ok: the row is done
    FailedStep step = FailedStep::kPutBack;
  };
  Outcome Take(const JournalRecord& record);
  // Lets go of the index folder held.
  void LetGo();

 private:
  Status OpenIndexFolder(const JournalRecord& record);
  Status PutBack(const JournalRecord& record);
  // Whether the old name holds the file as the run found it or as it put it
  // in the index folder.
  bool IsBackAlready(const JournalRecord& record) const;

  const FileServices& m_services;
  const JournalHeader& m_header;
  const FolderHandle& m_folder;
  FolderHandle m_index;
  std::string m_indexName;
  ino_t m_indexInode = 0;
};

}  // namespace zentabi
