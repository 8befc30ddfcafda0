/*
 * Makes random names from a prefix and a fixed alphabet, and recognises that same pattern by
 * length, prefix and characters.
 */
#include "files/TemporaryCopyName.h"

#include <random>

namespace zentabi {

namespace {

constexpr std::string_view kRandomChars = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

bool IsRandomChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

}  // namespace

std::string RandomTemporaryCopyName() {
  // Seeded once per thread, so callers share no generator state and need no lock.
  thread_local std::mt19937_64 generator{std::random_device{}()};
  // Both bounds are inclusive, hence the - 1.
  std::uniform_int_distribution<size_t> pick(0, kRandomChars.size() - 1);
  std::string name(kTemporaryCopyPrefix);
  for (size_t i = 0; i < kTemporaryCopyRandomChars; ++i) name += kRandomChars[pick(generator)];
  return name;
}

bool IsTemporaryCopyName(std::string_view name) {
  // Only 9 + 12 = 21 characters pass.
  if (name.size() != kTemporaryCopyPrefix.size() + kTemporaryCopyRandomChars) return false;
  if (!name.starts_with(kTemporaryCopyPrefix)) return false;
  for (char c : name.substr(kTemporaryCopyPrefix.size())) {
    if (!IsRandomChar(c)) return false;
  }
  return true;
}

}  // namespace zentabi
