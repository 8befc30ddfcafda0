// Shared pieces of the benchmarks: folders of many files laid down outside
// the timed part, a stopwatch, medians, and the table every figure lands in.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace zentabi::bench {

// A scratch folder under the bench root, removed with its contents.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& label);
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& Path() const { return m_path; }
  std::string FolderText() const { return m_path + "/"; }
  // count files with varied first characters; size bytes each.
  void Fill(int count, size_t size = 0) const;
  // Names Fill gives, in creation order.
  static std::string NameOf(int index);

 private:
  std::string m_path;
};

// Seconds taken by work.
double Seconds(const std::function<void()>& work);

double Median(std::vector<double> values);

// Runs setup (untimed) then ours and floor (timed) repeats times, alternating
// which goes first, and returns the medians.
struct Pair {
  double ours = 0;
  double floor = 0;
};
Pair MeasurePair(int repeats, const std::function<void()>& setup, const std::function<void()>& ours,
                 const std::function<void()>& floor, const std::function<void()>& teardown);

class Table {
 public:
  void Add(const std::string& figure, double ours, double floor, const std::string& unit, double target);
  void Print() const;

 private:
  struct Row {
    std::string figure;
    double ours, floor;
    std::string unit;
    double target;
  };
  std::vector<Row> m_rows;
};

// Where scratch folders go: $ZENTABI_BENCH_DIR, else /var/tmp (a real disk).
std::string BenchRoot();

}  // namespace zentabi::bench
