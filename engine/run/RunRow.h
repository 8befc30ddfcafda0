// One plan row as the run read it. Worker thread.
#pragma once

#include <cstdint>
#include <string>

#include "plan/RowChoice.h"

namespace zentabi {

struct RunRow {
  int32_t number = 0;
  std::string name;
  std::string indexFolder;
  // What the row does where its name is taken, made the method's own.
  ClashChoice clash = ClashChoice::kMethodDefault;
  // Where it kept both: the name its file took in the index folder.
  std::string placedAs;
};

}  // namespace zentabi
