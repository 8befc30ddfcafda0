// The names a replacing copy gives its temporary file: ".zentabi-" followed
// by exactly twelve characters from A-Z, a-z and 0-9. A copy that is killed
// before its rename leaves such a file in the index folder; the scan passes
// over these names, so a later run never takes one for a user's file, and
// nothing is ever deleted on a guess. Pure functions, any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zentabi {

inline constexpr std::string_view kTemporaryCopyPrefix = ".zentabi-";
inline constexpr size_t kTemporaryCopyRandomChars = 12;

// A fresh name of the pattern, from a per-thread random generator.
std::string RandomTemporaryCopyName();

// Whether name is exactly of the pattern.
bool IsTemporaryCopyName(std::string_view name);

}  // namespace zentabi
