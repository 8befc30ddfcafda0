/*
 * Turns each thing a run or an undo tells its journal into one line of text, ready to append. Each
 * function starts a Line with the entry's kind, adds its fields and seals it. Nothing is written
 * to disk or kept here. Fields carry no names, so their order is the format and must match what
 * reads them back.
 */
#include "journal/JournalLines.h"

#include "journal/JournalLine.h"

namespace zentabi::journal {

std::string OpeningLines(const JournalHeader& header) {
  // The version comes from what the header holds, not from header.version. The folder's device and
  // inode below are written whatever it is, while ReadHeader takes them from 5 on, so it must be
  // at least 5.
  const int version = JournalVersionFor(header.indexStyle, header.choices);
  Line line("header");
  line.Text(header.folder)
      .Text(header.codePage)
      .Number(header.method)
      .Number(header.started.tv_sec)
      .Number(header.started.tv_nsec)
      .Number(header.rowCount)
      .Number(header.folderDevice)
      .Number(header.folderInode);
  // ReadHeader refuses a header with more fields than its version has.
  if (version >= 6) line.Text(IndexStyleWord(header.indexStyle));
  return Line(kMagic).Number(version).Sealed() + line.Sealed();
}

namespace {

// Nine fields, in the order Fields::Kept() takes them; Flag() there accepts only 0 or 1.
void KeptFields(Line& line, const KeptFile& kept) {
  line.Text(kept.folder)
      .Text(kept.name)
      .Text(kept.infoPath)
      .Identity(kept.identity)
      .Number(kept.moved ? 1 : 0);
}

}  // namespace

std::string RecordLine(const JournalRecord& record) {
  Line line("record");
  line.Number(record.sequence)
      .Text(record.name)
      .Text(record.indexFolder)
      .Number(record.createdIndexFolder ? 1 : 0)
      .Number(record.indexFolderInode)
      .Identity(record.placed)
      .Identity(record.source);
  // No flag says whether these follow: only the fields left at the line's end tell.
  if (record.kept) KeptFields(line, *record.kept);
  return line.Sealed();
}

std::string KeptLine(int64_t sequence, const KeptFile& kept) {
  Line line("kept");
  line.Number(sequence);
  KeptFields(line, kept);
  return line.Sealed();
}

std::string PlanLine(std::string_view name, std::string_view indexFolder, const FileIdentity& identity) {
  return Line("plan").Text(name).Text(indexFolder).Identity(identity).Sealed();
}

std::string FailedLine(int64_t row, int error) {
  return Line("failed").Number(row).Number(error).Sealed();
}

std::string ReachedLine(int64_t rows) {
  return Line("reached").Number(rows).Sealed();
}

std::string TemporaryLine(const TemporaryCopy& temporary) {
  return Line("temp")
      .Text(temporary.indexFolder)
      .Number(temporary.device)
      .Number(temporary.inode)
      .Text(temporary.name)
      .Sealed();
}

std::string MadeLine(const MadeFolder& made) {
  Line line("made");
  line.Text(made.name).Number(made.device).Number(made.inode);
  // A born of zero seconds and nanoseconds leaves both fields out: three fields after the kind,
  // not five.
  if (made.born.tv_sec != 0 || made.born.tv_nsec != 0)
    line.Number(made.born.tv_sec).Number(made.born.tv_nsec);
  return line.Sealed();
}

std::string CancelLine(int64_t sequence) {
  return Line("cancel").Number(sequence).Sealed();
}

std::string PlacedLine(int64_t sequence, std::string_view name) {
  return Line("placed").Number(sequence).Text(name).Sealed();
}

std::string RunEndLine(JournalEnd end) {
  return Line("end").Text(EndWord(end)).Sealed();
}

std::string UndoBeginLine(const struct timespec& started) {
  return Line("undo").Number(started.tv_sec).Number(started.tv_nsec).Sealed();
}

std::string UndoneLine(int64_t sequence) {
  return Line("undone").Number(sequence).Sealed();
}

std::string StaysLine(int64_t sequence, int error) {
  return Line("stays").Number(sequence).Number(error).Sealed();
}

std::string AbandonedLine(int error) {
  return Line("abandoned").Number(error).Sealed();
}

std::string SummaryLine(int64_t remaining, int64_t kept, JournalEnd runEnd, int64_t unreadable) {
  Line line("summary");
  // kNone has its own word, as EndWord would make it "aborted": SummaryLine(3, 1, kNone) gives
  // "summary 3 1 none" before its checksum.
  line.Number(remaining).Number(kept).Text(runEnd == JournalEnd::kNone ? "none" : EndWord(runEnd));
  if (unreadable > 0) line.Number(unreadable);
  return line.Sealed();
}

std::string UndoEndLine(JournalEnd end) {
  return Line("undo-end").Text(EndWord(end)).Sealed();
}

}  // namespace zentabi::journal
