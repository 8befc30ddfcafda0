#include "Resource.h"
#include "ResourceParts.h"

namespace res {

namespace {

// No application title (57344): the kit names the program after its file.
constexpr kit::StringResource kStrings[] = {
    {IDS_ABOUT_MENU, "ﾊﾞｰｼﾞｮﾝ情報(Zentabi) (&A)..."},
};

}  // namespace

std::span<const kit::StringResource> StringTable() {
  return kStrings;
}

}  // namespace res
