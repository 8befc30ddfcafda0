// Blocks for a million rows: the scan's listing and entries, the command
// line's rows. Fresh memory comes one page fault per 4 KiB page, and on a
// virtual machine a fault is dear: a million-row listing spent a tenth of its
// time on them. A block of a few MiB or more is therefore offered to the
// kernel for huge pages before anything is written into it; where the kernel
// keeps them for those who ask, a fault then brings in 2 MiB. Any thread.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace zentabi {

// Asks for huge pages over [data, data + bytes) when it is large enough to
// gain from them; pages already written keep theirs. Never fails: the advice
// is only advice.
void AdviseLargeBlock(void* data, size_t bytes);

template <typename T>
struct LargeBlockAllocator {
  using value_type = T;

  LargeBlockAllocator() = default;
  template <typename U>
  explicit(false) LargeBlockAllocator(const LargeBlockAllocator<U>&) noexcept {}

  T* allocate(size_t count) {
    T* block = std::allocator<T>().allocate(count);
    AdviseLargeBlock(block, count * sizeof(T));
    return block;
  }
  void deallocate(T* block, size_t count) noexcept { std::allocator<T>().deallocate(block, count); }

  friend bool operator==(const LargeBlockAllocator&, const LargeBlockAllocator&) { return true; }
};

template <typename T>
using LargeVector = std::vector<T, LargeBlockAllocator<T>>;
using LargeBytes = std::basic_string<char, std::char_traits<char>, LargeBlockAllocator<char>>;

// reserve for a vector that is empty, so that nothing is yet written in the
// block it gets.
template <typename T>
void ReserveLarge(std::vector<T>& empty, size_t count) {
  empty.reserve(count);
  AdviseLargeBlock(empty.data(), empty.capacity() * sizeof(T));
}

}  // namespace zentabi
