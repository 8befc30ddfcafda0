// make bench: every figure beside its floor, measured in the same run, as one
// table. ZENTABI_BENCH_QUICK=1 stops at 10,000 files for a quick look.
#include <cstdio>
#include <cstdlib>

#include "BenchSupport.h"
#include "CodePage.h"
#include "EngineFigures.h"

using namespace zentabi::bench;

int main() {
  zentabi::SelectActiveCodePageFromLocale();
  const bool quick = std::getenv("ZENTABI_BENCH_QUICK") != nullptr;
  std::vector<int> sizes = quick ? std::vector<int>{1000, 10000} : std::vector<int>{1000, 10000, 100000};
  std::printf("Zentabi benchmarks in %s, code page %s\n", BenchRoot().c_str(),
              std::string(zentabi::ActiveCodePage().Name()).c_str());

  Table table;
  AddScanFigures(table, sizes);
  AddRunFigures(table, sizes);
  AddCopyFigures(table, quick ? 2000 : 10000, 4096);
  table.Print();
  return 0;
}
