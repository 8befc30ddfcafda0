#include "Resource.h"
#include "ResourceTable.h"

namespace res {

namespace {

struct PictureEntry {
  int id;
  const char* path;
};

constexpr PictureEntry kPictures[] = {
    {IDI_MAIN, ":/res/Zentabi.xpm"},
    {IDB_BANNER, ":/res/Banner.xpm"},
};

}  // namespace

const char* FindPicturePath(int id) {
  for (const PictureEntry& entry : kPictures) {
    if (entry.id == id) return entry.path;
  }
  return nullptr;
}

}  // namespace res
