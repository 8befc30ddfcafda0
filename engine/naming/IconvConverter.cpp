/*
 * Runs one iconv handle over the input in chunks of up to 512 output bytes, keeping the caller's
 * errno across both opening and converting.
 */
#include "naming/IconvConverter.h"

#include <cerrno>

namespace zentabi {

namespace {
const iconv_t kNoHandle = reinterpret_cast<iconv_t>(-1);
}

IconvConverter::IconvConverter(const char* toCharset, const char* fromCharset) {
  int savedErrno = errno;
  m_handle = iconv_open(toCharset, fromCharset);
  errno = savedErrno;
}

IconvConverter::~IconvConverter() {
  if (m_handle != kNoHandle) iconv_close(m_handle);
}

size_t IconvConverter::Convert(std::string_view input, std::string& output) {
  if (m_handle == kNoHandle) return 0;
  // Callers convert between failing system calls and reading their errno.
  int savedErrno = errno;
  // Resets the shift state, so that an earlier call that stopped midway cannot affect this one.
  iconv(m_handle, nullptr, nullptr, nullptr, nullptr);

  char* in = const_cast<char*>(input.data());  // iconv never writes through it
  size_t inLeft = input.size();
  char buffer[512];
  while (inLeft > 0) {
    char* out = buffer;
    size_t outLeft = sizeof buffer;
    size_t result = iconv(m_handle, &in, &inLeft, &out, &outLeft);
    output.append(buffer, static_cast<size_t>(out - buffer));
    // E2BIG only means the buffer is full: iconv has already advanced in and inLeft, so the loop
    // carries on from there.
    if (result == static_cast<size_t>(-1) && errno != E2BIG) break;
  }
  errno = savedErrno;
  return input.size() - inLeft;
}

}  // namespace zentabi
