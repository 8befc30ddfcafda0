// Fails every file-system call of a sorting run in turn, one fresh run per
// call, for each error that matters, both instead of the call and after it
// took effect, and checks after each run that nothing was lost: every
// original file is whole at its source or in its index folder, no old
// destination was harmed, and one a copy replaced lies whole in the trash or
// the run's backup folder; nothing else was left anywhere but the run's
// journal, and the Result cells, the counts and the log say what the disk
// shows. Then undo, without faults, brings every file back, unless the run
// told that its journal could not be written. A journal that cannot be
// begun, or a folder whose lock fails, keeps the run from starting (no row
// touched nor told); copy then delete whose journal breaks leaves the rows
// after the one in hand untouched and untold.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "FaultyFileSystem.h"
#include "FolderTree.h"
#include "FsTestSupport.h"
#include "MemoryViews.h"
#include "SmallTmpfs.h"
#include "TempDir.h"
#include "files/NumberedName.h"
#include "journal/JournalStore.h"
#include "keep/ReplacedFileKeeper.h"
#include "log/LogTexts.h"
#include "log/RunLog.h"
#include "plan/FolderScan.h"
#include "run/SortRun.h"
#include "run/Texts.h"
#include "undo/UndoRun.h"

namespace zentabi {
namespace {

using testing::FileEntry;
using testing::FolderEntryOf;
using testing::FolderTree;
using testing::LinkEntry;
using testing::MemoryPlanList;
using testing::MemoryProgressView;
using testing::OpenDescriptorCount;
using testing::Pattern;
using testing::ReadFolderTree;
using testing::SmallTmpfs;
using testing::TempDir;
using testing::TreeEntry;

// Data between holes, and a hole at the end.
std::string Sparse() {
  constexpr size_t kHole = size_t{64} << 10;
  return std::string(kHole, '\0') + Pattern(8192) + std::string(kHole, '\0') + Pattern(4096) +
         std::string(kHole, '\0');
}

// Every 4 KiB block of zeros left a hole, as a sparse file's maker leaves it.
void WriteWithHoles(const std::string& path, const std::string& bytes) {
  constexpr size_t kBlock = 4096;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0) << path;
  ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(bytes.size())), 0);
  for (size_t at = 0; at < bytes.size(); at += kBlock) {
    const size_t length = std::min(kBlock, bytes.size() - at);
    if (bytes.find_first_not_of('\0', at) >= at + length) continue;
    ASSERT_EQ(::pwrite(fd, bytes.data() + at, length, static_cast<off_t>(at)), static_cast<ssize_t>(length));
  }
  ::close(fd);
}

struct Original {
  std::string name;
  std::string indexFolder;
  TreeEntry entry;
};

