#include "files/LargeBlocks.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace zentabi {

namespace {

// Two huge pages: below that a block's whole pages are too few to gain.
constexpr size_t kLargeBlock = size_t{4} << 20;

}  // namespace

void AdviseLargeBlock(void* data, size_t bytes) {
  if (data == nullptr || bytes < kLargeBlock) return;
  const uintptr_t page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  const uintptr_t from = (reinterpret_cast<uintptr_t>(data) + page - 1) & ~(page - 1);
  const uintptr_t to = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(page - 1);
  // The kernel backs only the aligned 2 MiB stretches inside with huge pages.
  if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

}  // namespace zentabi
