// Power cut at any moment of a run, then undo: every file comes back under
// its name, none lost or doubled.
//
// A direct move: the run's calls are recorded; for each prefix of them the
// disk is laid out as a power cut there could leave it: journal bytes written
// but not flushed may be missing (whole lines, or a line cut short), the
// journal's name is missing until its folder was flushed, and a rename is
// missing unless a flush of its folder came after it (the run flushes none:
// any of them may be).
//
// Copy then delete: a child process runs the copy and ends at once, as the
// power goes, just before a chosen call that changes the disk; the disk is
// then laid out as that moment could leave it (below), and undo runs.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "FolderTree.h"
#include "MemoryViews.h"
#include "RecordingFileSystem.h"
#include "files/NumberedName.h"
#include "files/TemporaryCopyName.h"
#include "journal/RunJournal.h"
#include "undo/UndoFixture.h"

namespace zentabi {
namespace {

using testing::FolderTree;
using testing::MemoryPlanList;
using testing::MemoryProgressView;
using testing::ReadFolderTree;
using testing::RecordingFileSystem;
using testing::TreeEntry;
using testing::UndoFixture;

// What the disk held, lasting or not, just before one recorded call.
struct Moment {
  size_t renames = 0;    // moves done before it
  off_t written = 0;     // the journal's bytes written
  off_t flushed = 0;     // of those, flushed
  bool named = false;    // the journal's name flushed into its folder
  bool journal = false;  // the journal exists at all
};

std::string NewestJournal(const std::string& runs) {
  std::string newest;
  if (!std::filesystem::exists(runs)) return newest;
  for (const auto& entry : std::filesystem::directory_iterator(runs)) {
    if (entry.path().string() > newest) newest = entry.path().string();
  }
  return newest;
}

off_t SizeOf(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 ? st.st_size : 0;
}

void WriteJournal(const std::string& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
}

// The tree without the empty folders a lost "made" line leaves behind.
FolderTree WithoutEmptyFolders(FolderTree tree, const FolderTree& before) {
  for (auto entry = tree.begin(); entry != tree.end();) {
    const bool empty =
        entry->second.kind == TreeEntry::kFolder && !before.contains(entry->first) &&
        (std::next(entry) == tree.end() || !std::next(entry)->first.starts_with(entry->first + "/"));
    entry = empty ? tree.erase(entry) : std::next(entry);
  }
  return tree;
}

// a2's name is taken in A: by default its row fails; keeping both, it goes
// in as "a2 (2)", its line naming that never flushed.
void SweepAMove(ClashChoice a2Clash) {
  UndoFixture fixture;
  for (const char* name : {"a1", "a2", "b1", "b2", "c1", "d1"})
    fixture.outer.WriteFile(std::string("in/") + name, std::string("content of ") + name);
  // A was there before, and a2's name in it is taken: that row fails.
  fixture.outer.MakeFolder("in/A");
  fixture.outer.WriteFile("in/A/a2", "someone else's a2");
  const FolderTree before = ReadFolderTree(fixture.In());
  MemoryPlanList list;
  ASSERT_EQ(fixture.Scan(list), 6);
  ASSERT_EQ(list.rows[1][0], "a2");
  list.choices[1].clash = a2Clash;

  RecordingFileSystem recording(fixture.In());
  std::vector<Moment> moments;
  std::vector<std::pair<std::string, std::string>> renames;  // from, to, relative to "in"
  Moment now;
  // A rename is seen before it is made: one that failed is dropped at the next call.
  bool renameBefore = false;
  const auto dropFailedRename = [&] {
    if (renameBefore && std::filesystem::exists(fixture.In() + "/" + renames.back().first)) {
      renames.pop_back();
      now.renames = renames.size();
    }
    renameBefore = false;
  };
  recording.onCall = [&](const std::string& line) {
    dropFailedRename();
    const std::string journal = NewestJournal(fixture.RunsFolder());
    now.journal = !journal.empty();
    now.written = SizeOf(journal);
    moments.push_back(now);
    // What this call makes lasting counts from the next moment on.
    if (line.starts_with("fsync ") && line.ends_with(".journal")) now.flushed = now.written;
    if (line == "fsync " + fixture.RunsFolder()) now.named = now.journal;
    if (line.starts_with("renameat2 ")) {
      const size_t space = line.find(' ', 10);
      renames.emplace_back(line.substr(10, space - 10), line.substr(space + 1));
      now.renames = renames.size();
      renameBefore = true;
    }
  };
  fixture.Sort(Options{kMoveDirectly, false, false}, list, FileServices(recording));
  recording.onCall = nullptr;
  dropFailedRename();
  const std::string journalPath = NewestJournal(fixture.RunsFolder());
  ASSERT_FALSE(journalPath.empty());
  now.written = SizeOf(journalPath);
  moments.push_back(now);
  const std::string journalBytes = fixture.runs.ReadFile(journalPath.substr(fixture.runs.Path().size() + 1));
  // Every row but a2, unless it kept both.
  ASSERT_EQ(renames.size(), a2Clash == ClashChoice::kKeepBoth ? 6u : 5u);

  const std::string in = fixture.In() + "/";
  const auto move = [&](const std::string& from, const std::string& to) {
    ASSERT_EQ(::rename((in + from).c_str(), (in + to).c_str()), 0) << from << " -> " << to;
  };
  // Every file where the whole run put it, its folders made again if undo took them.
  const auto asTheRunLeftIt = [&] {
    for (const auto& [from, to] : renames) {
      ::mkdir((in + to.substr(0, to.find('/'))).c_str(), 0755);
      if (std::filesystem::exists(in + from)) move(from, to);
    }
  };

  std::set<std::tuple<size_t, off_t, bool, std::vector<bool>>> checked;
  for (const Moment& moment : moments) {
    // Which of the renames done by then lasted: all, none, or every other one.
    std::vector<std::vector<bool>> lasting;
    for (int pattern = 0; pattern < 4; ++pattern) {
      std::vector<bool> kept(moment.renames);
      for (size_t i = 0; i < kept.size(); ++i)
        kept[i] = pattern == 0 || (pattern >= 2 && i % 2 == size_t(pattern - 2));
      lasting.push_back(kept);
    }
    // The journal as flushed, whole, or its last line cut short; gone while
    // its name was not flushed, unless the cut was no power cut at all.
    std::vector<std::pair<bool, off_t>> journals = {{moment.named, moment.flushed},
                                                    {moment.journal, moment.written}};
    if (moment.written > moment.flushed + 3) journals.emplace_back(moment.journal, moment.written - 3);

    for (const auto& [exists, length] : journals) {
      for (const std::vector<bool>& kept : lasting) {
        if (!checked.emplace(moment.renames, exists ? length : -1, exists, kept).second) continue;
        SCOPED_TRACE(::testing::Message() << "renames " << moment.renames << ", journal "
                                          << (exists ? std::to_string(length) : std::string("missing")));
        asTheRunLeftIt();
        for (size_t i = renames.size(); i-- > 0;) {
          if (i >= kept.size() || !kept[i]) move(renames[i].second, renames[i].first);
        }
        std::remove(journalPath.c_str());
        if (exists) WriteJournal(journalPath, journalBytes.substr(0, static_cast<size_t>(length)));

        const UndoCandidate candidate = fixture.Candidate();
        if (!candidate.path.empty()) {
          ASSERT_EQ(candidate.problem, JournalProblem::kNone);
          MemoryPlanList undoList;
          MemoryProgressView view;
          ListUndoRows(candidate.contents, undoList);
          const UndoInput input{candidate.path, candidate.contents, Options{kMoveDirectly, false, false}, "",
                                nullptr};
          RunUndo(input, JournalStore(FileServices(), fixture.RunsFolder()), undoList, view, FileServices(),
                  fixture.Utf8());
        }
        ASSERT_EQ(WithoutEmptyFolders(ReadFolderTree(fixture.In()), before), before);
      }
    }
  }
  std::printf("crash states checked: %zu, over %zu calls\n", checked.size(), moments.size() - 1);
  EXPECT_GT(checked.size(), moments.size());
}

TEST(CrashStateSweepTest, UndoBringsEveryFileBackFromAnyPowerCutOfAMove) {
  SweepAMove(ClashChoice::kMethodDefault);
}

TEST(CrashStateSweepTest, UndoBringsEveryFileBackFromAnyPowerCutOfAMoveThatKeepsBoth) {
  SweepAMove(ClashChoice::kKeepBoth);
}

// A folder's entries as a flush makes them lasting: name -> inode (0 for a folder).
using Listing = std::map<std::string, ino_t>;

Listing ListFolder(const std::string& path) {
  Listing listing;
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return listing;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    struct stat st {};
    if (name == "." || name == ".." || ::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
      continue;
    listing[name] = S_ISDIR(st.st_mode) ? 0 : st.st_ino;
  }
  ::closedir(dir);
  return listing;
}

// The journal's bytes that hold lines: its reserved room reads as zero bytes.
std::string JournalLines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return bytes.substr(0, bytes.find('\0'));
}

// What a power cut at one moment can leave: the run just killed (everything
// it did is there, as in the page cache); the journal's lines cut back to its
// last flush, every folder as it is (a journalling file system commits names
// in order, file data later); the journal so and every folder as at its last
// flush too (a name made or removed since may be lost), a file of the run
// kept by a link put aside at that flush; the last line cut short.
enum class Cut { kKilled, kJournalFlushed, kFoldersFlushed, kLineCutShort };

// What the child saw up to the moment it stopped.
struct CutState {
  bool stopped = false;                    // false: the run went through
  size_t flushed = 0;                      // the journal's bytes lasting
  std::map<std::string, Listing> lasting;  // by folder (absolute), at its last flush
};

constexpr int kStopped = 41;
constexpr int kRanThrough = 42;

// Whether a call with this line changes the disk: the moments worth a cut.
bool ChangesTheDisk(const std::string& line) {
  for (const char* kind : {"mkdirat ", "renameat2 ", "linkat ", "unlinkat ", "fsync ", "symlinkat "})
    if (line.starts_with(kind)) return true;
  return line.starts_with("openat ") && (line.find("<tmp>") != std::string::npos ||
                                         line.ends_with(".trashinfo") || line.ends_with(".journal"));
}

// How a swept run goes: its method, and what a1 does where its name is taken.
struct SweptRun {
  MoveMethod method = kCopyThenDelete;
  ClashChoice a1Clash = ClashChoice::kMethodDefault;
};

class CopyCrashSweep {
 public:
  explicit CopyCrashSweep(SweptRun run = {}) : m_run(run) {
    for (const char* name : {"a1", "a2", "b1", "c1"})
      fixture.outer.WriteFile(std::string("in/") + name, std::string("content of ") + name);
    // The copy of a1 replaces this one, which goes to the trash.
    fixture.outer.MakeFolder("in/A");
    fixture.outer.WriteFile("in/A/a1", "someone else's a1");
    fixture.outer.MakeFolder("store");
    before = ReadFolderTree(fixture.In());
    for (const std::string& folder : Folders()) {
      beforeListings[folder] = ListFolder(folder);
      // Put aside as a flush would: a direct move flushes no folder, and a
      // layout of the folders as before the run brings its names back.
      for (const auto& [name, inode] : beforeListings[folder]) {
        if (inode != 0)
          ::link((folder + "/" + name).c_str(), (Store() + "/" + std::to_string(inode)).c_str());
      }
    }
  }

