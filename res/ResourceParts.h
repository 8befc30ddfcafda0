// The parts of the program's resource table, one file each; only
// ProgramResources.cpp puts them together.
#pragma once

#include <span>

#include "ResourceTable.h"

namespace res {

std::span<const kit::DialogTemplate> DialogTemplates();
std::span<const kit::MenuTemplate> MenuTemplates();
std::span<const kit::StringResource> StringTable();
std::span<const kit::PictureResource> PictureTable();

}  // namespace res
