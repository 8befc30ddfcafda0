// Choosing the code page: from a codeset name, and once for the process.
#include "naming/CodePage.h"

#include <langinfo.h>

#include <strings.h>
#include <atomic>
#include <clocale>

namespace zentabi {

namespace {

bool NamesCodePage932(std::string_view codeset) {
  constexpr std::string_view kNames[] = {"SHIFT_JIS", "SJIS", "CP932", "WINDOWS-31J"};
  for (std::string_view name : kNames) {
    if (codeset.size() == name.size() && strncasecmp(codeset.data(), name.data(), name.size()) == 0) {
      return true;
    }
  }
  return false;
}

// The shared instances are never destroyed, so a thread still running at exit
// can keep using them.
const CodePage& SharedUtf8() {
  static const CodePage& codePage = *MakeCodePageUtf8().release();
  return codePage;
}

const CodePage& Shared932() {
  static const CodePage& codePage = *MakeCodePage932().release();
  return codePage;
}

std::atomic<const CodePage*>& ActiveSlot() {
  static std::atomic<const CodePage*> active{nullptr};
  return active;
}

}  // namespace

std::unique_ptr<CodePage> MakeCodePageForCodeset(std::string_view codeset) {
  return NamesCodePage932(codeset) ? MakeCodePage932() : MakeCodePageUtf8();
}

const CodePage& ActiveCodePage() {
  const CodePage* active = ActiveSlot().load(std::memory_order_acquire);
  return active ? *active : SharedUtf8();
}

void SelectActiveCodePageFromLocale() {
  setlocale(LC_ALL, "");
  const char* codeset = nl_langinfo(CODESET);
  SelectActiveCodePage(codeset ? codeset : "");
}

void SelectActiveCodePage(std::string_view codeset) {
  const CodePage& chosen = NamesCodePage932(codeset) ? Shared932() : SharedUtf8();
  ActiveSlot().store(&chosen, std::memory_order_release);
}

}  // namespace zentabi
