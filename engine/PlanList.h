// The plan's only store: the rows of the main window's file list, reached by
// the scan (UI thread) and the run (worker thread) through this interface.
// The main window implements it over its list control; tests in memory.
#pragma once

#include <cstdint>
#include <string>

namespace zentabi {

constexpr int kColumnName = 0;
constexpr int kColumnIndexFolder = 1;
constexpr int kColumnResult = 2;

class PlanList {
 public:
  virtual ~PlanList() = default;

  // Scan side.
  virtual void RemoveAllRows() = 0;
  // Appends a row with its file name; returns its row number.
  virtual int32_t AppendRow(const std::string& fileName) = 0;
  virtual void SetIndexFolder(int32_t row, const std::string& indexFolder) = 0;
  virtual void EnableStart() = 0;

  // Run side: synchronous, each returns after it has taken effect.
  virtual std::string ReadCell(int32_t row, int column) = 0;
  virtual void SetResult(int32_t row, const std::string& text) = 0;
};

}  // namespace zentabi
