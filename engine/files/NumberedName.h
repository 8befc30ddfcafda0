// The name a file takes beside another of its name ("report (2).txt"), as
// file managers number a copy. Pure, any thread.
#pragma once

#include <string>
#include <string_view>

namespace zentabi {

// The numbers a run tries before it gives a row up as taken.
inline constexpr int kFirstNumberedName = 2;
inline constexpr int kLastNumberedName = 9999;

// name with " (number)" before its extension: the stem and the extension
// split at the last ".", though a leading "." starts no extension (".bashrc
// (2)", "a.tar (2).gz"). In the name's own bytes: the two code pages put no
// "." inside a character. Empty when the result would not fit a name's 255
// bytes.
std::string NumberedName(std::string_view name, int number);

}  // namespace zentabi
