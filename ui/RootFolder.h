// Whether a folder text stands for the root of the file system, however it is
// spelt ("/", "//", "/tmp/../"): the root holds the system itself and is never
// sorted.
#pragma once

#include <string>

#include "files/FileServices.h"

bool IsRootFolder(const zentabi::FileServices& services, const std::string& folder);
