// Makes copy then delete's copies in their index folders, and holds for the
// whole run the places where the files they replace are kept. Each row's
// copy takes its name through a SwapCommit, whose header explains the order
// that loses nothing. Flushing the folder is left to WaitingDeletes. Worker
// thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

#include "files/FileServices.h"
#include "keep/ReplacedFileKeeper.h"
#include "run/IndexFolders.h"
#include "run/RunRecorder.h"
#include "run/RunRow.h"

namespace zentabi {

class CopyCommit {
 public:
  // folder: the chosen folder, open before any call below; abort stops a
  // copy between chunks of its data.
  CopyCommit(const FileServices& services, const FolderHandle& folder, RunRecorder& recorder,
             const IndexFolders& indexFolders, const std::atomic<int16_t>* abort);

  // Finds where replaced files go (places: from the environment when unset),
  // whether or not the journal could be written: the user's trash shows them
  // all the same. Without that, no copy replaces a file.
  void StartKeeping(const std::optional<KeepPlaces>& places, const struct timespec& started);

  // Copies the row's file into the held index folder under its name; copied
  // describes the source as it was read, placed the copy.
  Status Copy(const RunRow& row, FileIdentity& copied, FileIdentity& placed);
  // After a Copy that worked: where the file its copy replaced lies from the
  // chosen folder, when no trash could take it; else empty.
  const std::string& KeptAside() const { return m_keptAside; }
  // After a Copy that worked, keeping both: the name the copy took; else empty.
  const std::string& PlacedAs() const { return m_placedAs; }
  // The run's backup folder (absolute) and the files it holds.
  std::string BackupFolder() const { return m_keeper ? m_keeper->BackupFolder() : std::string(); }
  int64_t KeptInBackup() const { return m_keeper ? m_keeper->KeptInBackup() : 0; }
  int64_t KeptInTrash() const { return m_keeper ? m_keeper->KeptInTrash() : 0; }

 private:
  const FileServices& m_services;
  const FolderHandle& m_folder;
  RunRecorder& m_recorder;
  const IndexFolders& m_indexFolders;
  const std::atomic<int16_t>* m_abort;
  std::optional<ReplacedFileKeeper> m_keeper;
  Status m_keeperStatus;  // why there is none
  std::string m_keptAside;
  std::string m_placedAs;
};

}  // namespace zentabi
