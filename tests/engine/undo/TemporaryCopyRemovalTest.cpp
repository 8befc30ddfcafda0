// Undo removes the temporary copies its run's journal names, and nothing
// else: not a name the journal does not give, not one of another pattern,
// not a folder, not one in a folder now standing under the index folder's
// name.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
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

// What a commit killed after its swap left under the temporary name, with
// the record of the row whose name the copy took: an extra link goes where
// another name keeps the file, anything else takes its name back from the
// copy or where it stands empty, and nothing moves over anything else.
TEST(TemporaryCopyRemovalTest, WhatAKilledSwapTookOutIsSettled) {
  constexpr char kTemp[] = ".zentabi-SWAPPED00000";
  enum class AtName { kCopy, kNothing, kAnotherFile, kTheSameFile };
  struct Case {
    const char* what;
    bool folderOut;  // a folder came out, else a file
    AtName atName;
    const char* nameHolds;  // what a.txt holds after: a file's bytes, "folder", or nullptr for nothing
    bool tempStays;
  };
  const Case cases[] = {
      {"a folder, the copy at its name", true, AtName::kCopy, "folder", false},
      {"a folder, its name empty", true, AtName::kNothing, "folder", false},
      {"a folder, another file at its name", true, AtName::kAnotherFile, "another", true},
      {"a file, the copy at its name", false, AtName::kCopy, "swapped out", false},
      {"a file, its name empty", false, AtName::kNothing, "swapped out", false},
      {"a file, another file at its name", false, AtName::kAnotherFile, "another", true},
      {"a file whose own name holds it too", false, AtName::kTheSameFile, "swapped out", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.MakeFolder("A");
    dir.WriteFile("A/copy", "the copy");
    const std::string temp = std::string("A/") + kTemp;
    if (c.folderOut) {
      dir.MakeFolder(temp);
      dir.WriteFile(temp + "/inside", "the user's");
    } else {
      dir.WriteFile(temp, "swapped out");
    }
    if (c.atName == AtName::kCopy) {
      ASSERT_EQ(::rename((dir / "A/copy").c_str(), (dir / "A/a.txt").c_str()), 0);
    }
    if (c.atName == AtName::kAnotherFile) dir.WriteFile("A/a.txt", "another");
    if (c.atName == AtName::kTheSameFile) {
      ASSERT_EQ(::link((dir / temp).c_str(), (dir / "A/a.txt").c_str()), 0);
    }
    const struct stat a = StatOf(dir / "A");
    const FileIdentity copy =
        IdentityOf(StatOf(c.atName == AtName::kCopy ? dir / "A/a.txt" : dir / "A/copy"));
    JournalContents journal;
    TemporaryCopy temporary{"A", a.st_dev, a.st_ino, kTemp};
    temporary.recordPlaced = copy;
    journal.temporaries.push_back(temporary);
    JournalRecord record;
    record.name = "a.txt";
    record.indexFolder = "A";
    record.placed = copy;
    journal.records.push_back(record);

    const FileServices services;
    FolderHandle folder;
    ASSERT_TRUE(services.OpenFolder(dir.Path(), folder).Ok());
    RemoveTemporaryCopies(services, folder, journal);

    EXPECT_EQ(dir.Exists(temp), c.tempStays);
    if (std::string(c.nameHolds) == "folder") {
      EXPECT_EQ(dir.ReadFile("A/a.txt/inside"), "the user's");
    } else {
      EXPECT_EQ(dir.ReadFile("A/a.txt"), c.nameHolds);
    }
    // The copy is never left under the temporary name.
    if (dir.Exists(temp) && !c.folderOut) {
      EXPECT_NE(dir.ReadFile(temp), "the copy");
    }
  }
}

}  // namespace
}  // namespace zentabi