  std::string Store() const { return fixture.outer / "store"; }
  std::string Trash() const { return fixture.outer / "Trash"; }

  // The folders under the chosen folder and the trash, both included.
  std::vector<std::string> Folders() const {
    std::vector<std::string> folders;
    for (const std::string& root : {fixture.In(), Trash()}) {
      if (!std::filesystem::is_directory(root)) continue;
      folders.push_back(root);
      for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (entry.is_directory() && !entry.is_symlink()) folders.push_back(entry.path().string());
    }
    return folders;
  }

  // Runs the copy in a child that ends just before its stopAt-th call that
  // changes the disk; what it saw comes back in the state.
  CutState RunUntil(long stopAt) {
    MemoryPlanList list;
    EXPECT_EQ(fixture.Scan(list), 4);
    EXPECT_EQ(list.rows[0][0], "a1");
    list.choices[0].clash = m_run.a1Clash;
    const std::string seen = fixture.outer / "seen";
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) Child(list, stopAt, seen);
    int status = 0;
    ::waitpid(child, &status, 0);
    CutState state;
    EXPECT_TRUE(WIFEXITED(status));
    state.stopped = WEXITSTATUS(status) == kStopped;
    EXPECT_TRUE(state.stopped || WEXITSTATUS(status) == kRanThrough) << WEXITSTATUS(status);
    std::ifstream in(seen);
    std::string line;
    std::string folder;
    while (std::getline(in, line)) {
      if (line.starts_with("journal ")) {
        state.flushed = std::stoul(line.substr(8));
      } else if (line.starts_with("folder ")) {
        folder = line.substr(7);
        state.lasting[folder];
      } else {
        const size_t tab = line.find('\t');
        state.lasting[folder][line.substr(tab + 1)] = std::stoul(line.substr(0, tab));
      }
    }
    return state;
  }

