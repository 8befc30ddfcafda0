// Power cut at any moment of a direct move, then undo: every file comes back
// under its name, none lost or doubled. The run's calls are recorded; for
// each prefix of them the disk is laid out as a power cut there could leave
// it: journal bytes written but not flushed may be missing (whole lines, or
// a line cut short), the journal's name is missing until its folder was
// flushed, and a rename is missing unless a flush of its folder came after it
// (the run flushes none: any of them may be).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "FolderTree.h"
#include "MemoryViews.h"
#include "RecordingFileSystem.h"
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

TEST(CrashStateSweepTest, UndoBringsEveryFileBackFromAnyPowerCutOfAMove) {
  UndoFixture fixture;
  for (const char* name : {"a1", "a2", "b1", "b2", "c1", "d1"})
    fixture.outer.WriteFile(std::string("in/") + name, std::string("content of ") + name);
  // A was there before, and a2's name in it is taken: that row fails.
  fixture.outer.MakeFolder("in/A");
  fixture.outer.WriteFile("in/A/a2", "someone else's a2");
  const FolderTree before = ReadFolderTree(fixture.In());
  MemoryPlanList list;
  ASSERT_EQ(fixture.Scan(list), 6);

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
  fixture.Sort(Options{kMoveDirectly, 0, 0}, list, FileServices(recording));
  recording.onCall = nullptr;
  dropFailedRename();
  const std::string journalPath = NewestJournal(fixture.RunsFolder());
  ASSERT_FALSE(journalPath.empty());
  now.written = SizeOf(journalPath);
  moments.push_back(now);
  const std::string journalBytes = fixture.runs.ReadFile(journalPath.substr(fixture.runs.Path().size() + 1));
  ASSERT_EQ(renames.size(), 5u);  // every row but a2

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
          const UndoInput input{candidate.path, candidate.contents, Options{kMoveDirectly, 0, 0}, "",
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

}  // namespace
}  // namespace zentabi
