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
  // Under root instead of the bench root (a file system of another kind).
  ScratchFolder(const std::string& label, const std::string& root);
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& Path() const { return m_path; }
  std::string FolderText() const { return m_path + "/"; }
  // count files with varied first characters; size bytes each.
  void Fill(int count, size_t size = 0) const;
  // Names Fill gives, in creation order.
  static std::string NameOf(int index);
  // An empty file for each UTF-8 name, written in the active code page.
  void FillNamed(const std::vector<std::string>& names) const;

 private:
  std::string m_path;
};

// Seconds taken by work.
double Seconds(const std::function<void()>& work);

double Median(std::vector<double> values);

// Runs setup (untimed) then ours and floor (timed) repeats times, alternating
// which goes first, and returns the medians. The ratio is the median of each
// repeat's ours / floor: the two sides of a repeat run back to back, so a
// disk that slows down for a while weighs on both alike.
struct Pair {
  double ours = 0;
  double floor = 0;
  double ratio = 0;
};
Pair MeasurePair(int repeats, const std::function<void()>& setup, const std::function<void()>& ours,
                 const std::function<void()>& floor, const std::function<void()>& teardown);
// The same against several floors at once: each repeat runs ours and every
// floor, the order turned round by one from repeat to repeat; one Pair a floor.
std::vector<Pair> MeasurePairs(int repeats, const std::function<void()>& setup,
                               const std::function<void()>& ours,
                               const std::vector<std::function<void()>>& floors,
                               const std::function<void()>& teardown);

// One table of figures. A figure beside a floor is judged by its ratio; a
// figure without one (memory, latency) by its own value against a limit. A
// target of 0 marks a figure shown for information only.
class Table {
 public:
  enum class Limit { kAtMost, kAtLeast };

  // Times in unit; the pair's ratio is the one judged.
  void Add(const std::string& figure, const Pair& pair, double scale, const std::string& unit, double target);
  void AddValue(const std::string& figure, double value, const std::string& unit, Limit limit, double target);
  // A figure this machine cannot measure, and why; judged as met.
  void AddAbsent(const std::string& figure, const std::string& why);
  // True when every figure meets its target.
  bool AllMet() const;
  void Print() const;

 private:
  struct Row {
    std::string figure;
    double ours, floor, ratio;
    std::string unit;
    bool ratioTarget;
    Limit limit;
    double target;
    std::string absent;  // why the figure could not be measured here
  };
  static bool Met(const Row& row);
  std::vector<Row> m_rows;
};

// A line on stderr, so that a long run shows where it is.
void Progress(const std::string& text);

// lines, each ending in a newline, as path's whole contents.
void WriteLines(const std::string& path, const std::vector<std::string>& lines);

// Where scratch folders go: $ZENTABI_BENCH_DIR, else /var/tmp (a real disk).
std::string BenchRoot();

}  // namespace zentabi::bench
