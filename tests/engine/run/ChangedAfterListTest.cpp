// A file changed after the list was made, before the run moves it: it stays
// where it is and its row says why, so that undo, which takes back only the
// file the plan holds, never finds it moved and refuses it. The others move
// and come back as ever.
#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>

#include "MemoryViews.h"
#include "plan/FailureWords.h"
#include "undo/UndoFixture.h"

namespace zentabi {
namespace {

using testing::MemoryPlanList;
using testing::MemoryProgressView;
using testing::UndoFixture;

constexpr Options kMove{kMoveDirectly, false, false};

struct Change {
  const char* what;
  std::function<void(const UndoFixture& fixture)> apply;
  const char* bytes;  // what the file then holds
};

const Change kChanges[] = {
    {"appended",
     [](const UndoFixture& fixture) {
       std::FILE* file = std::fopen((fixture.In() + "/berry").c_str(), "a");
       ASSERT_NE(file, nullptr);
       std::fputs(" pie", file);
       std::fclose(file);
     },
     "berry pie"},
    {"saved by an editor (a new file renamed over it)",
     [](const UndoFixture& fixture) {
       fixture.outer.WriteFile("in/.berry.swp", "berry jam");
       ASSERT_EQ(::rename((fixture.In() + "/.berry.swp").c_str(), (fixture.In() + "/berry").c_str()), 0);
     },
     "berry jam"},
    {"touched",
     [](const UndoFixture& fixture) {
       const struct timespec times[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
       ASSERT_EQ(::utimensat(AT_FDCWD, (fixture.In() + "/berry").c_str(), times, 0), 0);
     },
     "berry"},
};

TEST(ChangedAfterListTest, AFileChangedBeforeItsMoveStaysWithItsReasonAndUndoRefusesNone) {
  for (const bool midRun : {false, true}) {
    for (const Change& change : kChanges) {
      const std::string what = std::string(change.what) + (midRun ? ", mid-run" : ", before Start");
      UndoFixture fixture;
      for (const char* name : {"apple", "berry", "cherry"})
        fixture.outer.WriteFile(std::string("in/") + name, name);
      MemoryPlanList list;
      ASSERT_EQ(fixture.Scan(list), 3);
      if (midRun) {
        // The run has written its plan and comes to the changed row.
        list.onRead = [&](int32_t row, int column) {
          if (column == kColumnName && list.rows.at(row)[0] == "berry") change.apply(fixture);
        };
      } else {
        change.apply(fixture);
      }

      const SortRunOutcome outcome = fixture.Sort(kMove, list);
      list.onRead = nullptr;
      EXPECT_EQ(outcome.moved, 2) << what;
      EXPECT_EQ(outcome.failures, 1) << what;
      EXPECT_EQ(fixture.outer.ReadFile("in/berry"), change.bytes) << what;
      for (const auto& [row, failure] : list.failures) {
        EXPECT_EQ(list.rows[row][0], "berry") << what;
        EXPECT_EQ(failure.step, FailedStep::kChanged) << what;
        EXPECT_EQ(FailureWords(failure).find("一覧を作った後にファイルが変更された"), 0u) << what;
      }

      MemoryPlanList undoList;
      MemoryProgressView undoView;
      const UndoOutcome undone = fixture.Undo(undoList, undoView);
      EXPECT_EQ(undone.back, 2) << what;
      EXPECT_EQ(undone.failures, 0) << what;
      EXPECT_EQ(fixture.outer.List("in"), (std::vector<std::string>{"apple", "berry", "cherry"})) << what;
      EXPECT_EQ(fixture.outer.ReadFile("in/berry"), change.bytes) << what;
    }
  }
}

}  // namespace
}  // namespace zentabi
