// One plan row as the run read it. Worker thread.
#pragma once

#include <cstdint>
#include <string>

namespace zentabi {

struct RunRow {
  int32_t number = 0;
  int32_t planned = 0;  // its place among the rows that go: the journal's plan numbers it so
  std::string name;
  std::string indexFolder;
};

}  // namespace zentabi
