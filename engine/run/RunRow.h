// One plan row as the run read it. Worker thread.
#pragma once

#include <cstdint>
#include <string>

#include "plan/RowChoice.h"

namespace zentabi {

struct RunRow {
  int32_t number = 0;
  int32_t planned = 0;  // its place among the rows that go: the journal's plan numbers it so
  std::string name;
  std::string indexFolder;
  // What the row does where its name is taken, made the method's own.
  ClashChoice clash = ClashChoice::kMethodDefault;
  // Where it kept both: the name its file took in the index folder.
  std::string placedAs;
};

}  // namespace zentabi
