/*
 * Walks a name from front to back, copying what the locale prints and escaping the rest, so that
 * the result holds no raw newline or tab. ASCII is settled by comparison; the other bytes go
 * through mbrtowc, which needs the locale set beforehand.
 */
#include "NameEscape.h"

#include <cwchar>
#include <cwctype>

namespace zentabi::cli {

namespace {

// Three digits for a byte, two bits and then three and three: 0xE3 gives \343.
void Octal(std::string& out, unsigned char byte) {
  out += '\\';
  out += static_cast<char>('0' + (byte >> 6));
  out += static_cast<char>('0' + ((byte >> 3) & 7));
  out += static_cast<char>('0' + (byte & 7));
}

// The C escape of a control character, or 0.
char CEscape(char c) {
  switch (c) {
    case '\a':
      return 'a';
    case '\b':
      return 'b';
    case '\f':
      return 'f';
    case '\n':
      return 'n';
    case '\r':
      return 'r';
    case '\t':
      return 't';
    case '\v':
      return 'v';
    default:
      return 0;
  }
}

}  // namespace

std::string EscapedName(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::mbstate_t state{};
  size_t at = 0;
  while (at < bytes.size()) {
    const char c = bytes[at];
    // Printable ASCII starts no character of another byte in either code page.
    if (c > ' ' && c < 0x7F && c != '\\') {
      out += c;
      ++at;
      continue;
    }
    if (c == '\\' || c == ' ') {
      out += '\\';
      out += c;
      ++at;
      continue;
    }
    if (const char escape = CEscape(c)) {
      out += '\\';
      out += escape;
      ++at;
      continue;
    }
    // A NUL byte comes here too, as CEscape has no letter for it: mbrtowc returns 0 and it is
    // written as \000.
    wchar_t wide = 0;
    const size_t length = std::mbrtowc(&wide, bytes.data() + at, bytes.size() - at, &state);
    if (length == 0 || length == static_cast<size_t>(-1) || length == static_cast<size_t>(-2) ||
        !std::iswprint(static_cast<wint_t>(wide))) {
      // A byte that starts nothing printable stands alone.
      Octal(out, static_cast<unsigned char>(c));
      // A failed or cut-off character leaves the state unusable, so the next byte starts afresh.
      state = std::mbstate_t{};
      ++at;
      continue;
    }
    out.append(bytes.substr(at, length));
    at += length;
  }
  return out;
}

}  // namespace zentabi::cli