  // Lays the disk out as the cut leaves it; false when it is the same as one
  // laid out already (the killed state).
  bool LayOut(Cut cut, const CutState& state) {
    const std::string journal = NewestJournal(fixture.RunsFolder());
    if (journal.empty()) return cut == Cut::kKilled;
    const std::string written = JournalLines(journal);
    const std::string runs = fixture.RunsFolder();
    const bool named = state.lasting.contains(runs) &&
                       state.lasting.at(runs).contains(std::filesystem::path(journal).filename().string());
    size_t keep = written.size();
    if (cut == Cut::kLineCutShort) {
      if (written.size() <= state.flushed + 3) return false;
      keep = written.size() - 3;
    } else if (cut != Cut::kKilled) {
      if (cut == Cut::kJournalFlushed && named && state.flushed == written.size()) return false;
      keep = named ? state.flushed : 0;
    }
    std::remove(journal.c_str());
    if (keep > 0) WriteJournal(journal, written.substr(0, keep));
    if (cut == Cut::kFoldersFlushed) {
      for (const std::string& root : {fixture.In(), Trash()}) Revert(root, state);
    }
    return true;
  }

  // Checks what undo left against what was there before the run.
  void Check() {
    // The records undo can know of.
    std::set<std::string> recorded;
    const std::string journal = NewestJournal(fixture.RunsFolder());
    if (!journal.empty()) {
      JournalContents contents;
      Status error;
      if (ReadJournal(FileServices(), journal, contents, error) == JournalProblem::kNone) {
        for (const JournalRecord& record : contents.records) recorded.insert(record.name);
        // A direct move's plan lasts before anything moves, a replaced file's line before its swap.
        for (size_t row = 0; row < contents.planned.Size(); ++row)
          recorded.insert(std::string(contents.planned.Name(row)));
      }
    }
    const FolderTree after = WithoutEmptyFolders(ReadFolderTree(fixture.In()), before);
    for (const auto& [path, entry] : before) {
      const auto found = after.find(path);
      if (found != after.end() && found->second == entry) continue;
      // Only a file a copy replaced may lie elsewhere, in the trash, and only
      // when the copy's record never lasted: else undo brings it back.
      const std::string name = std::filesystem::path(path).filename().string();
      EXPECT_TRUE(path.find('/') != std::string::npos && !recorded.contains(name) && TrashHolds(entry.bytes))
          << path << " is lost";
    }
    for (const auto& [path, entry] : after) {
      // A folder the run made stays while it holds what may stay.
      if (before.contains(path) || entry.kind == TreeEntry::kFolder) continue;
      const std::string name = std::filesystem::path(path).filename().string();
      // A temporary copy whose line did not last, or one holding a replaced
      // file kept in the trash as well: nothing is lost with it.
      if (IsTemporaryCopyName(name)) continue;
      // A copy undo cannot know of, its source still there; one that kept
      // both lies under its number.
      std::string own = name;
      for (const auto& [file, was] : before) {
        if (NumberedName(file, 2) == name) own = file;
      }
      const bool unrecordedCopy = entry.kind == TreeEntry::kFile && before.contains(own) &&
                                  before.at(own).bytes == entry.bytes &&
                                  (!recorded.contains(own) || own != name);
      EXPECT_TRUE(unrecordedCopy) << path << " is left over";
    }
  }

