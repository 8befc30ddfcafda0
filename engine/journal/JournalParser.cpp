/*
 * Cuts a journal's bytes into lines as chunks come and passes them on: the first to ReadOpening,
 * the second to ReadHeader, the rest through SplitLine to m_entries. A fault in the first two
 * refuses the journal and stops the reading; a later line that does not split costs only itself.
 * Finish() must follow the last chunk, for a faulty line is judged by what comes after it.
 */
#include "journal/JournalParser.h"

#include <charconv>
#include <string>

#include "journal/JournalLine.h"
#include "plan/MoveMethod.h"

namespace zentabi::journal {

namespace {

const char* LineFaultWords(LineFault fault) {
  switch (fault) {
    case LineFault::kNoChecksum:
      return "no checksum at its end";
    case LineFault::kWrongChecksum:
      return "its checksum does not match its bytes";
    case LineFault::kBadByte:
      return "an empty field, a stray byte or an escape that is no byte";
    case LineFault::kNone:
      break;
  }
  return "";
}

// The first line: what the file is, and which version wrote it; why it is
// damaged in reason.
JournalProblem ReadOpening(std::string_view line, JournalContents& out, std::string& reason) {
  // With no space, npos + 1 wraps to 0 and rest is the whole line: no number reads from it, and
  // SplitLine's missing checksum makes it damaged.
  const size_t space = line.find(' ');
  if (line.substr(0, space) != kMagic) return JournalProblem::kForeign;
  // A newer version may seal its lines otherwise: its number is read first.
  const std::string_view rest = line.substr(space + 1);
  int version = 0;
  auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), version);
  if (error == std::errc() && version > kJournalVersion) return JournalProblem::kNewer;
  std::vector<std::string> fields;
  if (const LineFault fault = SplitLine(line, fields); fault != LineFault::kNone) {
    reason = LineFaultWords(fault);
    return JournalProblem::kDamaged;
  }
  // The digits must fill the field: for "7x" end stops after one byte while the field has two.
  if (fields.size() != 2 || version < 1 || end != rest.data() + fields[1].size()) {
    reason = "no version from 1 on after the format's name";
    return JournalProblem::kDamaged;
  }
  // ReadHeader chooses which fields to expect by this.
  out.header.version = version;
  return JournalProblem::kNone;
}

// nullptr when the header reads; else what was wrong with it.
const char* ReadHeader(const std::vector<std::string>& fields, JournalHeader& header) {
  if (fields[0] != "header") return "not a header";
  Fields in(fields, 1);
  header.folder = in.Text();
  header.codePage = in.Text();
  header.method = in.Number<int32_t>();
  header.started.tv_sec = in.Number<time_t>();
  header.started.tv_nsec = in.Number<long>();
  header.rowCount = in.Number<int32_t>();
  if (header.version >= 5) {
    header.folderDevice = in.Number<dev_t>();
    header.folderInode = in.Number<ino_t>();
  }
  const std::string style = header.version >= 6 ? in.Text() : std::string();
  // Fields remembers a failure, so one look after the last field covers them all. The style is
  // read only from version 6 on, or its absence would count as a failure.
  if (!in.Ok()) return "a field missing or not a number";
  if (header.version >= 6 && !IndexStyleFromWord(style, header.indexStyle))
    return "an index style this version does not know";
  if (!in.AtEnd()) return "more fields than its version has";
  header.choices = header.version >= 7;
  if (header.rowCount < 0) return "a row count below zero";
  if (header.method != kMoveDirectly && header.method != kCopyThenDelete) return "a move method no run has";
  return nullptr;
}

}  // namespace

// A line within one chunk is read in place; one across chunks is gathered in m_partial: "ab" then
// "c\nd" gives the line "abc" and leaves "d" waiting.
void JournalParser::ReadChunk(std::string_view chunk) {
  while (!chunk.empty() && m_problem == JournalProblem::kNone) {
    const size_t end = chunk.find('\n');
    if (end == std::string_view::npos) {
      m_partial.append(chunk);
      return;
    }
    if (m_partial.empty()) {
      WholeLine(chunk.substr(0, end));
    } else {
      m_partial.append(chunk.substr(0, end));
      WholeLine(m_partial);
      m_partial.clear();
    }
    chunk.remove_prefix(end + 1);
  }
}

JournalProblem JournalParser::Finish() {
  if (m_problem != JournalProblem::kNone) return m_problem;
  // No LF was seen: an empty file or a first line cut short, as "zentabi-jo", is a journal with
  // nothing in it, while "hello" is foreign.
  if (!m_sawLine) {
    const std::string_view start = std::string_view(m_partial).substr(0, kMagic.size());
    return kMagic.starts_with(start) ? JournalProblem::kNone : JournalProblem::kForeign;
  }
  // No empty line followed the faulty one, so it is damage; bytes after the last LF are left out
  // uncounted.
  if (m_cutPending) m_entries.Damaged(m_cutBytes, m_cutLine, LineFaultWords(m_cutFault));
  m_cutPending = false;
  m_entries.Finish();
  return JournalProblem::kNone;
}

void JournalParser::WholeLine(std::string_view line) {
  ++m_line;
  if (!m_sawLine) {
    m_sawLine = true;
    m_problem = ReadOpening(line, m_out, m_damage.reason);
    if (m_problem == JournalProblem::kDamaged) m_damage.line = 1;
    return;
  }
  if (!m_haveHeader) {
    const LineFault fault = SplitLine(line, m_fields);
    const char* wrong =
        fault != LineFault::kNone ? LineFaultWords(fault) : ReadHeader(m_fields, m_out.header);
    if (wrong != nullptr) {
      m_problem = JournalProblem::kDamaged;
      m_damage = JournalDamage{2, wrong};
    }
    m_haveHeader = true;
    return;
  }
  // A line that failed its checksum is a line cut short, and no damage,
  // when an empty line, where a writer took the journal up again, follows it.
  if (m_cutPending) {
    m_cutPending = false;
    if (!line.empty()) m_entries.Damaged(m_cutBytes, m_cutLine, LineFaultWords(m_cutFault));
  }
  if (line.empty()) return;
  if (const LineFault fault = SplitLine(line, m_fields); fault != LineFault::kNone) {
    // Size and number are saved, not the line: its bytes may be gone by the next call.
    m_cutPending = true;
    m_cutBytes = line.size();
    m_cutLine = m_line;
    m_cutFault = fault;
    return;
  }
  m_entries.ReadLine(m_fields, line.size(), m_line);
}

// Given the opening lines alone, as SummarizeJournal does, this yields the header and no rows.
JournalProblem ParseJournal(std::string_view text, JournalContents& out) {
  JournalParser parser(out, text.size());
  parser.ReadChunk(text);
  return parser.Finish();
}

}  // namespace zentabi::journal
