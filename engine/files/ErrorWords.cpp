#include "files/ErrorWords.h"

#include <locale.h>
#include <string.h>

namespace zentabi {

std::string ErrorWords(int error) {
  // The messages of the locale the environment names, in UTF-8: the words
  // go into UTF-8 texts even under a Shift-JIS locale.
  std::string words;
  locale_t messages = newlocale(LC_MESSAGES_MASK, "", nullptr);
  if (messages != nullptr) {
    if (locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", messages); utf8 != nullptr) {
      words = strerror_l(error, utf8);
      freelocale(utf8);
    } else {
      freelocale(messages);
    }
  }
  if (words.empty()) {
    char buffer[256];
    words = strerror_r(error, buffer, sizeof buffer);
  }
  return words + " (" + std::to_string(error) + ")";
}

}  // namespace zentabi
