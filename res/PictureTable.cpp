#include "Resource.h"
#include "ResourceParts.h"

namespace res {

namespace {

// One entry a line.
// clang-format off
constexpr kit::PictureResource kPictures[] = {
    // The window's icon: the XPM, the window's own picture at 32 px, and the
    // other sizes rendered from zentabi.svg at build time (res/CMakeLists.txt).
    {IDI_MAIN, ":/res/Zentabi.xpm"},
    {IDI_MAIN, ":/res/icons/zentabi-16.png"},
    {IDI_MAIN, ":/res/icons/zentabi-24.png"},
    {IDI_MAIN, ":/res/icons/zentabi-48.png"},
    {IDI_MAIN, ":/res/icons/zentabi-64.png"},
    {IDI_MAIN, ":/res/icons/zentabi-128.png"},
    {IDI_MAIN, ":/res/icons/zentabi-256.png"},
    // The banner: the XPM, then at 2x rendered from Banner.svg at build time.
    {IDB_BANNER, ":/res/Banner.xpm"},
    {IDB_BANNER, ":/res/Banner@2x.png"},
};
// clang-format on

}  // namespace

std::span<const kit::PictureResource> PictureTable() {
  return kPictures;
}

}  // namespace res
