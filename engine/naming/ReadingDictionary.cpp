#include "naming/ReadingDictionary.h"

#include <mecab.h>
#include <strings.h>
#include <unicode/utf8.h>
#include <unistd.h>

#include <atomic>
#include <vector>

#include "naming/KanaFolding.h"
#include "naming/NameLead.h"

namespace zentabi {

namespace {

// Debian's UTF-8 IPA dictionary; MeCab's default may be the EUC-JP one.
constexpr const char* kDictionaryPlaces[] = {
    "/var/lib/mecab/dic/ipadic-utf8",
    "/usr/lib/x86_64-linux-gnu/mecab/dic/ipadic-utf8",
    "/usr/lib/aarch64-linux-gnu/mecab/dic/ipadic-utf8",
    "/usr/share/mecab/dic/ipadic-utf8",
};

// The IPA dictionary's features: part of speech (four fields), conjugation
// (two), base form, reading, pronunciation.
constexpr size_t kReadingField = 7;

std::atomic<uint64_t> g_nextId{1};

// A lattice is one thread's: each thread keeps one for the dictionary it
// read last, and the model with it, so that the lattice never outlives it.
struct KeptLattice {
  uint64_t id = 0;
  std::shared_ptr<MeCab::Model> model;
  std::unique_ptr<MeCab::Lattice> lattice;
};

KeptLattice& ThreadLattice() {
  thread_local KeptLattice kept;
  return kept;
}

std::string_view Field(std::string_view feature, size_t index) {
  size_t start = 0;
  for (size_t i = 0; i < index; ++i) {
    const size_t comma = feature.find(',', start);
    if (comma == std::string_view::npos) return {};
    start = comma + 1;
  }
  return feature.substr(start, feature.find(',', start) - start);
}

bool IsKanaReading(std::string_view reading) {
  if (reading.empty()) return false;
  int32_t i = 0;
  UChar32 c;
  U8_NEXT(reading.data(), i, static_cast<int32_t>(reading.size()), c);
  return c >= 0 && FoldKana(static_cast<char32_t>(c)) != 0;
}

bool IsUtf8Charset(const char* charset) {
  return charset != nullptr && (strcasecmp(charset, "UTF-8") == 0 || strcasecmp(charset, "UTF8") == 0);
}

}  // namespace

ReadingDictionary::ReadingDictionary(std::shared_ptr<MeCab::Model> model,
                                     std::unique_ptr<MeCab::Tagger> tagger)
    : m_model(std::move(model)), m_tagger(std::move(tagger)), m_id(g_nextId.fetch_add(1)) {}

ReadingDictionary::~ReadingDictionary() {
  // Other threads let go of the model when they next read or end.
  KeptLattice& kept = ThreadLattice();
  if (kept.id == m_id) {
    kept.lattice.reset();  // before its model
    kept.model.reset();
    kept.id = 0;
  }
}

std::unique_ptr<ReadingDictionary> ReadingDictionary::OpenWith(const std::string& dicdir) {
  // MeCab reads an rc file before anything else and fails without one; the
  // dictionary's own dicrc is one, and keeps a user's ~/.mecabrc or
  // MECABRC from choosing another dictionary.
  std::vector<std::string> arguments = {"zentabi"};
  if (!dicdir.empty()) {
    const std::string rc = dicdir + "/dicrc";
    if (::access(rc.c_str(), R_OK) != 0) return nullptr;
    arguments.insert(arguments.end(), {"-r", rc, "-d", dicdir});
  }
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  std::shared_ptr<MeCab::Model> model(MeCab::createModel(static_cast<int>(argv.size()), argv.data()));
  if (!model) return nullptr;
  const MeCab::DictionaryInfo* info = model->dictionary_info();
  if (info == nullptr || !IsUtf8Charset(info->charset)) return nullptr;
  std::unique_ptr<MeCab::Tagger> tagger(model->createTagger());
  if (!tagger) return nullptr;
  std::unique_ptr<ReadingDictionary> dictionary(new ReadingDictionary(std::move(model), std::move(tagger)));
  // Another dictionary in UTF-8 (UniDic, JUMAN) keeps its readings elsewhere.
  if (dictionary->FirstReading("東京") != "トウキョウ") return nullptr;
  return dictionary;
}

std::unique_ptr<ReadingDictionary> ReadingDictionary::Open(const std::string& dicdir) {
  if (dicdir.empty()) return nullptr;
  return OpenWith(dicdir);
}

std::unique_ptr<ReadingDictionary> ReadingDictionary::OpenSystem() {
  for (const char* place : kDictionaryPlaces) {
    if (auto dictionary = OpenWith(place)) return dictionary;
  }
  return OpenWith(std::string());
}

std::string ReadingDictionary::FirstReading(std::string_view utf8Text) const {
  KeptLattice& kept = ThreadLattice();
  if (kept.id != m_id || !kept.lattice) {
    kept.lattice.reset();
    kept.model = m_model;
    kept.lattice.reset(m_model->createLattice());
    kept.id = m_id;
    if (!kept.lattice) {
      kept.id = 0;
      return {};
    }
  }
  MeCab::Lattice& lattice = *kept.lattice;
  lattice.set_sentence(utf8Text.data(), utf8Text.size());
  std::string reading;
  if (m_tagger->parse(&lattice)) {
    for (const MeCab::Node* node = lattice.bos_node(); node != nullptr; node = node->next) {
      if (node->stat == MECAB_BOS_NODE || node->stat == MECAB_EOS_NODE) continue;
      // Brackets and punctuation between words say nothing of the reading.
      if (FindNameLead(std::string_view(node->surface, node->length)).kind == LeadKind::kNone) continue;
      const std::string_view field = node->feature ? Field(node->feature, kReadingField) : std::string_view();
      // A word the dictionary cannot read (a rare kanji) is passed over too.
      if (IsKanaReading(field)) {
        reading = field;
        break;
      }
    }
  }
  lattice.clear();
  return reading;
}

const ReadingDictionary* SystemReadingDictionary() {
  // Never destroyed: a worker still reading at exit keeps its model.
  static const ReadingDictionary* const dictionary = ReadingDictionary::OpenSystem().release();
  return dictionary;
}

}  // namespace zentabi
