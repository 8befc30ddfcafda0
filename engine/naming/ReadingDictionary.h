// How kanji are read: MeCab over the IPA dictionary in UTF-8. The model is
// shared; every thread that reads keeps its own lattice, so one dictionary
// serves any number of threads at once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace MeCab {
class Model;
class Tagger;
}  // namespace MeCab

namespace zentabi {

class ReadingDictionary {
 public:
  // The dictionary in dicdir; nullptr when it cannot be opened, is not in
  // UTF-8 or does not read as the IPA dictionary does. Needs no mecabrc.
  static std::unique_ptr<ReadingDictionary> Open(const std::string& dicdir);
  // The first of the usual places that holds one, else MeCab's own default
  // where that is a UTF-8 IPA dictionary; nullptr when there is none.
  static std::unique_ptr<ReadingDictionary> OpenSystem();

  ~ReadingDictionary();
  ReadingDictionary(const ReadingDictionary&) = delete;
  ReadingDictionary& operator=(const ReadingDictionary&) = delete;

  // The reading, in katakana (UTF-8), of the first word of utf8Text that has
  // one; empty when none has. Any thread.
  std::string FirstReading(std::string_view utf8Text) const;

 private:
  ReadingDictionary(std::shared_ptr<MeCab::Model> model, std::unique_ptr<MeCab::Tagger> tagger);
  static std::unique_ptr<ReadingDictionary> OpenWith(const std::string& dicdir);

  std::shared_ptr<MeCab::Model> m_model;
  std::unique_ptr<MeCab::Tagger> m_tagger;  // parse(Lattice*) is safe from any thread
  uint64_t m_id;                            // tells threads' kept lattices apart
};

// The system's dictionary, opened once on first use from any thread and kept
// for the process; nullptr when there is none.
const ReadingDictionary* SystemReadingDictionary();

}  // namespace zentabi
