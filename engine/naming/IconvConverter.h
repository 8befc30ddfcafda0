// One direction of an iconv conversion (for instance CP932 to UTF-8). An
// iconv handle keeps state between calls, so an instance belongs to one
// thread at a time; code pages keep one per thread.
#pragma once

#include <iconv.h>

#include <string>
#include <string_view>

namespace zentabi {

class IconvConverter {
 public:
  // Charset names as iconv knows them. When iconv lacks either charset the
  // converter converts nothing (Convert returns 0).
  IconvConverter(const char* toCharset, const char* fromCharset);
  ~IconvConverter();
  IconvConverter(const IconvConverter&) = delete;
  IconvConverter& operator=(const IconvConverter&) = delete;

  // Converts from the start of input and appends to output, stopping at the
  // first sequence that cannot be converted or is cut off at the end.
  // Returns how many input bytes were consumed; the caller decides how to
  // step over the rest. errno is left as it was.
  size_t Convert(std::string_view input, std::string& output);

 private:
  iconv_t m_handle;
};

}  // namespace zentabi
