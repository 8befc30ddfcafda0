// A copy that replaces a file no trash on its file system can take keeps
// that file in the run's backup folder, and the user hears of it: the row,
// its log line, and one notice at the end with the folder and the count.
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "MemoryViews.h"
#include "SmallTmpfs.h"
#include "TempDir.h"
#include "log/LogTexts.h"
#include "log/RunLog.h"
#include "plan/FolderScan.h"
#include "run/SortRun.h"
#include "run/Texts.h"

namespace zentabi {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::MemoryPlanList;
using testing::MemoryProgressView;
using testing::SmallTmpfs;
using testing::TempDir;

// Handed to the run through keepPlaces, so the expected rows, log lines and notice can spell out
// exact paths.
constexpr char kBackup[] = ".zentabi-replaced-20261216-101010";

// An empty tail gives the line of a plain move; a kept file's tail goes between the moved text and
// the closing CR LF.
std::string Line(const std::string& name, const std::string& folder, const std::string& tail) {
  return std::string(texts::kLogName) + name + "\t" + texts::kLogFolder + folder + "\t" + texts::kLogMoved +
         tail + "\r\n";
}

// The leading TAB makes the note a third field of the log line, and where is the path below the
// chosen folder, such as the backup name followed by /A/a.txt.
std::string KeptTail(const std::string& where) {
  return std::string("\t") + texts::kLogKeptAsideBefore + where + texts::kLogKeptAsideAfter;
}

TEST(KeptAsideTest, FilesNoTrashTakesAreToldByRowLogLineAndOneNotice) {
  SmallTmpfs disk;
  if (!disk.Mounted()) SKIP_UNLESS_CI(disk.WhyNot());
  struct Case {
    const char* what;
    bool trashBlocked;  // the disk's own trash is a file, so no trash serves it
  };
  for (const Case c : {Case{"no trash", true}, Case{"the disk's own trash", false}}) {
    SCOPED_TRACE(c.what);
    // The second pass needs the blocking trash file and the backup folder of the first one gone.
    // Both names start with a dot, which a bare * skips, and .[!.]* finds them without matching
    // "." or "..". On the still empty disk the patterns match nothing, and -f keeps rm from
    // failing over that.
    ASSERT_EQ(std::system(("rm -rf '" + disk.Path() + "'/* '" + disk.Path() + "'/.[!.]*").c_str()), 0);
    if (c.trashBlocked) {
      ASSERT_EQ(std::system(("touch '" + disk / ".Trash-" + std::to_string(::geteuid()) + "'").c_str()), 0);
    }
    const std::string in = disk / "in";
    // a.txt and "b 2.txt" each meet an older file of the same name in their index folder, while
    // c.txt meets none and so leaves nothing to keep.
    ASSERT_EQ(
        std::system(("mkdir -p '" + in + "/A' '" + in + "/B' && echo new-a > '" + in +
                     "/a.txt' && echo new-b > '" + in + "/b 2.txt' && echo c > '" + in +
                     "/c.txt' && echo old-a > '" + in + "/A/a.txt' && echo old-b > '" + in + "/B/b 2.txt'")
                        .c_str()),
        0);
    TempDir home;
    TempDir logDir;
    FileServices services;
    auto utf8 = MakeCodePageUtf8();
    MemoryPlanList list;
    ASSERT_EQ(ScanFolder(in + "/", list, services, *utf8), 3);
    MemoryProgressView view;
    // Only a copy replaces the file in its way; a direct move would fail those two rows.
    SortRunInput input{in + "/", list.Count(), Options{kCopyThenDelete, true, false},
                       LogPathFor(logDir.Path())};
    input.journalFolder = home / "state/zentabi/runs";
    input.keepPlaces = KeepPlaces{home / "Trash", ::geteuid(), kBackup};

    const SortRunOutcome outcome = RunSort(input, list, view, services, *utf8);

    EXPECT_EQ(outcome.failures, 0);
    EXPECT_THAT(list.Column(2), ElementsAre("OK", "OK", "OK"));
    const std::string header = in + "/\r\n";
    // The same two files are replaced here, but the disk's own trash takes them, so nothing is
    // told beyond the plain log lines.
    if (!c.trashBlocked) {
      EXPECT_EQ(outcome.keptAside, 0);
      EXPECT_THAT(list.keptAside, IsEmpty());
      EXPECT_THAT(view.messages, IsEmpty());
      EXPECT_EQ(logDir.ReadFile("Zentabi.log"),
                header + Line("a.txt", "A", "") + Line("b 2.txt", "B", "") + Line("c.txt", "C", ""));
      continue;
    }
    const std::string backup = in + "/" + kBackup;
    EXPECT_EQ(outcome.keptAside, 2);
    EXPECT_EQ(outcome.backupFolder, backup);
    // Keyed by row, with paths below the chosen folder, whereas the outcome and the notice carry
    // the full path.
    EXPECT_THAT(list.keptAside,
                ElementsAre(std::pair<const int32_t, std::string>(0, std::string(kBackup) + "/A/a.txt"),
                            std::pair<const int32_t, std::string>(1, std::string(kBackup) + "/B/b 2.txt")));
    EXPECT_THAT(view.messages, ElementsAre(texts::kKeptAside));
    EXPECT_THAT(view.details, ElementsAre(backup + "\n" + texts::kKeptAsideCountBefore + "2" +
                                          texts::kKeptAsideCountAfter));
    EXPECT_EQ(logDir.ReadFile("Zentabi.log"),
              header + Line("a.txt", "A", KeptTail(std::string(kBackup) + "/A/a.txt")) +
                  Line("b 2.txt", "B", KeptTail(std::string(kBackup) + "/B/b 2.txt")) +
                  Line("c.txt", "C", ""));
    // The old text, with the newline echo added, shows that the replaced file was kept and not the
    // new one.
    std::ifstream kept(backup + "/A/a.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "old-a\n");
  }
}

}  // namespace
}  // namespace zentabi
