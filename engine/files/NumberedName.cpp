/*
 * Joins stem, number and extension in one new string; a name that cannot fit gives an empty one.
 */
#include "files/NumberedName.h"

#include <string>

namespace zentabi {

namespace {

constexpr size_t kNameMax = 255;

}  // namespace

std::string NumberedName(std::string_view name, int number) {
  size_t dot = name.rfind('.');
  // Splitting at the end keeps substr(dot) in range and empty.
  if (dot == 0 || dot == std::string_view::npos) dot = name.size();
  std::string numbered(name.substr(0, dot));
  numbered += " (";
  numbered += std::to_string(number);
  numbered += ')';
  numbered += name.substr(dot);
  if (numbered.size() > kNameMax) return {};
  return numbered;
}

}  // namespace zentabi
