#include "BenchSupport.h"

#include <fcntl.h>
#include <ftw.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace zentabi::bench {

namespace {

// First characters spread over ASCII letters and digits, symbols, kana,
// kanji, half-width katakana and full-width letters, as a real folder might.
const char* const kFirsts[] = {"a", "B", "c", "D", "e", "f",  "G",  "h",  "i",  "J", "k",  "l",  "M", "n",
                               "o", "P", "q", "r", "S", "t",  "u",  "v",  "W",  "x", "y",  "z",  "0", "1",
                               "2", "7", "_", "(", "-", "あ", "カ", "写", "漢", "ｱ", "ｶﾞ", "ａ", "Ω", "é"};

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
  return ::remove(path);
}

}  // namespace

std::string BenchRoot() {
  const char* root = std::getenv("ZENTABI_BENCH_DIR");
  return root && *root ? root : "/var/tmp";
}

ScratchFolder::ScratchFolder(const std::string& label) {
  std::string pattern = BenchRoot() + "/zentabi-bench-" + label + "-XXXXXX";
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp " + pattern);
  m_path = pattern;
}

ScratchFolder::~ScratchFolder() {
  ::nftw(m_path.c_str(), RemoveEntry, 64, FTW_DEPTH | FTW_PHYS);
}

std::string ScratchFolder::NameOf(int index) {
  constexpr int kFirstCount = sizeof kFirsts / sizeof kFirsts[0];
  return std::string(kFirsts[index % kFirstCount]) + std::to_string(index) + ".dat";
}

void ScratchFolder::Fill(int count, size_t size) const {
  int folder = ::open(m_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  std::string bytes(size, 'z');
  for (int i = 0; i < count; ++i) {
    int fd = ::openat(folder, NameOf(i).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("create " + NameOf(i));
    if (size && ::write(fd, bytes.data(), size) != static_cast<ssize_t>(size))
      throw std::runtime_error("write");
    ::close(fd);
  }
  ::close(folder);
}

double Seconds(const std::function<void()>& work) {
  auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

Pair MeasurePair(int repeats, const std::function<void()>& setup, const std::function<void()>& ours,
                 const std::function<void()>& floor, const std::function<void()>& teardown) {
  std::vector<double> oursTimes, floorTimes, ratios;
  for (int i = 0; i < repeats; ++i) {
    // Alternating the order keeps warm caches from favouring either side.
    for (int side = 0; side < 2; ++side) {
      bool oursNow = (side == 0) == (i % 2 == 0);
      setup();
      (oursNow ? oursTimes : floorTimes).push_back(Seconds(oursNow ? ours : floor));
      teardown();
    }
  }
  if (std::getenv("ZENTABI_BENCH_VERBOSE") != nullptr) {
    std::string line = "samples, ours then floor, ms:";
    for (const auto* times : {&oursTimes, &floorTimes}) {
      for (double seconds : *times) line += " " + std::to_string(static_cast<int>(seconds * 1e3 + 0.5));
      line += " |";
    }
    Progress(line);
  }
  for (size_t i = 0; i < oursTimes.size(); ++i) ratios.push_back(oursTimes[i] / floorTimes[i]);
  return Pair{Median(oursTimes), Median(floorTimes), Median(ratios)};
}

void Table::Add(const std::string& figure, const Pair& pair, double scale, const std::string& unit,
                double target) {
  m_rows.push_back(
      {figure, pair.ours * scale, pair.floor * scale, pair.ratio, unit, true, Limit::kAtMost, target});
}

void Table::AddValue(const std::string& figure, double value, const std::string& unit, Limit limit,
                     double target) {
  m_rows.push_back({figure, value, 0, 0, unit, false, limit, target});
}

bool Table::Met(const Row& row) {
  if (row.target <= 0) return true;  // shown for information
  if (row.ratioTarget) return row.ratio > 0 && row.ratio <= row.target;
  return row.limit == Limit::kAtMost ? row.ours <= row.target : row.ours >= row.target;
}

bool Table::AllMet() const {
  return std::all_of(m_rows.begin(), m_rows.end(), [](const Row& row) { return Met(row); });
}

namespace {

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, value >= 100 ? "%.0f" : value >= 10 ? "%.1f" : "%.2f", value);
  return text;
}

}  // namespace

void Table::Print() const {
  std::printf("\n| %-56s | %11s | %11s | %5s | %9s | %3s |\n", "figure", "ours", "floor", "ratio", "target",
              "met");
  std::printf("|%s|%s|%s|%s|%s|%s|\n", std::string(58, '-').c_str(), std::string(13, '-').c_str(),
              std::string(13, '-').c_str(), std::string(7, '-').c_str(), std::string(11, '-').c_str(),
              std::string(5, '-').c_str());
  for (const Row& row : m_rows) {
    std::string ours = Number(row.ours) + " " + row.unit;
    std::string floor = row.floor > 0 ? Number(row.floor) + " " + row.unit : "-";
    char ratio[16] = "-";
    if (row.ratioTarget) std::snprintf(ratio, sizeof ratio, "%.2f", row.ratio);
    std::string target = row.target <= 0 ? "-"
                         : row.ratioTarget
                             ? "<= " + Number(row.target) + "x"
                             : (row.limit == Limit::kAtMost ? "<= " : ">= ") + Number(row.target);
    std::printf("| %-56s | %11s | %11s | %5s | %9s | %3s |\n", row.figure.c_str(), ours.c_str(),
                floor.c_str(), ratio, target.c_str(),
                row.target <= 0 ? "-"
                : Met(row)      ? "yes"
                                : "NO");
  }
  std::fflush(stdout);
}

void Progress(const std::string& text) {
  static const auto start = std::chrono::steady_clock::now();
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::fprintf(stderr, "bench [%5.0f s]: %s\n", elapsed, text.c_str());
  std::fflush(stderr);
}

}  // namespace zentabi::bench