  void Undo() {
    const UndoCandidate candidate = fixture.Candidate();
    if (candidate.path.empty()) return;
    ASSERT_EQ(candidate.problem, JournalProblem::kNone);
    MemoryPlanList undoList;
    MemoryProgressView view;
    ListUndoRows(candidate.contents, undoList);
    const UndoInput input{candidate.path, candidate.contents, Options{kMoveDirectly, false, false}, "",
                          nullptr};
    RunUndo(input, JournalStore(FileServices(), fixture.RunsFolder()), undoList, view, FileServices(),
            fixture.Utf8());
  }

  bool TrashHolds(const std::string& bytes) const {
    const std::string files = Trash() + "/files";
    if (!std::filesystem::is_directory(files)) return false;
    for (const auto& entry : std::filesystem::directory_iterator(files)) {
      std::ifstream in(entry.path(), std::ios::binary);
      if (std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()) == bytes)
        return true;
    }
    return false;
  }

  UndoFixture fixture;
  FolderTree before;
  std::map<std::string, Listing> beforeListings;

 private:
  SweptRun m_run;

  [[noreturn]] void Child(MemoryPlanList& list, long stopAt, const std::string& seen) {
    RecordingFileSystem recording(fixture.In());
    const std::thread::id worker = std::this_thread::get_id();
    long changes = 0;
    size_t flushed = 0;
    std::map<std::string, Listing> lasting;
    const auto tell = [&](int code) {
      std::ofstream out(seen);
      out << "journal " << flushed << "\n";
      for (const auto& [folder, listing] : lasting) {
        out << "folder " << folder << "\n";
        for (const auto& [name, inode] : listing) out << inode << "\t" << name << "\n";
      }
      out.close();
      ::_exit(code);
    };
    recording.onCall = [&](const std::string& line) {
      // The journal's flusher may flush sooner; the cut takes only the run's
      // own flushes as lasting, which is less than a disk keeps.
      if (std::this_thread::get_id() != worker || !ChangesTheDisk(line)) return;
      if (++changes == stopAt) tell(kStopped);
      if (!line.starts_with("fsync ") || line.find("<tmp>") != std::string::npos) return;
      const std::string where = line.substr(6);
      const std::string path = where.starts_with('/') ? where
                               : where == "."         ? fixture.In()
                                                      : fixture.In() + "/" + where;
      struct stat st {};
      if (::stat(path.c_str(), &st) != 0) return;
      if (S_ISREG(st.st_mode)) {
        if (path.ends_with(".journal")) flushed = JournalLines(path).size();
        return;
      }
      // What the flush makes lasting; each file put aside by a second link,
      // for a layout that brings back a name removed later.
      Listing& listing = lasting[path] = ListFolder(path);
      for (const auto& [name, inode] : listing) {
        if (inode != 0) ::link((path + "/" + name).c_str(), (Store() + "/" + std::to_string(inode)).c_str());
      }
    };
    fixture.Sort(Options{m_run.method, false, false}, list, FileServices(recording));
    tell(kRanThrough);
    std::abort();  // tell never returns
  }

  // Sets folder's names back to its last flush (or to before the run, or to
  // nothing for a folder the run made and never flushed), folders within first.
  void Revert(const std::string& folder, const CutState& state) {
    const Listing* target = nullptr;
    static const Listing kNothing;
    if (state.lasting.contains(folder)) {
      target = &state.lasting.at(folder);
    } else if (beforeListings.contains(folder)) {
      target = &beforeListings.at(folder);
    } else {
      target = &kNothing;
    }
    for (const auto& [name, inode] : ListFolder(folder)) {
      const std::string path = folder + "/" + name;
      const auto wanted = target->find(name);
      if (wanted != target->end() && wanted->second == inode) {
        if (inode == 0) Revert(path, state);
        continue;
      }
      std::filesystem::remove_all(path);
    }
    for (const auto& [name, inode] : *target) {
      const std::string path = folder + "/" + name;
      if (inode != 0 && !std::filesystem::exists(path))
        ::link((Store() + "/" + std::to_string(inode)).c_str(), path.c_str());
    }
  }
};

