// What the user chose in the main window's list before Start: index folders
// typed for rows, and what a clash does. Sparse: only the rows the user
// touched are kept. By row for the run (PlanList::ReadChoice); the typed
// folders also by file name, so that the same folder listed again in another
// index style gets them back, with the clash choices made beside them.
// Written on the UI thread while no run reads it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "plan/RowChoice.h"

class RowChoices {
 public:
  zentabi::RowChoice Of(int32_t row) const;
  zentabi::ClashChoice ClashOf(int32_t row) const { return Of(row).clash; }

  // name: the row's file.
  void SetFolder(int32_t row, const std::string& name, const std::string& folder);
  void SetClash(int32_t row, const std::string& name, zentabi::ClashChoice clash);

  struct Kept {
    std::string name;
    std::string folder;
    zentabi::ClashChoice clash = zentabi::ClashChoice::kMethodDefault;
  };
  // The typed folders, by file name.
  std::vector<Kept> KeptFolders() const;

  // The rows are gone: the typed folders stay for a listing of the same folder.
  void ForgetRows() { m_byRow.clear(); }
  // Another folder, or the same one listed anew from its text.
  void ForgetAll();

 private:
  std::unordered_map<int32_t, zentabi::RowChoice> m_byRow;
  std::map<std::string, Kept> m_folders;
};
