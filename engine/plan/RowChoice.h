// What the user chose in the list for one row before Start: whether it goes
// at all, whether its index folder is the user's own, and what it does when
// its name is taken there. A row left at every default runs, logs and is
// journaled exactly as a row of a list that takes no choices.
#pragma once

#include <cstdint>

namespace zentabi {

// What a row does when its name is taken in its index folder.
enum class ClashChoice : uint8_t {
  kMethodDefault = 0,  // the move method's own: a direct move leaves the file, copy then delete replaces
  kLeave = 1,          // the file stays where it is
  kKeepBoth = 2,       // the file goes in as "name (2).ext", the next free number, replacing nothing
  kReplace = 3,        // the file goes in; the one it replaces goes to the trash
};

struct RowChoice {
  bool leftOut = false;       // not moved, no index folder made for it, not in the plan
  bool folderChosen = false;  // the user typed the index folder: a change of index style keeps it
  ClashChoice clash = ClashChoice::kMethodDefault;
};

// The choice a clash of this row meets, kMethodDefault made the method's own.
constexpr ClashChoice ResolvedClash(ClashChoice choice, bool copyThenDelete) {
  if (choice != ClashChoice::kMethodDefault) return choice;
  return copyThenDelete ? ClashChoice::kReplace : ClashChoice::kLeave;
}

// The words of each choice, as the list's clash column and the start
// question show them (UTF-8). kMethodDefault has none of its own.
constexpr const char* ClashChoiceWords(ClashChoice choice) {
  switch (choice) {
    case ClashChoice::kLeave:
      return "移動しない";
    case ClashChoice::kKeepBoth:
      return "両方残す";
    case ClashChoice::kReplace:
      return "置き換える";
    case ClashChoice::kMethodDefault:
      break;
  }
  return "";
}

}  // namespace zentabi
