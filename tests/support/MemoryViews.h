// In-memory stand-ins for the main window's list and the progress window, so
// the scan and the run can be tested without any window.
#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "plan/PlanList.h"
#include "run/ProgressView.h"

namespace zentabi::testing {

class MemoryPlanList : public PlanList {
 public:
  void RemoveAllRows() override {
    rows.clear();
    failures.clear();
    keptAside.clear();
    flags.clear();
    identities.clear();
  }
  int32_t AppendRow(const std::string& fileName) override {
    rows.push_back({fileName, "", ""});
    return static_cast<int32_t>(rows.size() - 1);
  }
  void SetIndexFolder(int32_t row, const std::string& indexFolder) override { rows.at(row)[1] = indexFolder; }
  void EnableStart() override { startEnabled = true; }
  void SetPlanFlags(int32_t row, PlanFlags planFlags) override { flags[row] = planFlags; }
  void SetIdentity(int32_t row, const FileIdentity& identity) override { identities[row] = identity; }
  bool ReadIdentity(int32_t row, FileIdentity& out) override {
    const auto found = identities.find(row);
    if (found == identities.end()) return false;
    out = found->second;
    return true;
  }
  std::string ReadCell(int32_t row, int column) override {
    if (onRead) onRead(row, column);
    return rows.at(row).at(column);
  }
  void SetResult(int32_t row, const std::string& text) override { rows.at(row)[2] = text; }
  // Not a read onRead sees: the run has not reached the row.
  bool ReadPlannedRow(int32_t row, std::string& name, std::string& indexFolder,
                      FileIdentity& identity) override {
    name = rows.at(row)[0];
    indexFolder = rows.at(row)[1];
    return ReadIdentity(row, identity);
  }
  void SetFailure(int32_t row, const std::string& text, RowFailure failure) override {
    SetResult(row, text);
    failures[row] = failure;
  }
  void SetKeptAside(int32_t row, const std::string& text, const std::string& where) override {
    SetResult(row, text);
    keptAside[row] = where;
  }
  RowChoice ReadChoice(int32_t row) override {
    const auto found = choices.find(row);
    RowChoice choice = found == choices.end() ? RowChoice{} : found->second;
    if (leftOut.contains(row)) choice.leftOut = true;
    return choice;
  }

  // Appends a row as the scan would, for runs built by hand.
  void Add(const std::string& name, const std::string& indexFolder) {
    rows.push_back({name, indexFolder, ""});
  }
  std::vector<std::string> Column(int column) const {
    std::vector<std::string> cells;
    for (const auto& row : rows) cells.push_back(row[column]);
    return cells;
  }
  int32_t Count() const { return static_cast<int32_t>(rows.size()); }

  std::vector<std::array<std::string, 3>> rows;
  // Why each failed row failed, by row number; no entry for the others.
  std::map<int32_t, RowFailure> failures;
  // Where a replaced file no trash took went, by row number.
  std::map<int32_t, std::string> keptAside;
  // The scan's PlanFlag bits by row number; no entry for unflagged rows.
  std::map<int32_t, PlanFlags> flags;
  // What the user chose for each row, by row number; no entry: every default.
  std::map<int32_t, RowChoice> choices;
  // The scan's identities by row number; rows built by hand have none.
  std::map<int32_t, FileIdentity> identities;
  // The rows the user left out of the run.
  std::set<int32_t> leftOut;
  bool startEnabled = false;
  // Sees each cell read by the run before it is read; may throw.
  std::function<void(int32_t row, int column)> onRead;
};

class MemoryProgressView : public ProgressView {
 public:
  void SetCurrentFile(const std::string& name) override {
    label = name;
    if (onLabel) onLabel(name);
  }
  void SetBarPosition(int32_t position) override { positions.push_back(position); }
  void ShowMessage(const std::string& text) override { Shown(text, {}); }
  void ShowNotice(const std::string& text, const std::string& detail) override { Shown(text, detail); }
  void OpenWithShell(const std::string& path) override { opened.push_back(path); }

  std::string label;
  std::vector<int32_t> positions;
  // Each message's text, and beside it its detail line (empty for none).
  std::vector<std::string> messages;
  std::vector<std::string> details;
  std::vector<std::string> opened;
  std::function<void(const std::string&)> onMessage;
  std::function<void(const std::string&)> onLabel;

 private:
  void Shown(const std::string& text, const std::string& detail) {
    messages.push_back(text);
    details.push_back(detail);
    if (onMessage) onMessage(text);
  }
};

}  // namespace zentabi::testing
