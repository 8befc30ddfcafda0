// Where the state folder and the home trash go when the environment names a
// home or an XDG folder that is not the running user's (root with a user's
// HOME): below the user's own home, as the password database gives it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <ostream>

#include "OtherUser.h"
#include "SkipUnlessCi.h"
#include "TempDir.h"
#include "files/StateFolder.h"
#include "keep/ReplacedFileKeeper.h"
#include "run/OwnHomeNotice.h"

namespace zentabi {
namespace {

using testing::TempDir;

struct PlaceCase {
  const char* label;
  const char* xdg;    // relative to the test's folder; nullptr for unset
  const char* home;   // the same
  const char* own;    // the password database's home, the same
  const char* state;  // the state folder expected, relative; "" for none
  const char* trash;  // the home trash expected, relative; "" for none
  bool instead;

  friend void PrintTo(const PlaceCase& c, std::ostream* out) { *out << c.label; }
};

// "theirs" belongs to the other user, "mine" and "own" to the running one;
// "theirs/made" a folder of theirs below one of the running user's.
const PlaceCase kCases[] = {
    {"ownHome", nullptr, "mine", "own", "mine/.local/state/zentabi", "mine/.local/share/Trash", false},
    {"anotherUsersHome", nullptr, "theirs", "own", "own/.local/state/zentabi", "own/.local/share/Trash",
     true},
    {"noHome", nullptr, nullptr, "own", "own/.local/state/zentabi", "own/.local/share/Trash", false},
    {"xdgBelowAnotherUsersHome", "theirs/xdg", "mine", "own", "own/.local/state/zentabi",
     "own/.local/share/Trash", true},
    {"xdgAnotherUserMadeInMine", "mine/made", "mine", "own", "own/.local/state/zentabi",
     "own/.local/share/Trash", true},
    {"ownXdgInAnotherUsersHome", "mine/xdg", "theirs", "own", "mine/xdg/zentabi", "mine/xdg/Trash", false},
    {"ownHomeIsAnotherUsersToo", nullptr, "theirs", "theirs", "", "", true},
    // A file of the user's on the way: no other user's folder, so the place
    // stays and fails where it is made, saying why.
    {"aFileOnTheWay", "mine/file/xdg", "mine", "own", "mine/file/xdg/zentabi", "mine/file/xdg/Trash", false},
};

class OwnPlaceTest : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(OwnPlaceTest, GoesBelowTheUsersOwnHomeWhereTheEnvironmentsIsAnothers) {
  const std::optional<testing::OtherUser> other = testing::EnsureOtherUser();
  if (!other) SKIP_UNLESS_CI("needs root and the user zentabi-other");
  TempDir dir;
  dir.MakeFolder("mine");
  dir.MakeFolder("own");
  dir.MakeFolder("theirs");
  dir.MakeFolder("mine/made");
  dir.WriteFile("mine/file", "");
  for (const char* theirs : {"theirs", "mine/made"}) {
    ASSERT_EQ(::chown((dir / theirs).c_str(), other->uid, other->gid), 0);
  }
  const PlaceCase& c = GetParam();
  const auto at = [&](const char* relative) {
    return relative ? std::optional(dir / relative) : std::nullopt;
  };
  const auto value = [](const std::optional<std::string>& path) { return path ? path->c_str() : nullptr; };
  const std::optional<std::string> xdg = at(c.xdg);
  const std::optional<std::string> home = at(c.home);
  const std::string own = dir / c.own;
  const auto expected = [&](const char* relative) { return *relative ? dir / relative : std::string(); };

  const zentabi::OwnPlace state = StatePlaceFor(PosixFileSystem(), ::geteuid(), value(xdg), value(home), own);
  const zentabi::OwnPlace trash = HomeTrashFor(PosixFileSystem(), ::geteuid(), value(xdg), value(home), own);
  EXPECT_EQ(state.path, expected(c.state));
  EXPECT_EQ(trash.path, expected(c.trash));
  EXPECT_EQ(state.instead, c.instead);
  EXPECT_EQ(trash.instead, c.instead);
  // Said once, with where each went.
  const std::string notice = OwnHomeNotice(state, trash);
  EXPECT_EQ(notice.empty(), !c.instead || !*c.state) << notice;
  if (!notice.empty()) {
    EXPECT_NE(notice.find("記録とログ：" + state.path), std::string::npos) << notice;
    EXPECT_NE(notice.find("ごみ箱：" + trash.path), std::string::npos) << notice;
  }
}

INSTANTIATE_TEST_SUITE_P(Homes, OwnPlaceTest, ::testing::ValuesIn(kCases),
                         [](const auto& param) { return std::string(param.param.label); });

}  // namespace
}  // namespace zentabi
