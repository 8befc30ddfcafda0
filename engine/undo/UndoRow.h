// Undoes one journal record at a time: moves the record's file from its
// index folder back to its old name in the chosen folder, and the file a
// copy replaced back into the index folder. A file is moved back only while
// it is still in its index folder, unchanged since the run, and never over a
// file that has taken its old name since. The index folder stays open across
// consecutive rows that share it, and only while it is still the folder the
// run moved the files into. Worker thread.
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
  // Undoes record; a failed Outcome says which step failed.
  Outcome BringBack(const JournalRecord& record);
  // Closes the index folder held open.
  void CloseIndexFolder();

 private:
  Status OpenIndexFolder(const JournalRecord& record);
  Status PutBack(const JournalRecord& record);
  // Whether the old name already holds the file, as the run found it or as
  // the run put it in the index folder.
  bool IsBackAlready(const JournalRecord& record) const;
  std::string PlacedName(const JournalRecord& record) const;
  // Whether the kept file's place holds it still.
  bool KeptStillHolds(const KeptFile& kept) const;

  const FileServices& m_services;
  const JournalHeader& m_header;
  const FolderHandle& m_folder;
  FolderHandle m_index;
  std::string m_indexName;
  ino_t m_indexInode = 0;
};

}  // namespace zentabi
