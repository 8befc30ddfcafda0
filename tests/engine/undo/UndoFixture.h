// A chosen folder "in" and a home trash "Trash" side by side in one temporary
// folder, with a runs folder of their own: real runs write their journals
// there and keep replaced files in that trash, and undo takes them back, so
// that a test can say that nothing reached beyond the temporary folder.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "FolderTree.h"
#include "MemoryViews.h"
#include "TempDir.h"
#include "files/FileServices.h"
#include "files/TemporaryCopyName.h"
#include "journal/JournalStore.h"
#include "keep/ReplacedFileKeeper.h"
#include "log/RunLog.h"
#include "naming/CodePage.h"
#include "plan/FolderScan.h"
#include "run/SortRun.h"
#include "undo/UndoRun.h"

namespace zentabi::testing {

class UndoFixture {
 public:
  UndoFixture() : m_utf8(MakeCodePageUtf8()) {
    outer.MakeFolder("in");
    places.homeTrash = outer / "Trash";
    places.uid = ::getuid();
    places.backupName = ".zentabi-backup";
  }

  std::string In() const { return outer / "in"; }
  std::string RunsFolder() const { return runs / "zentabi/runs"; }
  const CodePage& Utf8() const { return *m_utf8; }

  // Lists "in" as the main window would.
  int32_t Scan(MemoryPlanList& list) const {
    return ScanFolder(In() + "/", list, FileServices(), *m_utf8, LogPath());
  }

  // Sorts the listed rows of "in" with its journal and trash in this fixture.
  SortRunOutcome Sort(Options options, MemoryPlanList& list, const FileServices& services = FileServices(),
                      const std::atomic<int16_t>* abort = nullptr) const {
    MemoryProgressView view;
    SortRunInput input{In() + "/", list.Count(), options, LogPath(), abort};
    input.journalFolder = RunsFolder();
    input.keepPlaces = places;
    return RunSort(input, list, view, services, *m_utf8);
  }

  SortRunOutcome ScanAndSort(Options options) const {
    MemoryPlanList list;
    Scan(list);
    return Sort(options, list);
  }

  UndoCandidate Candidate() const {
    FileServices kernel;
    return JournalStore(kernel, RunsFolder()).FindUndoable();
  }

  // Lists the newest undoable journal's rows and undoes them. The undo's log
  // options are off unless given.
  UndoOutcome Undo(MemoryPlanList& list, MemoryProgressView& view,
                   const FileServices& services = FileServices(),
                   Options options = Options{kMoveDirectly, false, false},
                   const std::atomic<int16_t>* abort = nullptr) const {
    const UndoCandidate candidate = Candidate();
    EXPECT_FALSE(candidate.path.empty()) << "nothing to undo";
    EXPECT_EQ(candidate.problem, JournalProblem::kNone);
    ListUndoRows(candidate.contents, list);
    const UndoInput input{candidate.path, candidate.contents, options, LogPath(), abort};
    const JournalStore store(services, RunsFolder());
    return RunUndo(input, store, list, view, services, *m_utf8);
  }

  std::string LogPath() const { return LogPathFor(logDir.Path()); }

  // Whether the trash holds nothing: no file and no .trashinfo left.
  bool TrashEmpty() const {
    for (const char* part : {"Trash/files", "Trash/info"}) {
      if (outer.Exists(part) && !outer.List(part).empty()) return false;
    }
    return true;
  }

  // Each file's inode in "in", by its path there.
  std::map<std::string, ino_t> Inodes() const {
    std::map<std::string, ino_t> inodes;
    for (const auto& [path, entry] : ReadFolderTree(In())) {
      struct stat st {};
      if (entry.kind == TreeEntry::kFile && ::lstat((In() + "/" + path).c_str(), &st) == 0) {
        inodes[path] = st.st_ino;
      }
    }
    return inodes;
  }

  TempDir outer;
  TempDir runs;
  TempDir logDir;
  KeepPlaces places;

 private:
  std::unique_ptr<CodePage> m_utf8;
};

// Temporary copies anywhere under the folder.
inline int TemporaryCopiesIn(const std::string& folder) {
  int count = 0;
  for (const auto& [path, entry] : ReadFolderTree(folder)) {
    const size_t slash = path.rfind('/');
    if (IsTemporaryCopyName(slash == std::string::npos ? path : path.substr(slash + 1))) ++count;
  }
  return count;
}

}  // namespace zentabi::testing
