// Reading a journal's bytes as they come into what it holds: its opening
// lines, then its entries (JournalEntries.h). The one parser every reading
// of a journal goes through, whole or tallied for a summary. Any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "journal/JournalEntries.h"
#include "journal/JournalLine.h"
#include "journal/RunJournal.h"

namespace zentabi::journal {

// Reads a journal's bytes as they come, line by line, holding no more of
// them than one line: a journal of a million rows is never in memory whole.
// size: the file's, which bounds what its counts may say.
class JournalParser {
 public:
  JournalParser(JournalContents& out, uint64_t size, RowsKept rows = RowsKept::kWhole)
      : m_out(out), m_entries(out, size, rows) {}

  // Whether the opening lines are read: what follows cannot refuse the journal.
  bool OpeningLinesRead() const { return m_haveHeader || m_problem != JournalProblem::kNone; }

  // The journal's next bytes; a chunk may end anywhere, even inside a line.
  void ReadChunk(std::string_view chunk);

  // A last line without its LF is a write cut short; so is an opening line
  // that never got its end (a run killed as it began).
  JournalProblem Finish();
  // Where and why, once Finish() said kDamaged.
  const JournalDamage& Damage() const { return m_damage; }

 private:
  void WholeLine(std::string_view line);

  JournalContents& m_out;
  EntryReader m_entries;
  std::vector<std::string> m_fields;
  std::string m_partial;  // the bytes of a line whose LF has not come yet
  bool m_sawLine = false;
  bool m_haveHeader = false;
  int64_t m_line = 0;  // lines seen, the one in hand among them
  bool m_cutPending = false;
  size_t m_cutBytes = 0;
  int64_t m_cutLine = 0;
  LineFault m_cutFault = LineFault::kNone;
  JournalProblem m_problem = JournalProblem::kNone;
  JournalDamage m_damage;
};

// Parses a journal held whole in text.
JournalProblem ParseJournal(std::string_view text, JournalContents& out);

}  // namespace zentabi::journal
