/*
 * Makes and fills scratch folders for the benchmarks, times a piece of work beside one or more
 * floors, and gathers the results in a table that judges them against targets. MeasurePairs runs
 * all sides in the same rounds and boils each floor down to a Pair; Table::Add stores that with
 * its target, and Print and AllMet apply the same verdict to the stored rows. Failures while
 * making files are thrown as runtime_error.
 */
#include "BenchSupport.h"

#include <fcntl.h>
#include <ftw.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "naming/CodePage.h"

namespace zentabi::bench {

namespace {

// First characters spread over ASCII letters and digits, symbols, kana,
// kanji, half-width katakana and full-width letters, as a real folder might.
const char* const kFirsts[] = {"a", "B", "c", "D", "e", "f",  "G",  "h",  "i",  "J", "k",  "l",  "M", "n",
                               "o", "P", "q", "r", "S", "t",  "u",  "v",  "W",  "x", "y",  "z",  "0", "1",
                               "2", "7", "_", "(", "-", "あ", "カ", "写", "漢", "ｱ", "ｶﾞ", "ａ", "Ω", "é"};

// Called by nftw for each entry. remove() deletes files and empty directories alike; its nonzero
// result on failure also ends the walk.
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
  return ::remove(path);
}

}  // namespace

// A variable that is set but empty counts as unset.
std::string BenchRoot() {
  const char* root = std::getenv("ZENTABI_BENCH_DIR");
  return root && *root ? root : "/var/tmp";
}

ScratchFolder::ScratchFolder(const std::string& label) : ScratchFolder(label, BenchRoot()) {}

// The root must already exist. mkdtemp replaces the six X in place, so it needs the string's own
// writable buffer, and the pattern then holds the real path.
ScratchFolder::ScratchFolder(const std::string& label, const std::string& root) {
  std::string pattern = root + "/zentabi-bench-" + label + "-XXXXXX";
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp " + pattern);
  m_path = pattern;
}

// FTW_DEPTH visits a directory after its contents, as only an empty one can be removed. FTW_PHYS
// keeps the walk from following links, so a link is deleted and not what it points to. At most 64
// directories are held open.
ScratchFolder::~ScratchFolder() {
  ::nftw(m_path.c_str(), RemoveEntry, 64, FTW_DEPTH | FTW_PHYS);
}

// The index must not be negative. With 42 firsts, 0 gives "a0.dat", 33 gives "あ33.dat" and 42
// starts over with "a42.dat". The full index follows the first, so no two indexes share a name.
std::string ScratchFolder::NameOf(int index) {
  constexpr int kFirstCount = sizeof kFirsts / sizeof kFirsts[0];
  return std::string(kFirsts[index % kFirstCount]) + std::to_string(index) + ".dat";
}