// The chosen folder "in" of every run: two files with an old destination in
// the index folder an earlier run left (beside an unrelated file), two rows
// sharing a new index folder (one of them empty), a sparse file (laid down
// with its zero blocks as holes), and a link.
const std::vector<Original>& Originals() {
  static const std::vector<Original> originals = {
      {"a.txt", "A", FileEntry("new a")},
      {"Ab.txt", "A", FileEntry("new Ab, longer than the old one")},
      {"b.bin", "B", FileEntry(Pattern(150'000))},
      {"B2.dat", "B", FileEntry("")},
      {"link", "L", LinkEntry("a.txt")},
      {"sparse.img", "S", FileEntry(Sparse())},
  };
  return originals;
}

const FolderTree& OldEntries() {
  static const FolderTree old = {{"in/A", FolderEntryOf()},
                                 {"in/A/a.txt", FileEntry("old a")},
                                 {"in/A/Ab.txt", FileEntry("old Ab")},
                                 {"in/A/keep", FileEntry("keep")}};
  return old;
}

void LayDown(const TempDir& outer) {
  outer.MakeFolder("in");
  for (const auto& [path, entry] : OldEntries()) {
    if (entry.kind == TreeEntry::kFolder) outer.MakeFolder(path);
    if (entry.kind == TreeEntry::kFile) outer.WriteFile(path, entry.bytes);
  }
  for (const Original& original : Originals()) {
    if (original.entry.kind == TreeEntry::kLink) outer.MakeLink("in/" + original.name, original.entry.bytes);
    if (original.entry.kind == TreeEntry::kFile)
      WriteWithHoles(outer / ("in/" + original.name), original.entry.bytes);
  }
}

bool IsErrorNumber(const std::string& text) {
  if (text.empty() || text[0] == '0') return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::vector<std::string> Lines(const std::string& log) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = log.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(log.substr(start, end + 2 - start));
  }
  if (start < log.size()) lines.push_back(log.substr(start));  // a line cut short shows as itself
  return lines;
}

bool IsSubsequence(const std::vector<std::string>& part, const std::vector<std::string>& whole) {
  size_t at = 0;
  for (const std::string& line : whole) {
    if (at < part.size() && part[at] == line) ++at;
  }
  return at == part.size();
}

// The file systems the run may meet, each made by rules that stay armed for
// the whole run beneath the one call the sweep fails.
enum class Ground { kKernel, kNoRenameFlag, kNoKernelCopy };

struct Variant {
  const char* name;
  Options options;
  Ground ground;
  // What every row does where its name is taken.
  ClashChoice clash = ClashChoice::kMethodDefault;
};

// Where a row's file goes in its index folder: beside the old destination,
// numbered, when the variant keeps both.
std::string DestinationName(const Variant& variant, const std::string& name, bool hadOld) {
  return hadOld && variant.clash == ClashChoice::kKeepBoth ? NumberedName(name, 2) : name;
}

std::string Describe(const ::testing::TestParamInfo<Variant>& info) {
  return info.param.name;
}

void PrintTo(const Variant& variant, std::ostream* out) {
  *out << variant.name;
}

struct SweepFigures {
  long runs = 0;
  long callsFailed = 0;
  long undone = 0;  // runs then undone and checked again
};

// Thousands of runs flush every copy and folder they make; on a tmpfs a flush
// costs nothing, so the sweep lays its folders on one of its own. Being its
// own file system, it also holds the trash a run falls back on when the one
// it is given fails ($topdir/.Trash-$uid), so nothing lands outside the test.
class OwnTmpfsTempDirs {
 public:
  OwnTmpfsTempDirs() : m_tmpfs(size_t{64} << 20) {
    if (const char* previous = std::getenv("TMPDIR")) m_previous = previous;
    if (m_tmpfs.Mounted()) ::setenv("TMPDIR", m_tmpfs.Path().c_str(), 1);
  }
  ~OwnTmpfsTempDirs() {
    if (m_previous) {
      ::setenv("TMPDIR", m_previous->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }
  OwnTmpfsTempDirs(const OwnTmpfsTempDirs&) = delete;
  OwnTmpfsTempDirs& operator=(const OwnTmpfsTempDirs&) = delete;

  const SmallTmpfs& Tmpfs() const { return m_tmpfs; }

 private:
  SmallTmpfs m_tmpfs;
  std::optional<std::string> m_previous;
};

// Where a run may have kept the files its copies replaced: the trash it was
// given, the file system's own, the run's backup folder in "in".
bool IsKeptPath(const std::string& path) {
  const std::string top = path.substr(0, path.find('/'));
  return top == "Trash" || top == "topdir-trash" || path.starts_with("in/.replaced");
}

class FaultSweepTest : public ::testing::TestWithParam<Variant> {
 protected:
  // Lays the folder down afresh, scans it with the kernel, and runs it with
  // arm's faults. Returns the number of calls the run made of the kind counted.
  long RunOnce(const std::function<void(FaultyFileSystem&)>& arm,
               const std::function<long(const FaultyFileSystem&)>& counted, const std::string& what) {
    const Variant& variant = GetParam();
    TempDir outer;
    TempDir logDir;
    LayDown(outer);
    const std::string folderText = outer / "in/";
    MemoryPlanList list;
    MemoryProgressView view;
    const auto utf8 = MakeCodePageUtf8();
    EXPECT_EQ(ScanFolder(folderText, list, FileServices(), *utf8), static_cast<int32_t>(Originals().size()));
    for (int32_t row = 0; row < list.Count(); ++row) list.choices[row].clash = variant.clash;

    FaultyFileSystem faulty;
    if (variant.ground == Ground::kNoRenameFlag) {
      faulty.FailWhere(
          FsCall::kRenameAt2, [](const std::string&) { return true; }, EINVAL);
    }
    if (variant.ground == Ground::kNoKernelCopy) {
      faulty.FailWhere(
          FsCall::kCopyFileRange, [](const std::string&) { return true; }, EXDEV);
    }
    arm(faulty);
    const std::string logPath = LogPathFor(logDir.Path());
    const size_t descriptors = OpenDescriptorCount();
    SortRunInput input{folderText, list.Count(), variant.options, logPath, nullptr};
    input.journalFolder = outer / "state/runs";
    input.keepPlaces = KeepPlaces{outer / "Trash", ::geteuid(), ".replaced"};

    const SortRunOutcome outcome = RunSort(input, list, view, FileServices(faulty), *utf8);

    EXPECT_EQ(OpenDescriptorCount(), descriptors) << what;
    const std::string topdirTrash = m_tmpfs.Tmpfs() / (".Trash-" + std::to_string(::geteuid()));
    if (::access(topdirTrash.c_str(), F_OK) == 0) {
      // Seen as part of this run's tree, and gone before the next run.
      EXPECT_EQ(::rename(topdirTrash.c_str(), (outer / "topdir-trash").c_str()), 0) << what;
    }
    ExpectNothingLost(outer, list, view, outcome, what);
    ExpectLogAgrees(logDir, folderText, list, ReadFolderTree(outer.Path()), outcome, what);
    // A run the journal refused has no log to open.
    EXPECT_EQ(view.opened, variant.options.OpenLogAtEnd() && !outcome.refused
                               ? std::vector<std::string>{logPath}
                               : std::vector<std::string>{})
        << what;
    // A journal that could not be written was told; else undo takes it all back.
    if (!outcome.journalFailed) ExpectUndoBringsAllBack(outer, topdirTrash, what);
    ++m_figures.runs;
    return counted(faulty);
  }

  // Undo without faults: every file whole at its old name, once; every old
  // destination as it was; nothing else but empty folders and kept places.
  void ExpectUndoBringsAllBack(const TempDir& outer, const std::string& topdirTrash,
                               const std::string& what) {
    // The file system's own trash goes back where the run's journal says it is.
    const bool topdir = outer.Exists("topdir-trash");
    if (topdir) {
      ASSERT_EQ(::rename((outer / "topdir-trash").c_str(), topdirTrash.c_str()), 0) << what;
    }
    const auto utf8 = MakeCodePageUtf8();
    const FileServices kernel;
    const JournalStore store(kernel, outer / "state/runs");
    const UndoCandidate candidate = store.FindUndoable();
    // What the menu and the question read agrees with the whole journal.
    const UndoCandidate summary = store.FindUndoableSummary();
    EXPECT_EQ(summary.path, candidate.path) << what;
    EXPECT_EQ(summary.remaining, candidate.remaining) << what;
    EXPECT_EQ(summary.kept, candidate.kept) << what;
    if (!candidate.path.empty()) {
      ASSERT_EQ(candidate.problem, JournalProblem::kNone) << what;
      MemoryPlanList undoList;
      MemoryProgressView undoView;
      ListUndoRows(candidate.contents, undoList);
      const UndoInput input{candidate.path, candidate.contents, Options{kMoveDirectly, false, false}, "",
                            nullptr};
      RunUndo(input, store, undoList, undoView, kernel, *utf8);
    }
    if (topdir) {
      ASSERT_EQ(::rename(topdirTrash.c_str(), (outer / "topdir-trash").c_str()), 0) << what;
    }
    ++m_figures.undone;
    FolderTree left = ReadFolderTree(outer.Path());
    std::erase_if(left, [](const auto& item) { return item.first.starts_with("state"); });
    for (const Original& original : Originals()) {
      EXPECT_EQ(left["in/" + original.name], original.entry) << what << ": after undo, " << original.name;
      left.erase("in/" + original.name);
    }
    for (const auto& [path, entry] : OldEntries()) {
      EXPECT_EQ(left[path], entry) << what << ": after undo, " << path;
      left.erase(path);
    }
    for (const auto& [path, entry] : left) {
      const bool kept =
          IsKeptPath(path) && (entry.kind == TreeEntry::kFolder || path.ends_with(".trashinfo"));
      EXPECT_TRUE(entry.kind == TreeEntry::kFolder || kept) << what << ": after undo, left behind: " << path;
    }
  }

  void ExpectNothingLost(const TempDir& outer, const MemoryPlanList& list, const MemoryProgressView& view,
                         const SortRunOutcome& outcome, const std::string& what) {
    const bool copying = GetParam().options.moveMethod == kCopyThenDelete;
    FolderTree left = ReadFolderTree(outer.Path());
    ASSERT_EQ(left["in"], FolderEntryOf()) << what;
    left.erase("in");
    // The journal is the run's own, and checked by its own tests.
    std::erase_if(left, [](const auto& item) { return item.first.starts_with("state"); });

    // Each check takes what it accounts for out of left; what remains was
    // made by the run and belongs to no one.
    for (const auto& [path, entry] : OldEntries()) {
      if (path == "in/A/a.txt" || path == "in/A/Ab.txt") continue;  // judged with their row
      EXPECT_EQ(left[path], entry) << what << ": " << path;
      left.erase(path);
    }
    int32_t failures = 0;
    int32_t untold = 0;
    for (int32_t row = 0; row < list.Count(); ++row) {
      const std::string& name = list.rows[row][0];
      const Original* original = nullptr;
      for (const Original& candidate : Originals()) {
        if (candidate.name == name) original = &candidate;
      }
      ASSERT_NE(original, nullptr) << what << ": row " << name;
      const std::string& result = list.rows[row][2];
      const std::string rowWhat = what + ": " + name + " -> " + result;
      const std::string sourcePath = "in/" + name;
      const std::string indexPath = "in/" + original->indexFolder;
      const std::string oldPath = indexPath + "/" + name;
      const auto old = OldEntries().find(oldPath);
      const bool hadOld = old != OldEntries().end();
      const bool beside = DestinationName(GetParam(), name, hadOld) != name;
      const std::string destinationPath = indexPath + "/" + DestinationName(GetParam(), name, hadOld);
      // Kept both: the old destination stays as it was, whatever the row did.
      if (beside) {
        EXPECT_EQ(left[oldPath], old->second) << what << ": " << oldPath;
        left.erase(oldPath);
      }
      const auto source = left.find(sourcePath);
      const auto destination = left.find(destinationPath);

      // An old destination a copy took the place of is never destroyed.
      if (hadOld && !beside && destination != left.end() && destination->second == original->entry) {
        EXPECT_TRUE(TakeKept(left, old->second)) << rowWhat << ": the replaced file is lost";
      }
      if (result.empty()) {
        // Not reached: the journal stopped the run before this row, or the
        // run was refused (the folder's lock failed).
        EXPECT_TRUE(outcome.journalFailed || outcome.refused) << rowWhat << ": a row untold";
        ASSERT_NE(source, left.end()) << rowWhat << ": the source is gone";
        EXPECT_EQ(source->second, original->entry) << rowWhat;
        if (hadOld && !beside) {
          ASSERT_NE(destination, left.end()) << rowWhat << ": the old destination is gone";
          EXPECT_EQ(destination->second, old->second) << rowWhat << ": the old destination changed";
        } else {
          EXPECT_EQ(destination, left.end()) << rowWhat << ": something stands at the destination";
        }
        ++untold;
      } else if (result == "OK") {
        EXPECT_EQ(source, left.end()) << rowWhat;
        ASSERT_NE(destination, left.end()) << rowWhat;
        EXPECT_EQ(destination->second, original->entry) << rowWhat;
      } else {
        ++failures;
        EXPECT_TRUE(copying ? IsErrorNumber(result) : result == "NG") << rowWhat;
        ASSERT_NE(source, left.end()) << rowWhat << ": the source is gone";
        EXPECT_EQ(source->second, original->entry) << rowWhat;
        // Only a copy may stand in the old destination's place, and only a whole one.
        const bool copyInPlace =
            copying && destination != left.end() && destination->second == original->entry;
        if (!copyInPlace) {
          if (hadOld && !beside) {
            ASSERT_NE(destination, left.end()) << rowWhat << ": the old destination is gone";
            EXPECT_EQ(destination->second, old->second) << rowWhat << ": the old destination changed";
          } else {
            EXPECT_EQ(destination, left.end()) << rowWhat << ": something stands at the destination";
          }
        }
      }
      if (const auto index = left.find(indexPath); index != left.end()) {
        EXPECT_EQ(index->second, FolderEntryOf()) << rowWhat;
      }
      left.erase(sourcePath);
      left.erase(destinationPath);
      left.erase(indexPath);
    }
    // A second name of an old destination that stayed, which a failing call
    // kept from being taken back, is the only other thing a kept place may
    // hold, with the folders and .trashinfo files of such places.
    std::erase_if(left, [](const auto& item) {
      const auto& [path, entry] = item;
      if (!IsKeptPath(path)) return false;
      if (entry.kind == TreeEntry::kFolder || path.ends_with(".trashinfo")) return true;
      for (const auto& [oldPath, oldEntry] : OldEntries()) {
        if (oldEntry.kind == TreeEntry::kFile && entry == oldEntry) return true;
      }
      return false;
    });
    for (const auto& [path, entry] : left) ADD_FAILURE() << what << ": left behind: " << path;

    EXPECT_EQ(outcome.failures, failures) << what;
    EXPECT_EQ(outcome.moved, list.Count() - failures - untold) << what;
    // Refused, the run touched nothing; else only copy then delete stops.
    if (outcome.refused) {
      EXPECT_EQ(untold, list.Count()) << what;
    } else if (untold > 0) {
      EXPECT_TRUE(copying) << what << ": a direct move stopped";
    }
    std::vector<int32_t> positions;
    for (int32_t i = 0; i < outcome.moved; ++i) positions.push_back(i);
    EXPECT_EQ(view.positions, positions) << what;
    const bool toldOfFailures = !view.messages.empty() && view.messages.back() == texts::kSomeMovesFailed;
    EXPECT_EQ(toldOfFailures, failures > 0) << what;
    int logNotices = 0;
    for (const std::string& message : view.messages) {
      if (message.starts_with(texts::kLogWriteFailed)) ++logNotices;
    }
    EXPECT_EQ(logNotices, outcome.logFailed ? 1 : 0) << what;
  }

  // Takes a file with the bytes of entry out of the kept places in left.
  static bool TakeKept(FolderTree& left, const TreeEntry& entry) {
    for (auto it = left.begin(); it != left.end(); ++it) {
      if (IsKeptPath(it->first) && it->second == entry) {
        left.erase(it);
        return true;
      }
    }
    return false;
  }

  // Every row's line as the disk says it should read; exactly the log unless
  // writing the log itself failed, and then the log holds some of them in order.
  void ExpectLogAgrees(const TempDir& logDir, const std::string& folderText, const MemoryPlanList& list,
                       const FolderTree& tree, const SortRunOutcome& outcome, const std::string& what) {
    const Options& options = GetParam().options;
    const auto utf8 = MakeCodePageUtf8();
    FileServices kernel;
    RunLog format(kernel, "", *utf8);
    std::vector<std::string> expected;
    // A run the journal refused writes no log.
    if (options.saveLog && !outcome.refused) expected.push_back(folderText + "\r\n");
    for (int32_t number = 0; number < list.Count(); ++number) {
      const auto& row = list.rows[static_cast<size_t>(number)];
      const std::string& name = row[0];
      const std::string& indexFolder = row[1];
      if (row[2].empty()) continue;  // not reached
      const std::string placedAs =
          DestinationName(GetParam(), name, OldEntries().contains("in/" + indexFolder + "/" + name));
      // A replaced file no trash took: the row knows where, or, when its
      // source stayed, the backup folder holds it.
      const auto keptAside = list.keptAside.find(number);
      const std::string inBackup = ".replaced/" + indexFolder + "/" + name;
      if (row[2] == "OK") {
        if (options.saveLog) {
          expected.push_back(
              format.FormatLine(name, indexFolder, LOG_MOVED,
                                LogNote{keptAside == list.keptAside.end() ? "" : keptAside->second, 0,
                                        placedAs == name ? "" : placedAs}));
        }
      } else if (options.moveMethod != kCopyThenDelete) {
        expected.push_back(format.FormatLine(name, indexFolder, LOG_MOVE_FAILED));
      } else {
        const auto source = tree.find("in/" + name);
        const auto destination = tree.find("in/" + indexFolder + "/" + placedAs);
        const bool copied =
            source != tree.end() && destination != tree.end() && source->second == destination->second;
        const bool keptInBackup = copied && tree.contains("in/" + inBackup);
        expected.push_back(format.FormatLine(name, indexFolder, copied ? LOG_DELETE_FAILED : LOG_COPY_FAILED,
                                             LogNote{keptInBackup ? inBackup : ""}));
      }
    }
    const bool exists = logDir.Exists("Zentabi.log");
    const std::vector<std::string> got = Lines(exists ? logDir.ReadFile("Zentabi.log") : "");
    if (outcome.logFailed) {
      EXPECT_TRUE(IsSubsequence(got, expected)) << what << ": a log line no row accounts for";
    } else {
      EXPECT_EQ(got, expected) << what;
      EXPECT_EQ(exists, !expected.empty()) << what;
    }
    std::vector<std::string> names = logDir.List();
    EXPECT_TRUE(names.empty() || names == std::vector<std::string>{"Zentabi.log"}) << what;
  }

  // Runs once per call, failing call n, until a run makes fewer than n
  // calls of the kind counted.
  void Sweep(const std::string& label, const std::function<void(FaultyFileSystem&, long n)>& fail,
             const std::function<long(const FaultyFileSystem&)>& counted) {
    for (long n = 1;; ++n) {
      const long calls = RunOnce([&](FaultyFileSystem& faulty) { fail(faulty, n); }, counted,
                                 label + " #" + std::to_string(n));
      if (HasFailure() || calls < n) return;
      ++m_figures.callsFailed;
      ASSERT_LT(n, 10'000) << label << " never ends";
    }
  }

  void SetUp() override {
    if (!m_tmpfs.Tmpfs().Mounted()) SKIP_UNLESS_CI(m_tmpfs.Tmpfs().WhyNot());
  }

  void TearDown() override {
    std::printf("[ sweep    ] %s: %ld runs, %ld calls failed, %ld undone\n", GetParam().name, m_figures.runs,
                m_figures.callsFailed, m_figures.undone);
  }

  OwnTmpfsTempDirs m_tmpfs;
  SweepFigures m_figures;
};

TEST_P(FaultSweepTest, NothingIsLostWhicheverCallFails) {
  // Without a fault the run does what it should, so the sweep below starts
  // from a run that moves files.
  const auto total = [](const FaultyFileSystem& faulty) { return faulty.TotalCalls(); };
  RunOnce([](FaultyFileSystem&) {}, total, "no fault");
  ASSERT_FALSE(HasFailure());

  struct Error {
    const char* name;
    int error;
  };
  const Error errors[] = {
      {"EACCES", EACCES}, {"ENOSPC", ENOSPC}, {"EIO", EIO}, {"EXDEV", EXDEV}, {"EINVAL", EINVAL}};
  for (const Error& e : errors) {
    Sweep(
        std::string("call of any kind fails with ") + e.name,
        [&](FaultyFileSystem& faulty, long n) { faulty.FailNthOfAny(n, e.error); }, total);
    if (HasFailure()) return;
  }
  // A file system without RENAME_NOREPLACE answers EINVAL: that move takes
  // the link and unlink way, and the rest of the run goes on as before.
  Sweep(
      "renameat2 fails with EINVAL",
      [](FaultyFileSystem& faulty, long n) { faulty.FailNth(FsCall::kRenameAt2, n, EINVAL); },
      [](const FaultyFileSystem& faulty) { return faulty.Calls(FsCall::kRenameAt2); });
}

// The same, with each call doing its work before it reports the error, as
// when a network file system loses a reply: what the run tells must still be
// what the disk shows.
TEST_P(FaultSweepTest, NothingIsLostWhicheverCallFailsAfterItsEffect) {
  const auto total = [](const FaultyFileSystem& faulty) { return faulty.TotalCalls(); };
  for (int error : {EIO, EINVAL}) {
    Sweep(
        std::string("call of any kind fails after its effect with ") + (error == EIO ? "EIO" : "EINVAL"),
        [&](FaultyFileSystem& faulty, long n) { faulty.FailNthOfAny(n, error, FaultTime::kAfterEffect); },
        total);
    if (HasFailure()) return;
  }
  // A move's call sent again after its reply was lost finds its work done
  // and says ENOENT: the file moved all the same. So does a source's
  // delete after its copy.
  const std::vector<FsCall> kinds =
      GetParam().options.moveMethod == kCopyThenDelete
          ? std::vector<FsCall>{FsCall::kUnlinkAt}
          : std::vector<FsCall>{FsCall::kRenameAt2, FsCall::kLinkAt, FsCall::kUnlinkAt};
  for (FsCall kind : kinds) {
    Sweep(
        "a call fails after its effect with ENOENT",
        [&](FaultyFileSystem& faulty, long n) { faulty.FailNth(kind, n, ENOENT, FaultTime::kAfterEffect); },
        [&](const FaultyFileSystem& faulty) { return faulty.Calls(kind); });
    if (HasFailure()) return;
  }
}

const Variant kVariants[] = {
    {"MoveWithLog", Options{kMoveDirectly, true, true}, Ground::kKernel},
    {"MoveWithoutLog", Options{kMoveDirectly, false, false}, Ground::kKernel},
    {"MoveWhereRenameCannotRefuseToReplace", Options{kMoveDirectly, true, false}, Ground::kNoRenameFlag},
    {"CopyWithLog", Options{kCopyThenDelete, true, true}, Ground::kKernel},
    {"CopyWithoutLog", Options{kCopyThenDelete, false, false}, Ground::kKernel},
    {"CopyWithoutKernelCopy", Options{kCopyThenDelete, true, false}, Ground::kNoKernelCopy},
    {"MoveKeepingBoth", Options{kMoveDirectly, true, false}, Ground::kKernel, ClashChoice::kKeepBoth},
    {"MoveReplacing", Options{kMoveDirectly, true, false}, Ground::kKernel, ClashChoice::kReplace},
    {"CopyKeepingBoth", Options{kCopyThenDelete, true, false}, Ground::kKernel, ClashChoice::kKeepBoth},
};

INSTANTIATE_TEST_SUITE_P(Runs, FaultSweepTest, ::testing::ValuesIn(kVariants), Describe);

// What the sweep found: a copy already renamed over the old file, whose
// folder could not then be flushed, was logged as a copy that failed.
TEST(CopyInPlaceTest, AFlushThatFailsAfterTheRenameKeepsTheSourceAndLogsTheCopyAsMade) {
  TempDir dir;
  TempDir logDir;
  dir.WriteFile("a.txt", "new");
  dir.MakeFolder("A");
  dir.WriteFile("A/a.txt", "old");
  for (const char* folder : {"trash", "trash/files", "trash/info"}) dir.MakeFolder(folder, 0700);
  const auto utf8 = MakeCodePageUtf8();
  MemoryPlanList list;
  MemoryProgressView view;
  ASSERT_EQ(ScanFolder(dir.FolderText(), list, FileServices(), *utf8), 1);
  FaultyFileSystem faulty;
  // The first flushes the copy, the next two the old file's .trashinfo and
  // its trash name, the fourth the index folder.
  faulty.FailNth(FsCall::kFsync, 4, EIO);
  const std::string logPath = LogPathFor(logDir.Path());
  SortRunInput input{dir.FolderText(), 1, Options{kCopyThenDelete, false, false}, logPath, nullptr};
  input.keepPlaces = KeepPlaces{dir / "trash", ::geteuid(), ".replaced"};

  const SortRunOutcome outcome = RunSort(input, list, view, FileServices(faulty), *utf8);

  EXPECT_EQ(outcome.failures, 1);
  EXPECT_EQ(list.rows[0][2], std::to_string(EIO));
  EXPECT_EQ(dir.ReadFile("a.txt"), "new");
  EXPECT_EQ(dir.ReadFile("A/a.txt"), "new");
  EXPECT_EQ(dir.ReadFile("trash/files/a.txt"), "old");
  FileServices kernel;
  EXPECT_EQ(logDir.ReadFile("Zentabi.log"),
            RunLog(kernel, logPath, *utf8).FormatLine("a.txt", "A", LOG_DELETE_FAILED));
}

}  // namespace
}  // namespace zentabi
