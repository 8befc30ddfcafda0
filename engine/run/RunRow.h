// One plan row as the run read it. Worker thread.
#pragma once

#include <cstdint>
#include <string>

namespace zentabi {

struct RunRow {
  int32_t number = 0;
  std::string name;
  std::string indexFolder;
};

}  // namespace zentabi
