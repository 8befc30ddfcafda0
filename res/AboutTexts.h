// The about window's texts that name the program's makers and home page.
// The banner button hands the address to the shell.
#pragma once

namespace res {

inline constexpr const char kMakerLine[] = "(C) Zentabi 開発チーム";
inline constexpr const char kHomePageUrl[] = "https://zentabi.example.org/";

}  // namespace res
