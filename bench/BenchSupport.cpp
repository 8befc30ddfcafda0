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
const char* const kFirsts[] = {"a", "B", "c", "D", "e", "f", "G", "h", "i", "J", "k", "l", "M", "n", "o",
                               "P", "q", "r", "S", "t", "u", "v", "W", "x", "y", "z", "0", "1", "2", "7",
                               "_", "(", "-", "あ", "カ", "写", "漢", "ｱ", "ｶﾞ", "ａ", "Ω", "é"};

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }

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

ScratchFolder::~ScratchFolder() { ::nftw(m_path.c_str(), RemoveEntry, 64, FTW_DEPTH | FTW_PHYS); }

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
    if (size && ::write(fd, bytes.data(), size) != static_cast<ssize_t>(size)) throw std::runtime_error("write");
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
  std::vector<double> oursTimes, floorTimes;
  for (int i = 0; i < repeats; ++i) {
    // Alternating the order keeps warm caches from favouring either side.
    for (int side = 0; side < 2; ++side) {
      bool oursNow = (side == 0) == (i % 2 == 0);
      setup();
      (oursNow ? oursTimes : floorTimes).push_back(Seconds(oursNow ? ours : floor));
      teardown();
    }
  }
  return Pair{Median(oursTimes), Median(floorTimes)};
}

void Table::Add(const std::string& figure, double ours, double floor, const std::string& unit, double target) {
  m_rows.push_back({figure, ours, floor, unit, target});
}

void Table::Print() const {
  std::printf("\n| %-52s | %12s | %12s | %6s | %7s |\n", "figure", "ours", "floor", "ratio", "target");
  std::printf("|%s|%s|%s|%s|%s|\n", std::string(54, '-').c_str(), std::string(14, '-').c_str(),
              std::string(14, '-').c_str(), std::string(8, '-').c_str(), std::string(9, '-').c_str());
  for (const Row& row : m_rows) {
    std::string ours = std::to_string(row.ours).substr(0, 8) + " " + row.unit;
    std::string floor = row.floor > 0 ? std::to_string(row.floor).substr(0, 8) + " " + row.unit : "-";
    std::string ratio = row.floor > 0 ? std::to_string(row.ours / row.floor).substr(0, 5) : "-";
    std::string target = row.target > 0 ? "<= " + std::to_string(row.target).substr(0, 4) : "-";
    std::printf("| %-52s | %12s | %12s | %6s | %7s |\n", row.figure.c_str(), ours.c_str(), floor.c_str(),
                ratio.c_str(), target.c_str());
  }
  std::fflush(stdout);
}

}  // namespace zentabi::bench
