#include "EngineFigures.h"

#include <unistd.h>
#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "CodePage.h"
#include "FileServices.h"
#include "Floors.h"
#include "FolderScan.h"
#include "RunLog.h"
#include "SortRun.h"

namespace zentabi::bench {

namespace {

// The plan list as the window's row store holds it: raw cells in a vector.
class VectorPlanList : public PlanList {
 public:
  void RemoveAllRows() override { m_rows.clear(); }
  int32_t AppendRow(const std::string& fileName) override {
    m_rows.push_back({fileName, {}, {}});
    return static_cast<int32_t>(m_rows.size() - 1);
  }
  void SetIndexFolder(int32_t row, const std::string& indexFolder) override { m_rows[row][1] = indexFolder; }
  void EnableStart() override {}
  std::string ReadCell(int32_t row, int column) override { return m_rows[row][column]; }
  void SetResult(int32_t row, const std::string& text) override { m_rows[row][2] = text; }
  int32_t Count() const { return static_cast<int32_t>(m_rows.size()); }
  Moves AsMoves() const {
    Moves moves;
    for (const auto& row : m_rows) moves.emplace_back(row[0], row[1]);
    return moves;
  }

 private:
  std::vector<std::array<std::string, 3>> m_rows;
};

class QuietProgressView : public ProgressView {
 public:
  void SetCurrentFile(const std::string& name) override { m_label = name; }
  void SetBarPosition(int32_t position) override { m_position = position; }
  void ShowMessage(const std::string&) override {}
  void OpenWithShell(const std::string&) override {}

 private:
  std::string m_label;
  int32_t m_position = 0;
};

int Repeats(int size) {
  return size >= 100000 ? 5 : size >= 10000 ? 7 : 9;
}

std::string Label(const char* what, int size) {
  return std::string(what) + " " + std::to_string(size) + " files";
}

}  // namespace

void AddScanFigures(Table& table, const std::vector<int>& sizes) {
  FileServices services;
  const CodePage& codePage = ActiveCodePage();
  for (int size : sizes) {
    ScratchFolder folder("scan");
    folder.Fill(size);
    VectorPlanList list;
    Pair pair = MeasurePair(
        Repeats(size) * 2 + 1, [] {}, [&] { ScanFolder(folder.FolderText(), list, services, codePage); },
        [&] { ScanFloor(folder.Path()); }, [] {});
    table.Add(Label("engine scan,", size), pair, 1e3, "ms", 1.3);
  }
}

namespace {

// Times RunSort on a freshly filled folder against floor(folder, moves, log
// path); filling and scanning stay outside the timed part.
Pair MeasureRun(int repeats, int count, size_t fileSize, const Options& options,
                const std::function<void(const std::string&, const Moves&, const std::string&)>& floor) {
  FileServices services;
  const CodePage& codePage = ActiveCodePage();
  std::unique_ptr<ScratchFolder> folder;
  std::unique_ptr<ScratchFolder> logFolder;
  VectorPlanList list;
  return MeasurePair(
      repeats,
      [&] {
        folder = std::make_unique<ScratchFolder>("run");
        logFolder = std::make_unique<ScratchFolder>("log");
        folder->Fill(count, fileSize);
        ScanFolder(folder->FolderText(), list, services, codePage);
        ::sync();
      },
      [&] {
        QuietProgressView view;
        SortRunInput input{folder->FolderText(), list.Count(), options, LogPathFor(logFolder->Path()),
                           nullptr};
        RunSort(input, list, view, services, codePage);
      },
      [&] { floor(folder->Path(), list.AsMoves(), LogPathFor(logFolder->Path())); },
      [&] {
        folder.reset();
        logFolder.reset();
      });
}

}  // namespace

void AddRunFigures(Table& table, const std::vector<int>& sizes) {
  for (int size : sizes) {
    Pair pair = MeasureRun(Repeats(size), size, 0, Options{kMoveDirectly, 1, 0}, RunFloor);
    table.Add(Label("engine run, move directly, log on,", size), pair, 1e3, "ms", 1.1);
  }
}

void AddCopyFigures(Table& table, int count, size_t fileSize) {
  Pair pair = MeasureRun(
      5, count, fileSize, Options{kCopyThenDelete, 0, 0},
      [](const std::string& folder, const Moves& moves, const std::string&) { CopyFloor(folder, moves); });
  table.Add(Label("engine copy then delete, 4 KiB,", count), pair, 1e3, "ms", 1.2);
}

}  // namespace zentabi::bench
