// Whether a folder text stands for the root of the file system, however it is
// spelt ("/", "//", "/tmp/../"): the root holds the system itself and is never
// sorted. Any thread.
#pragma once

#include <string>

#include "files/FileServices.h"

namespace zentabi {

bool IsRootFolder(const FileServices& services, const std::string& folder);

}  // namespace zentabi
