// libFuzzer target for the index-folder naming rule in both code pages. Any
// bytes are a name; the rule must never crash, never give a "/", never give
// nothing for a name that does not start with "/", and never cut a
// character: in code page 932 the result is the name's first one or two
// characters, each as long as in the name; in UTF-8 a valid sequence of the
// name never turns into stray bytes. Where the rule gives "." or "..", a run
// of that row in a scratch folder must refuse it and touch nothing. The
// reading styles, with the system's dictionary where there is one, must give
// a folder of their own set (an ASCII letter or digit, a row or a kana,
// その他) and a reading of whole characters, in either code page.
#include <dirent.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "files/FileServices.h"
#include "log/RunLog.h"
#include "naming/CodePage.h"
#include "naming/Cp932Bytes.h"
#include "naming/Cp932UpperCase.h"
#include "naming/NameReading.h"
#include "plan/PlanList.h"
#include "run/ProgressView.h"
#include "run/SortRun.h"

namespace {

using namespace zentabi;

[[noreturn]] void Broken(const char* codePage, const char* rule, std::string_view name,
                         const std::string& folder) {
  std::fprintf(stderr, "%s: %s\n  name:  ", codePage, rule);
  for (unsigned char b : name) std::fprintf(stderr, "%02X ", b);
  std::fprintf(stderr, "\n  index: ");
  for (unsigned char b : folder) std::fprintf(stderr, "%02X ", b);
  std::fprintf(stderr, "\n");
  std::abort();
}

void CheckCommon(const char* codePage, std::string_view name, const std::string& folder) {
  if (folder.find('/') != std::string::npos) Broken(codePage, "a \"/\" in the index folder", name, folder);
  const bool mayBeEmpty = name.empty() || name[0] == '/';
  if (folder.empty() != mayBeEmpty)
    Broken(codePage, "empty exactly when the name is or starts with \"/\"", name, folder);
  if (folder.find('\0') != std::string::npos && name.find('\0') == std::string_view::npos) {
    Broken(codePage, "a NUL the name did not hold", name, folder);
  }
}

// Code page 932: the index folder is the name's first one or two characters,
// as CharLength cuts them, each upper-cased in place and as long as before.
void Check932(std::string_view name, const std::string& folder) {
  if (folder.empty()) return;
  size_t at = 0;
  int characters = 0;
  while (at < folder.size()) {
    if (at >= name.size() || ++characters > 2)
      Broken("932", "longer than two characters of the name", name, folder);
    const size_t length = cp932::CharLength(name, at);
    if (cp932::CharLength(folder, at) != length || at + length > folder.size()) {
      Broken("932", "a character cut or joined", name, folder);
    }
    if (length == 2) {
      const auto pair = static_cast<uint16_t>(static_cast<unsigned char>(name[at]) << 8 |
                                              static_cast<unsigned char>(name[at + 1]));
      const auto upper = cp932::UpperCaseDoubleByte(pair);
      if (static_cast<unsigned char>(folder[at]) != upper >> 8 ||
          static_cast<unsigned char>(folder[at + 1]) != (upper & 0xFF)) {
        Broken("932", "a double-byte character changed other than to its capital", name, folder);
      }
    } else {
      const char c = name[at];
      const char expected = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
      if (folder[at] != expected)
        Broken("932", "a single byte changed other than to its capital", name, folder);
    }
    at += length;
  }
}

// The bytes of text that are no part of a valid UTF-8 sequence, in order.
std::vector<unsigned char> StrayBytes(std::string_view text) {
  std::vector<unsigned char> stray;
  const auto length = static_cast<int32_t>(text.size());
  for (int32_t i = 0; i < length;) {
    const int32_t start = i;
    UChar32 c;
    U8_NEXT(text.data(), i, length, c);
    if (c < 0) {
      for (int32_t j = start; j < i; ++j) stray.push_back(static_cast<unsigned char>(text[j]));
    }
  }
  return stray;
}

void CheckUtf8(std::string_view name, const std::string& folder) {
  // Stray bytes may only be the name's own, in its order; a valid sequence
  // cut short would show as strays the name does not have there.
  const std::vector<unsigned char> nameStray = StrayBytes(name);
  const std::vector<unsigned char> folderStray = StrayBytes(folder);
  if (folderStray.size() > nameStray.size() ||
      !std::equal(folderStray.begin(), folderStray.end(), nameStray.begin())) {
    Broken("UTF-8", "a valid sequence of the name cut", name, folder);
  }
  if (folderStray.empty()) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_SUCCESS(status) && !nfc->isNormalized(icu::UnicodeString::fromUTF8(folder), status)) {
      Broken("UTF-8", "not in NFC", name, folder);
    }
  }
}

