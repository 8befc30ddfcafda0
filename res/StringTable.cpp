#include "Resource.h"
#include "ResourceTable.h"

namespace res {

namespace {

struct StringEntry {
  int id;
  const char* text;
};

// No application title (57344): the kit names the program after its file.
constexpr StringEntry kStrings[] = {
    {IDS_ABOUT_MENU, "ﾊﾞｰｼﾞｮﾝ情報(Zentabi) (&A)..."},
};

}  // namespace

const char* FindString(int id) {
  for (const StringEntry& entry : kStrings) {
    if (entry.id == id) return entry.text;
  }
  return nullptr;
}

}  // namespace res
