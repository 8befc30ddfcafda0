#include "NamePatterns.h"

#include <fnmatch.h>
#include <locale.h>

#include <algorithm>

namespace zentabi::cli {

namespace {

// The C locale, in which fnmatch takes every byte as a character.
locale_t ByteLocale() {
  static const locale_t bytes = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return bytes;
}

}  // namespace

bool NameMatches(const std::string& pattern, const std::string& name) {
  const int matched = ::fnmatch(pattern.c_str(), name.c_str(), 0);
  if (matched == 0 || matched == FNM_NOMATCH) return matched == 0;
  // Not text in the locale: byte for byte, in this thread alone.
  const locale_t bytes = ByteLocale();
  if (bytes == static_cast<locale_t>(nullptr)) return false;
  const locale_t before = ::uselocale(bytes);
  const int asBytes = ::fnmatch(pattern.c_str(), name.c_str(), 0);
  ::uselocale(before);
  return asBytes == 0;
}

bool NamePatterns::Goes(const std::string& name) const {
  const auto matches = [&](const std::string& pattern) { return NameMatches(pattern, name); };
  if (std::any_of(excluded.begin(), excluded.end(), matches)) return false;
  return only.empty() || std::any_of(only.begin(), only.end(), matches);
}

}  // namespace zentabi::cli
