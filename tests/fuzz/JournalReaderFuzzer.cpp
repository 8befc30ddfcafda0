// libFuzzer target for the journal reader. Any bytes are a journal: reading
// it, checking it, summarizing it and listing what undo would take back must
// never crash nor ask for more memory than the file could describe, and
// every row undo is offered must be one the journal can give.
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
  int error = 0;
  JournalHeader header;
  CheckJournal(services, JournalPath(), error, &header);
  JournalSummary summary;
  SummarizeJournal(services, JournalPath(), summary, error);
  JournalContents journal;
  if (ReadJournal(services, JournalPath(), journal, error) != JournalProblem::kNone) return 0;
  for (int64_t sequence : journal.Remaining()) {
    const JournalRecord record = journal.RecordAt(sequence);
    if (record.sequence != sequence) std::abort();
  }
  journal.RemainingKept();
  UndoQuestionWords(journal, *page);
  return 0;
}