// The plan of one row, for the run.
class OneRowPlan : public PlanList {
 public:
  OneRowPlan(std::string name, std::string folder) : m_cells{std::move(name), std::move(folder), ""} {}
  void RemoveAllRows() override {}
  int32_t AppendRow(const std::string&) override { return 0; }
  void SetIndexFolder(int32_t, const std::string&) override {}
  void EnableStart() override {}
  std::string ReadCell(int32_t, int column) override { return m_cells[column]; }
  void SetResult(int32_t, const std::string& text) override { m_cells[kColumnResult] = text; }
  const std::string& Result() const { return m_cells[kColumnResult]; }

 private:
  std::string m_cells[3];
};

class SilentView : public ProgressView {
 public:
  void SetCurrentFile(const std::string&) override {}
  void SetBarPosition(int32_t) override {}
  void ShowMessage(const std::string&) override {}
  void OpenWithShell(const std::string&) override {}
};

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
  return ::remove(path);
}

// outer/in is the chosen folder; outer/log holds the log. Removed at exit.
class Scratch {
 public:
  Scratch() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/zentabi-fuzz-XXXXXX";
    if (!::mkdtemp(pattern.data())) std::abort();
    m_outer = pattern;
    if (::mkdir((m_outer + "/in").c_str(), 0755) != 0 || ::mkdir((m_outer + "/log").c_str(), 0755) != 0) {
      std::abort();
    }
  }
  ~Scratch() { ::nftw(m_outer.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS); }
  const std::string& Outer() const { return m_outer; }

 private:
  std::string m_outer;
};

std::vector<std::string> List(const std::string& path) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(path.c_str())) {
    while (dirent* entry = ::readdir(dir)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
  }
  return names;
}

// The name is laid down as a file in the chosen folder and its row run in
// both methods: each must fail the row and leave everything as it was.
void CheckDotsAreRefused(const char* codePageName, const CodePage& codePage, std::string_view name,
                         const std::string& folder) {
  const bool fileName = !name.empty() && name.size() <= 255 && name != "." && name != ".." &&
                        name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
  if (!fileName) return;
  static Scratch scratch;
  const std::string in = scratch.Outer() + "/in";
  const std::string path = in + "/" + std::string(name);
  std::ofstream(path, std::ios::binary) << "dots";
  for (const MoveMethod method : {kMoveDirectly, kCopyThenDelete}) {
    OneRowPlan plan{std::string(name), folder};
    SilentView view;
    SortRunInput input{in + "/", 1, Options{method, false, false}, LogPathFor(scratch.Outer() + "/log"),
                       nullptr};
    const SortRunOutcome outcome = RunSort(input, plan, view, FileServices(), codePage);
    if (outcome.failures != 1 || plan.Result() == "OK" || plan.Result().empty()) {
      Broken(codePageName, "a \".\" or \"..\" row not refused", name, folder);
    }
  }
  std::stringstream kept;
  kept << std::ifstream(path, std::ios::binary).rdbuf();
  if (kept.str() != "dots" || List(in) != std::vector<std::string>{std::string(name)} ||
      List(scratch.Outer()).size() != 2) {
    Broken(codePageName, "a \".\" or \"..\" row touched something", name, folder);
  }
  ::unlink(path.c_str());
  ::unlink((scratch.Outer() + "/log/Zentabi.log").c_str());
}

