// A large block is offered to the kernel for huge pages before anything is
// written into it, a small one is left alone; the kernel's own record of the
// mapping says which.
#include "files/LargeBlocks.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

namespace zentabi {
namespace {

// The VmFlags of the mapping holding address, as smaps writes them.
std::string FlagsOfMappingHolding(const void* address) {
  const auto at = reinterpret_cast<uintptr_t>(address);
  std::ifstream smaps("/proc/self/smaps");
  bool inside = false;
  for (std::string line; std::getline(smaps, line);) {
    uintptr_t from = 0;
    uintptr_t to = 0;
    char dash = 0;
    std::istringstream range(line);
    if (range >> std::hex >> from >> dash >> to && dash == '-' && line.find(' ') != std::string::npos &&
        line.find(':') > line.find(' ')) {
      inside = from <= at && at < to;
    } else if (inside && line.rfind("VmFlags:", 0) == 0) {
      return line;
    }
  }
  return {};
}

bool KernelHasHugePages() {
  return ::access("/sys/kernel/mm/transparent_hugepage/enabled", F_OK) == 0;
}

TEST(LargeBlocksTest, OnlyALargeBlockIsOfferedForHugePages) {
  if (!KernelHasHugePages()) GTEST_SKIP() << "this kernel has no huge pages to offer";
  constexpr size_t kMiB = size_t{1} << 20;
  struct Case {
    const char* what;
    size_t bytes;
    bool advised;
  };
  const Case cases[] = {
      {"a listing of a few thousand entries", 64 * 1024, false},
      {"short of two huge pages", 3 * kMiB, false},
      {"a million rows' worth", 40 * kMiB, true},
  };
  for (const Case& c : cases) {
    LargeBytes block;
    block.reserve(c.bytes);
    // The middle of the block lies inside whole pages however it is placed.
    const std::string flags = FlagsOfMappingHolding(block.data() + c.bytes / 2);
    ASSERT_FALSE(flags.empty()) << c.what;
    EXPECT_EQ(flags.find(" hg") != std::string::npos, c.advised) << c.what << ": " << flags;
  }
}

}  // namespace
}  // namespace zentabi
