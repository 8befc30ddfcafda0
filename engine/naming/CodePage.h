// The multibyte code page in which names, the folder text and the log's fixed
// texts are byte strings. Two exist: code page 932 (Shift-JIS) and UTF-8; one
// is chosen from the locale at start-up (ActiveCodePage), tests build either
// directly. Instances are immutable and safe to use from any thread.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace zentabi {

class CodePage {
 public:
  virtual ~CodePage() = default;

  // "932" or "UTF-8".
  virtual std::string_view Name() const = 0;

  // The index folder name of a file name: its first character if that is an
  // ASCII letter or digit, else a two-column prefix; upper-cased. Always whole
  // characters; empty only for an empty name or one that starts with "/"
  // (which no file name does). Callers refuse "." and "..".
  virtual std::string IndexFolderName(std::string_view fileName) const = 0;

  // Bytes of this code page to UTF-8 for display. Bytes that do not decode
  // become U+FFFD; the raw bytes themselves are never replaced by this text.
  virtual std::string ToUtf8(std::string_view bytes) const = 0;

  // UTF-8 (typed or fixed texts) to this code page. Characters the code page
  // cannot hold become '?'.
  virtual std::string FromUtf8(std::string_view utf8) const = 0;
};

std::unique_ptr<CodePage> MakeCodePage932();
std::unique_ptr<CodePage> MakeCodePageUtf8();

// Picks the code page from a locale codeset name (nl_langinfo(CODESET)):
// SHIFT_JIS, SJIS, CP932 or WINDOWS-31J give 932, anything else UTF-8.
std::unique_ptr<CodePage> MakeCodePageForCodeset(std::string_view codeset);

// The process's code page. SelectActiveCodePageFromLocale runs once in main,
// before Qt starts (Qt may switch LC_CTYPE); until then UTF-8 is active.
// SelectActiveCodePage picks it from a codeset name as the locale would, for
// start-up and for tests of either code page; it is meant to be called while
// no other thread uses the code page.
const CodePage& ActiveCodePage();
void SelectActiveCodePageFromLocale();
void SelectActiveCodePage(std::string_view codeset);

}  // namespace zentabi
