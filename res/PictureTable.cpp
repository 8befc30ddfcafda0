#include "Resource.h"
#include "ResourceParts.h"

namespace res {

namespace {

constexpr kit::PictureResource kPictures[] = {
    {IDI_MAIN, ":/res/Zentabi.xpm"},
    {IDB_BANNER, ":/res/Banner.xpm"},
};

}  // namespace

std::span<const kit::PictureResource> PictureTable() {
  return kPictures;
}

}  // namespace res
