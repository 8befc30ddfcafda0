// Undo removes the temporary copies its run's journal names, and nothing
// else: not a name the journal does not give, not one of another pattern,
// not a folder, not one in a folder now standing under the index folder's
// name.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>

#include "TempDir.h"
#include "journal/RunJournal.h"
#include "undo/TemporaryCopyRemoval.h"

namespace zentabi {
namespace {

using testing::TempDir;

struct stat StatOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

TEST(TemporaryCopyRemovalTest, OnlyTheCopiesTheJournalNamesInTheFolderItNamesGo) {
  TempDir dir;
  dir.MakeFolder("A");
  dir.MakeFolder("B");
  dir.WriteFile("A/.zentabi-AAAAAAAAAAAA", "left by a killed copy");
  dir.MakeLink("A/.zentabi-LLLLLLLLLLLL", "a link a killed copy made");
  dir.WriteFile("A/.zentabi-NOTNAMED0000", "the journal never named it");
  dir.WriteFile("A/notatemp.txt", "named, but not a temporary copy's name");
  dir.MakeFolder("A/.zentabi-FOLDER000000");
  dir.WriteFile("B/.zentabi-BBBBBBBBBBBB", "in a B made after the run");
  const struct stat a = StatOf(dir / "A");
  const struct stat b = StatOf(dir / "B");

  JournalContents journal;
  for (const char* name :
       {".zentabi-AAAAAAAAAAAA", ".zentabi-LLLLLLLLLLLL", "notatemp.txt", ".zentabi-FOLDER000000"}) {
    journal.temporaries.push_back(TemporaryCopy{"A", a.st_dev, a.st_ino, name});
  }
  journal.temporaries.push_back(TemporaryCopy{"B", b.st_dev, b.st_ino + 1, ".zentabi-BBBBBBBBBBBB"});
  journal.temporaries.push_back(TemporaryCopy{"..", a.st_dev, a.st_ino, ".zentabi-AAAAAAAAAAAA"});

  const FileServices services;
  FolderHandle folder;
  ASSERT_TRUE(services.OpenFolder(dir.Path(), folder).Ok());
  RemoveTemporaryCopies(services, folder, journal);

  EXPECT_FALSE(dir.Exists("A/.zentabi-AAAAAAAAAAAA"));
  EXPECT_FALSE(dir.Exists("A/.zentabi-LLLLLLLLLLLL"));
  for (const char* stays :
       {"A/.zentabi-NOTNAMED0000", "A/notatemp.txt", "A/.zentabi-FOLDER000000", "B/.zentabi-BBBBBBBBBBBB"}) {
    EXPECT_TRUE(dir.Exists(stays)) << stays;
  }
}

// Once a copy's record is written its commit may have swapped another file
// (one saved meanwhile) in under the temporary name: only the copy the
// record names goes.
TEST(TemporaryCopyRemovalTest, AfterItsRecordOnlyTheCopyItselfGoes) {
  TempDir dir;
  dir.MakeFolder("A");
  dir.WriteFile("A/.zentabi-COPY00000000", "the copy, never committed");
  dir.WriteFile("A/.zentabi-SWAPPED00000", "saved by another program, swapped out");
  const struct stat a = StatOf(dir / "A");
  JournalContents journal;
  for (const char* name : {".zentabi-COPY00000000", ".zentabi-SWAPPED00000"}) {
    TemporaryCopy temporary{"A", a.st_dev, a.st_ino, name};
    temporary.recordPlaced = IdentityOf(StatOf(dir / "A/.zentabi-COPY00000000"));
    journal.temporaries.push_back(temporary);
  }

  const FileServices services;
  FolderHandle folder;
  ASSERT_TRUE(services.OpenFolder(dir.Path(), folder).Ok());
  RemoveTemporaryCopies(services, folder, journal);

  EXPECT_FALSE(dir.Exists("A/.zentabi-COPY00000000"));
  EXPECT_EQ(dir.ReadFile("A/.zentabi-SWAPPED00000"), "saved by another program, swapped out");
}

}  // namespace
}  // namespace zentabi