// Filling again rewrites the same names from the start. If the folder cannot be opened, the first
// openat fails on the bad descriptor and throws.
void ScratchFolder::Fill(int count, size_t size) const {
  int folder = ::open(m_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  std::string bytes(size, 'z');
  for (int i = 0; i < count; ++i) {
    int fd = ::openat(folder, NameOf(i).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("create " + NameOf(i));
    // Size 0 leaves empty files. A short write counts as a failure, so each file has its full
    // size.
    if (size && ::write(fd, bytes.data(), size) != static_cast<ssize_t>(size))
      throw std::runtime_error("write");
    ::close(fd);
  }
  ::close(folder);
}

// Names come in as UTF-8 and are created in the active code page's bytes. O_EXCL makes a repeated
// name, or two names that convert to the same bytes, throw instead of leaving fewer files than
// asked for.
void ScratchFolder::FillNamed(const std::vector<std::string>& names) const {
  const CodePage& codePage = ActiveCodePage();
  int folder = ::open(m_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (const std::string& name : names) {
    const std::string bytes = codePage.FromUtf8(name);
    int fd = ::openat(folder, bytes.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("create " + name);
    ::close(fd);
  }
  ::close(folder);
}

// Every line gets a newline, the last one too; no lines give an empty file.
void WriteLines(const std::string& path, const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text.append(line).append("\n");
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
    throw std::runtime_error("write " + path);
  ::close(fd);
}

// The steady clock is not moved by changes to the system time.
double Seconds(const std::function<void()>& work) {
  auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Takes a copy, as it sorts. The list must not be empty. An even count gives the mean of the
// middle two: 4, 1, 3, 2 gives 2.5.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

Pair MeasurePair(int repeats, const std::function<void()>& setup, const std::function<void()>& ours,
                 const std::function<void()>& floor, const std::function<void()>& teardown) {
  return MeasurePairs(repeats, setup, ours, {floor}, teardown).front();
}

// Repeats must be at least 1, or Median gets an empty list. Setup and teardown run around every
// single sample, outside the timed part.
std::vector<Pair> MeasurePairs(int repeats, const std::function<void()>& setup,
                               const std::function<void()>& ours,
                               const std::vector<std::function<void()>>& floors,
                               const std::function<void()>& teardown) {
  const size_t sides = floors.size() + 1;  // side 0 is ours
  std::vector<std::vector<double>> times(sides);
  for (int i = 0; i < repeats; ++i) {
    // Turning the order keeps warm caches from favouring any side.
    for (size_t step = 0; step < sides; ++step) {
      // With one floor, round 0 runs ours first and round 1 the floor first. Each side still gains
      // one sample a round, so equal positions in times belong to the same round.
      const size_t side = (step + static_cast<size_t>(i)) % sides;
      setup();
      times[side].push_back(Seconds(side == 0 ? ours : floors[side - 1]));
      teardown();
    }
  }
  if (std::getenv("ZENTABI_BENCH_VERBOSE") != nullptr) {
    std::string line = "samples, ours then each floor, ms:";
    for (const std::vector<double>& side : times) {
      // Adding 0.5 rounds to the nearest millisecond: 12.6 is printed as 13.
      for (double seconds : side) line += " " + std::to_string(static_cast<int>(seconds * 1e3 + 0.5));
      line += " |";
    }
    Progress(line);
  }
  std::vector<Pair> pairs;
  for (size_t floor = 1; floor < sides; ++floor) {
    std::vector<double> ratios;
    // The ratio is the median of the rounds' ratios, not the ratio of the medians. Ours 2, 4, 9
    // against 1, 4, 3 gives 2, 1, 3 and so 2, while the medians 4 and 3 would give 1.33.
    for (size_t i = 0; i < times[0].size(); ++i) ratios.push_back(times[0][i] / times[floor][i]);
    pairs.push_back(Pair{Median(times[0]), Median(times[floor]), Median(ratios)});
  }
  return pairs;
}

// The scale turns seconds into the unit shown, such as 1e3 for ms, and leaves the ratio alone. The
// target is the highest ratio allowed.
void Table::Add(const std::string& figure, const Pair& pair, double scale, const std::string& unit,
                double target) {
  m_rows.push_back(
      {figure, pair.ours * scale, pair.floor * scale, pair.ratio, unit, true, Limit::kAtMost, target, {}});
}

// Here the target is compared with the value itself, in its own unit.
void Table::AddValue(const std::string& figure, double value, const std::string& unit, Limit limit,
                     double target) {
  m_rows.push_back({figure, value, 0, 0, unit, false, limit, target, {}});
}

// The reason must not be empty, as it is what marks the row as absent. Target 0 keeps the row from
// failing AllMet.
void Table::AddAbsent(const std::string& figure, const std::string& why) {
  m_rows.push_back({figure, 0, 0, 0, "", false, Limit::kAtMost, 0, why});
}

bool Table::Met(const Row& row) {
  if (row.target <= 0) return true;  // shown for information
  // A ratio of 0 or NaN fails rather than passing as very fast.
  if (row.ratioTarget) return row.ratio > 0 && row.ratio <= row.target;
  return row.limit == Limit::kAtMost ? row.ours <= row.target : row.ours >= row.target;
}

bool Table::AllMet() const {
  return std::all_of(m_rows.begin(), m_rows.end(), [](const Row& row) { return Met(row); });
}

namespace {

// Keeps about three digits: 1.234 becomes "1.23", 12.34 becomes "12.3" and 123.4 becomes "123".
std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, value >= 100 ? "%.0f" : value >= 10 ? "%.1f" : "%.2f", value);
  return text;
}

}  // namespace

void Table::Print() const {
  std::printf("\n| %-56s | %11s | %11s | %5s | %9s | %3s |\n", "figure", "ours", "floor", "ratio", "target",
              "met");
  // Each dash run is two longer than its column, for the spaces beside the bars.
  std::printf("|%s|%s|%s|%s|%s|%s|\n", std::string(58, '-').c_str(), std::string(13, '-').c_str(),
              std::string(13, '-').c_str(), std::string(7, '-').c_str(), std::string(11, '-').c_str(),
              std::string(5, '-').c_str());
  for (const Row& row : m_rows) {
    if (!row.absent.empty()) {
      std::printf("| %-56s | %11s | %11s | %5s | %9s | %3s |\n", row.figure.c_str(), "absent", "-", "-", "-",
                  "-");
      continue;
    }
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
  // The reasons follow the table, as they would not fit its columns.
  for (const Row& row : m_rows) {
    if (!row.absent.empty()) std::printf("absent: %s: %s\n", row.figure.c_str(), row.absent.c_str());
  }
  std::fflush(stdout);
}

void Progress(const std::string& text) {
  // Set by the first call, which therefore shows 0 s; later calls count from there and not from
  // the program's start.
  static const auto start = std::chrono::steady_clock::now();
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::fprintf(stderr, "bench [%5.0f s]: %s\n", elapsed, text.c_str());
  std::fflush(stderr);
}

}  // namespace zentabi::bench
