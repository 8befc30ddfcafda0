// What the undo command offers, and what it asks, for each state the newest
// run can be in; then the claim and the read once the user said yes, with
// whatever changed since the question.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>

#include "FsTestSupport.h"
#include "MemoryViews.h"
#include "UndoFixture.h"
#include "journal/JournalStore.h"
#include "undo/UndoClaim.h"
#include "undo/UndoOffer.h"

namespace zentabi {
namespace {

using testing::FileBytes;
using testing::MemoryPlanList;
using testing::MemoryProgressView;
using testing::UndoFixture;
using testing::WriteBytes;

// A direct move with both log options off, which leaves the journal as the record these tests look
// at.
constexpr Options kMove{kMoveDirectly, false, false};

// What a case may hold while the offer is made: another undo's claims.
struct Others {
  // Kept in a struct the test owns, because the claim has to last beyond the helper that takes it
  // and still be held when the offer or the second claim is made.
  UndoClaim claim;
};

// Two files sorted by a direct move; the run's journal path.
std::string SortTwo(const UndoFixture& fixture) {
  // Each file's content is its own name. The run sorts a1 into A and b1 into B, so two rows are
  // moved and two remain to undo.
  for (const char* name : {"a1", "b1"}) fixture.outer.WriteFile(std::string("in/") + name, name);
  EXPECT_EQ(fixture.ScanAndSort(kMove).moved, 2);
  return fixture.Candidate().path;
}

// Damages the journal without changing its length. The search string is 8 bytes long, so adding 9
// lands on the second byte after "header ", and the XOR flips only that byte's lowest bit. The
// leading newline ties the match to the start of a line; the journal must hold such a line, as the
// search result is used unchecked.
void FlipHeaderByte(const std::string& path) {
  std::string bytes = FileBytes(path);
  bytes[bytes.find("\nheader ") + 9] ^= 1;
  WriteBytes(path, bytes);
}

// The folder keeps its inode and only loses its path, so looking it up gives ENOENT, and renaming
// it back restores the very folder the run sorted. A failed ASSERT here leaves only this helper;
// the calling case carries on.
void MoveFolderAway(const UndoFixture& fixture) {
  ASSERT_EQ(::rename(fixture.In().c_str(), (fixture.outer / "moved").c_str()), 0);
}

// The path still resolves, but through a link to a folder with another inode, hence ESTALE rather
// than ENOENT. The rename has to come first, since symlink fails with EEXIST on a name that is
// taken.
void PutOtherFolderInItsPlace(const UndoFixture& fixture) {
  ASSERT_EQ(::rename(fixture.In().c_str(), (fixture.outer / "in.old").c_str()), 0);
  fixture.outer.MakeFolder("other");
  ASSERT_EQ(::symlink((fixture.outer / "other").c_str(), fixture.In().c_str()), 0);
}

void HoldJournal(const UndoFixture& fixture, const std::string& path, Others& others) {
  const FileServices kernel;
  ASSERT_TRUE(others.claim.ClaimJournal(JournalStore(kernel, fixture.RunsFolder()), path).Ok());
}

// Takes the folder to claim from the newest journal's header, so a run must have been sorted
// first. The journal itself stays unclaimed, which keeps this case apart from HoldJournal.
void HoldFolder(const UndoFixture& fixture, Others& others) {
  ASSERT_TRUE(others.claim.ClaimFolder(FileServices(), fixture.Candidate().contents.header).Ok());
}

// Each case builds one state in a fresh fixture, asks for the offer and compares its kind, journal
// path, problem and folder error. The cases set at most one of the last two: a journal fault
// leaves folderError at 0, and a folder fault leaves the problem at kNone.
TEST(UndoOfferTest, EachStateOfTheNewestRunGivesItsOfferOrItsRefusal) {
  struct Case {
    const char* label;
    // Makes the state; returns the journal expected in the offer ("" for none).
    std::function<std::string(const UndoFixture&, Others&)> make;
    UndoOfferKind kind;
    JournalProblem problem;
    int folderError;
  };
  const Case cases[] = {
      {"NoRunYet", [](const UndoFixture&, Others&) { return std::string(); }, UndoOfferKind::kNothing,
       JournalProblem::kNone, 0},
      {"RunToUndo", [](const UndoFixture& f, Others&) { return SortTwo(f); }, UndoOfferKind::kAskUndo,
       JournalProblem::kNone, 0},
      {"EveryRowUndone",
       [](const UndoFixture& f, Others&) {
         SortTwo(f);
         MemoryPlanList list;
         MemoryProgressView view;
         // With both rows back nothing remains in the journal, so it is passed over and the
         // expected path is empty, as if there had been no run.
         EXPECT_EQ(f.Undo(list, view).back, 2);
         return std::string();
       },
       UndoOfferKind::kNothing, JournalProblem::kNone, 0},
      {"FolderGone",
       [](const UndoFixture& f, Others&) {
         const std::string path = SortTwo(f);
         // The journal lives in the separate runs folder, so it can still be found and named once
         // the sorted folder has gone.
         MoveFolderAway(f);
         return path;
       },
       UndoOfferKind::kAskGiveUp, JournalProblem::kNone, ENOENT},
      {"AnotherFolderInItsPlace",
       [](const UndoFixture& f, Others&) {
         const std::string path = SortTwo(f);
         PutOtherFolderInItsPlace(f);
         return path;
       },
       UndoOfferKind::kAskGiveUp, JournalProblem::kNone, ESTALE},
      {"FolderHeldByAnotherUndo",
       [](const UndoFixture& f, Others& others) {
         const std::string path = SortTwo(f);
         HoldFolder(f, others);
         return path;
       },
       UndoOfferKind::kRefused, JournalProblem::kNone, EBUSY},
      {"JournalHeldByAnotherUndo",
       [](const UndoFixture& f, Others& others) {
         const std::string path = SortTwo(f);
         HoldJournal(f, path, others);
         return path;
       },
       UndoOfferKind::kRefused, JournalProblem::kInUse, 0},
      {"JournalOpenToOthers",
       [](const UndoFixture& f, Others&) {
         const std::string path = SortTwo(f);
         // The owner stays the same; read permission for group and others is enough for the
         // journal to be refused as kForeign.
         EXPECT_EQ(::chmod(path.c_str(), 0644), 0);
         return path;
       },
       UndoOfferKind::kRefused, JournalProblem::kForeign, 0},
      {"HeaderDamaged",
       [](const UndoFixture& f, Others&) {
         const std::string path = SortTwo(f);
         FlipHeaderByte(path);
         return path;
       },
       UndoOfferKind::kRefused, JournalProblem::kDamaged, 0},
      {"JournalOfANewerVersion",
       [](const UndoFixture& f, Others&) {
         const std::string path = SortTwo(f);
         // Replaces the whole journal with a first line one version above kJournalVersion and a
         // line that is no record. Expecting kNewer, not kDamaged, means the version decides
         // before the rest is judged.
         WriteBytes(path,
                    "zentabi-journal " + std::to_string(kJournalVersion + 1) + " #00000000\nwhatever\n");
         return path;
       },
       UndoOfferKind::kRefused, JournalProblem::kNewer, 0},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.label);
    UndoFixture fixture;
    // Declared after the fixture and so destroyed before it: the claims end while the temporary
    // folders still exist.
    Others others;
    const std::string journal = test.make(fixture, others);
    const FileServices kernel;
    // Taken after the state is made, so that damage done on purpose is part of the bytes compared
    // later.
    const std::string before = journal.empty() ? std::string() : FileBytes(journal);

    const UndoOffer offer = OfferUndo(kernel, JournalStore(kernel, fixture.RunsFolder()));

    EXPECT_EQ(offer.kind, test.kind);
    EXPECT_EQ(offer.candidate.path, journal);
    EXPECT_EQ(offer.candidate.problem, test.problem);
    EXPECT_EQ(offer.folderError.Errno(), test.folderError);
    if (test.kind == UndoOfferKind::kAskUndo) {
      EXPECT_EQ(offer.candidate.remaining, 2);
    }
    // Looking writes nothing.
    if (!journal.empty()) {
      EXPECT_EQ(FileBytes(journal), before);
    }
  }
}

// The question promises only the replaced files the trash still holds.
TEST(UndoOfferTest, TheOfferCountsOnlyTheReplacedFilesStillThere) {
  UndoFixture fixture;
  const testing::TempDir& outer = fixture.outer;
  // A exists beforehand with files of the same names, so the copies replace both and the run keeps
  // two old files in the trash.
  outer.MakeFolder("in/A");
  for (const char* name : {"a1", "a2"}) {
    outer.WriteFile(std::string("in/") + name, std::string("new ") + name);
    outer.WriteFile(std::string("in/A/") + name, std::string("old ") + name);
  }
  ASSERT_EQ(fixture.ScanAndSort(Options{kCopyThenDelete, false, false}).failures, 0);
  // Only the kept file goes, while its .trashinfo stays. The count must therefore look for the
  // file itself: two kept, one deleted, one left to promise.
  ASSERT_EQ(::unlink((outer / "Trash/files/a2").c_str()), 0);
  const FileServices kernel;

  const UndoOffer offer = OfferUndo(kernel, JournalStore(kernel, fixture.RunsFolder()));

  EXPECT_EQ(offer.kind, UndoOfferKind::kAskUndo);
  EXPECT_EQ(offer.candidate.kept, 1);
}

// Given up on the user's word, the run is offered no more, and the one
// before it is; its folder, once back, was left as it was.
TEST(UndoOfferTest, ARunGivenUpLeavesTheOfferToTheRunBeforeIt) {
  UndoFixture fixture;
  fixture.outer.WriteFile("in/c1", "c1");
  ASSERT_EQ(fixture.ScanAndSort(kMove).moved, 1);
  // Read before the second sort, because Candidate returns the newest undoable run and would name
  // the other journal afterwards.
  const std::string older = fixture.Candidate().path;
  const std::string newer = SortTwo(fixture);
  ASSERT_NE(newer, older);
  MoveFolderAway(fixture);
  const FileServices kernel;
  const JournalStore store(kernel, fixture.RunsFolder());
  const UndoOffer away = OfferUndo(kernel, store);
  ASSERT_EQ(away.kind, UndoOfferKind::kAskGiveUp);

  ASSERT_TRUE(GiveUpRun(kernel, store, away).Ok());

  // Only the path is compared here: both runs sorted the same folder, and it is still away.
  EXPECT_EQ(OfferUndo(kernel, store).candidate.path, older);
  ASSERT_EQ(::rename((fixture.outer / "moved").c_str(), fixture.In().c_str()), 0);
  const UndoOffer back = OfferUndo(kernel, store);
  EXPECT_EQ(back.kind, UndoOfferKind::kAskUndo);
  EXPECT_EQ(back.candidate.path, older);
  // The newer run had put a1 into A. Finding it there shows that giving up moved no file back.
  EXPECT_TRUE(fixture.outer.Exists("in/A/a1"));
}

// The sort stands for the moment of the question, and each change happens between it and the
// claim. A folder held by another undo is reported here as the problem kInUse with no folder
// error, whereas the offer reports the same state as EBUSY in folderError.
TEST(ClaimedUndoTest, WhatChangedSinceTheQuestionRefusesTheUndoBeforeTheListIsTouched) {
  struct Case {
    const char* label;
    std::function<void(const UndoFixture&, const std::string&, Others&)> change;
    bool claimed;
    JournalProblem problem;
    int folderError;
    // True where the obstacle may pass, such as a missing folder or another undo's claim; false
    // for a damaged header, and for a claim that succeeds.
    bool forNow;
  };
  const Case cases[] = {
      {"NothingChanged", [](const UndoFixture&, const std::string&, Others&) {}, true, JournalProblem::kNone,
       0, false},
      {"FolderGone", [](const UndoFixture& f, const std::string&, Others&) { MoveFolderAway(f); }, false,
       JournalProblem::kNone, ENOENT, true},
      {"AnotherFolderInItsPlace",
       [](const UndoFixture& f, const std::string&, Others&) { PutOtherFolderInItsPlace(f); }, false,
       JournalProblem::kNone, ESTALE, true},
      {"JournalHeldByAnotherUndo",
       [](const UndoFixture& f, const std::string& path, Others& others) { HoldJournal(f, path, others); },
       false, JournalProblem::kInUse, 0, true},
      {"FolderHeldByAnotherUndo",
       [](const UndoFixture& f, const std::string&, Others& others) { HoldFolder(f, others); }, false,
       JournalProblem::kInUse, 0, true},
      {"HeaderDamaged", [](const UndoFixture&, const std::string& path, Others&) { FlipHeaderByte(path); },
       false, JournalProblem::kDamaged, 0, false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.label);
    UndoFixture fixture;
    const std::string path = SortTwo(fixture);
    Others others;
    test.change(fixture, path, others);
    const std::string before = FileBytes(path);
    const FileServices kernel;
    int readsAfter = 0;

    ClaimedUndo undo;
    // The callback stands in for emptying the list. Counting its calls shows that it runs once for
    // a claim that succeeds and not at all for a refused one.
    EXPECT_EQ(undo.Claim(kernel, JournalStore(kernel, fixture.RunsFolder()), path, [&] { ++readsAfter; }),
              test.claimed);

    EXPECT_EQ(undo.Problem(), test.problem);
    EXPECT_EQ(undo.FolderError().Errno(), test.folderError);
    EXPECT_EQ(undo.RefusedForNow(), test.forNow);
    // The list is emptied only for an undo that goes ahead.
    EXPECT_EQ(readsAfter, test.claimed ? 1 : 0);
    // Holds for the successful claim too: claiming alone writes no mark into the journal.
    EXPECT_EQ(FileBytes(path), before);
    if (test.claimed) {
      EXPECT_EQ(undo.Journal().Remaining().size(), 2u);
      EXPECT_TRUE(undo.Claims().Folder().IsOpen());
    }
    // The refusal names the run's folder.
    if (test.folderError != 0) {
      // The run was given the folder with a trailing slash, yet the header holds it without one.
      // It can be read even though the claim was refused.
      EXPECT_EQ(undo.Journal().header.folder, fixture.In());
    }
  }
}

// While the user's undo holds its claims, no other undo is offered the run;
// once it lets go, the run is offered again.
TEST(ClaimedUndoTest, AClaimedUndoHoldsItsRunFromAnyOtherUntilItEnds) {
  UndoFixture fixture;
  const std::string path = SortTwo(fixture);
  const FileServices kernel;
  const JournalStore store(kernel, fixture.RunsFolder());
  {
    ClaimedUndo undo;
    ASSERT_TRUE(undo.Claim(kernel, store, path));
    const UndoOffer meanwhile = OfferUndo(kernel, store);
    EXPECT_EQ(meanwhile.kind, UndoOfferKind::kRefused);
    EXPECT_EQ(meanwhile.candidate.problem, JournalProblem::kInUse);
    ClaimedUndo second;
    // Both claims are made in one process and must still exclude each other, so a lock owned by
    // the process as a whole, like a classic fcntl record lock, would not do.
    EXPECT_FALSE(second.Claim(kernel, store, path));
    EXPECT_TRUE(second.RefusedForNow());
  }
  EXPECT_EQ(OfferUndo(kernel, store).kind, UndoOfferKind::kAskUndo);
}

}  // namespace
}  // namespace zentabi
