// libFuzzer target for the journal reader. Any bytes are a journal: reading
// it, checking it, summarizing it and listing what undo would take back must
// never crash nor ask for more memory than the file could describe, every
// row undo is offered must be one the journal can give, and the summary must
// say what the full read says (counted through, when the journal's last line
// is no summary; its header and its verdict either way).
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "files/FileServices.h"
#include "journal/RunJournal.h"
#include "naming/CodePage.h"
#include "undo/UndoWords.h"

namespace {

using namespace zentabi;

// One file, rewritten for every input: the reader opens journals by path.
const std::string& JournalPath() {
  static const std::string path = [] {
    char name[] = "/tmp/zentabi-journal-fuzz-XXXXXX";
    const int fd = ::mkstemp(name);
    if (fd < 0) std::abort();
    ::close(fd);
    ::chmod(name, 0600);
    return std::string(name);
  }();
  return path;
}

void Write(const uint8_t* data, size_t size) {
  std::FILE* file = std::fopen(JournalPath().c_str(), "wb");
  if (file == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
  std::fclose(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Write(data, size);
  const FileServices services;
  const std::unique_ptr<CodePage> page = MakeCodePageUtf8();
  Status error;
  JournalHeader header;
  CheckJournal(services, JournalPath(), error, &header);
  JournalSummary summary;
  const JournalProblem summarized = SummarizeJournal(services, JournalPath(), summary, error);
  JournalContents journal;
  JournalDamage damage;
  const JournalProblem read = ReadJournal(services, JournalPath(), journal, error, &damage);
  if (summarized != read) std::abort();
  if ((read == JournalProblem::kDamaged) != (damage.line == 1 || damage.line == 2)) std::abort();
  if (read == JournalProblem::kDamaged && damage.reason.empty()) std::abort();
  if (read != JournalProblem::kNone) return 0;
  if (summary.header.folder != journal.header.folder || summary.header.version != journal.header.version ||
      summary.header.rowCount != journal.header.rowCount)
    std::abort();
  if (!JournalEndsWithSummary(services, JournalPath()) &&
      (summary.remaining != static_cast<int64_t>(journal.Remaining().size()) ||
       summary.kept != journal.RemainingKept() || summary.runEnd != journal.runEnd))
    std::abort();
  for (int64_t sequence : journal.Remaining()) {
    const JournalRecord record = journal.RecordAt(sequence);
    if (record.sequence != sequence) std::abort();
  }
  journal.RemainingKept();
  UndoQuestionWords(journal, *page);
  return 0;
}