// The copy (its temporary file written, flushed, renamed), the keep (the
// replaced file's second link in the trash, its .trashinfo), the swap and the
// delete: after any cut, undo leaves every file once at its name with its
// bytes; a file a copy replaced is back, or in the trash when the record that
// would bring it back never lasted.
// Cuts the run before each of its calls that change the disk, in each
// layout; the states and the moments swept.
std::pair<long, long> SweepCuts(SweptRun run) {
  long states = 0;
  long moments = 0;
  for (long stopAt = 1;; ++stopAt) {
    bool ranThrough = false;
    for (Cut cut : {Cut::kKilled, Cut::kJournalFlushed, Cut::kFoldersFlushed, Cut::kLineCutShort}) {
      CopyCrashSweep sweep(run);
      const CutState state = sweep.RunUntil(stopAt);
      ranThrough = !state.stopped;
      if (!sweep.LayOut(cut, state)) continue;
      ++states;
      SCOPED_TRACE(::testing::Message()
                   << "cut before change " << stopAt << ", layout " << static_cast<int>(cut));
      // The whole run replaced a file: the sweep went through the keep.
      if (ranThrough && cut == Cut::kKilled) {
        EXPECT_EQ(sweep.TrashHolds("someone else's a1"), run.a1Clash != ClashChoice::kKeepBoth);
      }
      sweep.Undo();
      sweep.Check();
      if (::testing::Test::HasFailure()) return {states, moments};
    }
    if (ranThrough) break;
    ++moments;
  }
  return {states, moments};
}

