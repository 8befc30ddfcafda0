// A journal writer that takes every call, for tests that craft a journal no
// one way of writing makes (records beside undo's lines, calls after Finish).
#pragma once

#include "journal/JournalWriter.h"

namespace zentabi::testing {

struct CraftingWriter : JournalWriter {
  explicit CraftingWriter(const FileServices& services) : JournalWriter(services, WriteMode::kRecords) {}
  using JournalWriter::Begin;
  using JournalWriter::Cancel;
  using JournalWriter::Finish;
  using JournalWriter::Record;
  using JournalWriter::Undone;
};

}  // namespace zentabi::testing
