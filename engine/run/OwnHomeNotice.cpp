/*
 * Looks up the state folder and the home trash from the environment and turns those that were
 * replaced into lines under one heading.
 */
#include "run/OwnHomeNotice.h"

#include <unistd.h>

#include <cstdlib>

#include "files/FileSystem.h"
#include "keep/ReplacedFileKeeper.h"
#include "run/Texts.h"

namespace zentabi {

std::string OwnHomeNotice(const OwnPlace& state, const OwnPlace& trash) {
  std::string places;
  // A place with an empty path gets no line even when instead is set; if neither adds one, the
  // heading is left out too.
  if (state.instead && !state.path.empty()) places += std::string("\n") + texts::kOwnHomeState + state.path;
  if (trash.instead && !trash.path.empty()) places += std::string("\n") + texts::kOwnHomeTrash + trash.path;
  return places.empty() ? places : texts::kOwnHomeInstead + places;
}

std::string OwnHomeNoticeFromEnvironment() {
  const uid_t uid = ::geteuid();
  const std::string passwordHome = PasswordHome(uid);
  return OwnHomeNotice(
      StatePlaceFromEnvironment(),
      HomeTrashFor(PosixFileSystem(), uid, std::getenv("XDG_DATA_HOME"), std::getenv("HOME"), passwordHome));
}

}  // namespace zentabi