bool IsReadingFolder(const std::string& utf8Folder, IndexStyle style) {
  if (utf8Folder.size() == 1) {
    const char c = utf8Folder[0];
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  }
  if (utf8Folder == "その他") return true;
  if (style == IndexStyle::kSyllabaryRow) {
    static const char* const kRows[] = {"あ行", "か行", "さ行", "た行", "な行",
                                        "は行", "ま行", "や行", "ら行", "わ行"};
    for (const char* row : kRows) {
      if (utf8Folder == row) return true;
    }
    return false;
  }
  // One large hiragana, あ (U+3042) to ん (U+3093).
  int32_t i = 0;
  UChar32 c;
  U8_NEXT(utf8Folder.data(), i, static_cast<int32_t>(utf8Folder.size()), c);
  return static_cast<size_t>(i) == utf8Folder.size() && c >= 0x3042 && c <= 0x3093;
}

// Whole characters of code page 932 that decode: none cut at the end, none
// that is no character.
bool Whole932(const CodePage& cp932, const std::string& bytes) {
  size_t at = 0;
  while (at < bytes.size()) at += cp932::CharLength(bytes, at);
  return at == bytes.size() && cp932.ToUtf8(bytes).find("\xEF\xBF\xBD") == std::string::npos;
}

void CheckReadingStyles(const CodePage& codePage, bool is932, std::string_view name) {
  const char* label = is932 ? "932 reading" : "UTF-8 reading";
  const ReadingDictionary* dictionary = SystemReadingDictionary();
  const ReadIndex first = ReadingIndexName(name, IndexStyle::kFirstCharacter, codePage, dictionary);
  if (first.folder != codePage.IndexFolderName(name) || !first.reading.empty())
    Broken(label, "the first character's style is not the code page's own rule", name, first.folder);
  for (const IndexStyle style : {IndexStyle::kSyllabaryRow, IndexStyle::kKana}) {
    const ReadIndex index = ReadingIndexName(name, style, codePage, dictionary);
    if (index.folder.empty() || index.folder == "." || index.folder == ".." ||
        index.folder.find('/') != std::string::npos) {
      Broken(label, "a folder empty, a dot folder or with a \"/\"", name, index.folder);
    }
    if (is932 ? !Whole932(codePage, index.folder) || !Whole932(codePage, index.reading)
              : !StrayBytes(index.folder).empty() || !StrayBytes(index.reading).empty()) {
      Broken(label, "a folder or reading of broken characters", name, index.folder + "|" + index.reading);
    }
    if (!IsReadingFolder(codePage.ToUtf8(index.folder), style))
      Broken(label, "a folder outside the style's set", name, index.folder);
    if (index.reading.find('/') != std::string::npos)
      Broken(label, "a \"/\" in the reading", name, index.reading);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::unique_ptr<CodePage> utf8 = MakeCodePageUtf8();
  static const std::unique_ptr<CodePage> cp932 = MakeCodePage932();
  const std::string_view name(reinterpret_cast<const char*>(data), size);

  const std::string in932 = cp932->IndexFolderName(name);
  CheckCommon("932", name, in932);
  Check932(name, in932);
  const std::string inUtf8 = utf8->IndexFolderName(name);
  CheckCommon("UTF-8", name, inUtf8);
  CheckUtf8(name, inUtf8);

  CheckReadingStyles(*cp932, true, name);
  CheckReadingStyles(*utf8, false, name);

  if (in932 == "." || in932 == "..") CheckDotsAreRefused("932", *cp932, name, in932);
  if (inUtf8 == "." || inUtf8 == "..") CheckDotsAreRefused("UTF-8", *utf8, name, inUtf8);
  return 0;
}