TEST(CrashStateSweepTest, UndoBringsEveryFileBackFromAnyPowerCutOfACopyThenDelete) {
  const auto [states, moments] = SweepCuts({});
  std::printf("copy then delete: crash states checked: %ld, over %ld moments\n", states, moments);
  EXPECT_GT(moments, 40);
  EXPECT_GT(states, 2 * moments);
}

// A copy that keeps both (its copy under "a1 (2)", never replacing), and a
// direct move that replaces (the file there kept in the trash, its line
// flushed, then the names swapped and the one brought out removed).
TEST(CrashStateSweepTest, UndoBringsEveryFileBackFromAnyPowerCutOfAKeepBothOrAMoveThatReplaces) {
  for (const SweptRun run :
       {SweptRun{kCopyThenDelete, ClashChoice::kKeepBoth}, SweptRun{kMoveDirectly, ClashChoice::kReplace}}) {
    SCOPED_TRACE(run.method == kCopyThenDelete ? "copy, keep both" : "move, replace");
    const auto [states, moments] = SweepCuts(run);
    std::printf("crash states checked: %ld, over %ld moments\n", states, moments);
    EXPECT_GT(moments, 10);
    EXPECT_GT(states, 2 * moments);
  }
}

}  // namespace
}  // namespace zentabi
