/*
 * Keeps each touched row's choice by row number, and typed folders a second time by file name. The
 * copy by name carries the clash choice whichever of the two is set first.
 */
#include "RowChoices.h"

zentabi::RowChoice RowChoices::Of(int32_t row) const {
  const auto found = m_byRow.find(row);
  return found == m_byRow.end() ? zentabi::RowChoice{} : found->second;
}

void RowChoices::SetFolder(int32_t row, const std::string& name, const std::string& folder) {
  zentabi::RowChoice& choice = m_byRow[row];
  choice.folderChosen = true;
  m_folders[name] = Kept{name, folder, choice.clash};
}

void RowChoices::SetClash(int32_t row, const std::string& name, zentabi::ClashChoice clash) {
  zentabi::RowChoice& choice = m_byRow[row];
  choice.clash = clash;
  // Needs the name SetFolder was given; a row without a typed folder leaves nothing under its
  // name.
  if (choice.folderChosen) m_folders[name].clash = clash;
}

std::vector<RowChoices::Kept> RowChoices::KeptFolders() const {
  std::vector<Kept> kept;
  kept.reserve(m_folders.size());
  for (const auto& [name, folder] : m_folders) kept.push_back(folder);
  return kept;
}

void RowChoices::ForgetAll() {
  m_byRow.clear();
  m_folders.clear();
}
