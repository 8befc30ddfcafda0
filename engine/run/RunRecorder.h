// Writes a run's journal, which undo reads to take the run back. It creates
// the journal in the runs folder, pruning the oldest ones. A direct move
// writes its whole plan first, flushed to disk before any file moves, and
// afterwards records only the rows that failed; copy then delete writes a
// record before each file moves and cancels it if the move did not happen.
// At the end it writes the journal's last line. A journal that cannot be
// started (header or plan) is deleted and the run does not start; a write
// that fails later is shown to the user once, through the progress view,
// with the text given to ShowFailuresAs. Worker thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "files/FileServices.h"
#include "journal/JournalWriter.h"
#include "naming/CodePage.h"
#include "naming/IndexStyle.h"
#include "plan/MoveMethod.h"
#include "plan/RowChoice.h"
#include "run/ProgressView.h"

namespace zentabi {

class RunRecorder {
 public:
  RunRecorder(const FileServices& services, ProgressView& view, const CodePage& codePage);

  // Starts the journal of a run over the open folder. With no runs folder
  // (unset) the run keeps no journal and every call below does nothing.
  // ahead: a direct move, whose rows follow through Plan() and Seal(). style:
  // how the plan's index folders were named, written in the header.
  // choices: some row's clash needs the journal's lines for it.
  void Start(const std::optional<std::string>& runsFolder, const FolderHandle& folder, MoveMethod method,
             IndexStyle style, int32_t rowCount, const struct timespec& started, bool ahead = false,
             bool choices = false);
  void Plan(std::string_view name, std::string_view indexFolder, const FileIdentity& identity);
  // A row's file is about to take name in its index folder, its own being
  // taken (a planned row, or a record's sequence).
  void Placed(int64_t sequence, const std::string& name);
  // A planned row's move is about to replace a file, kept as kept.
  void PlannedKept(int32_t row, const KeptFile& kept);
  // Flushes the plan to disk; after this, files may move.
  void Seal();
  // A planned row moved (or may have: undo checks the disk); a planned row
  // did not move (error).
  void Moved() { m_plan.Moved(); }
  void Failed(int32_t row, int error);

  bool IsOn() const { return m_plan.IsOpen() || m_records.IsOpen(); }
  // The chosen folder as the journal's header holds it; empty when off.
  const std::string& Folder() const { return m_header.folder; }

  // Before the record's file moves; returns its sequence, or -1 when nothing
  // was written.
  int64_t Record(JournalRecord& record);
  // The run made an index folder; before anything goes into it.
  void Made(const MadeFolder& made);
  // Before a copy makes its temporary file.
  void Temporary(const TemporaryCopy& temporary);
  // The record's kept file is another one now; after its file moved.
  void Kept(int64_t sequence, const KeptFile& kept);
  // The recorded move did not happen.
  void Cancel(int64_t sequence);
  // Every record so far lasting, before a source they alone bring back is
  // deleted; success when the run keeps no journal.
  Status MakeLasting();
  // rowsReached: how many rows the run came to (a plan's rest never moved).
  void Finish(JournalEnd end, int32_t rowsReached = -1);

  // Writing the journal stopped with error somewhere no status reached.
  void NoteWriteError(int error) { Check(Status{error}); }

  // From now on the first failure is shown once: text (UTF-8), the journal's
  // path and the error. Before this call failures are only recorded.
  void ShowFailuresAs(const char* text) { m_failureText = text; }
  // Closes and deletes a journal that was started but will not be used; no
  // file has moved.
  void Withdraw();

  bool Failed() const { return m_failed; }
  // The first failure, and the journal (or its folder) in UTF-8.
  const Status& Error() const { return m_error; }
  std::string PathText() const { return m_codePage.ToUtf8(m_path); }

 private:
  void Check(Status status);

  const FileServices& m_services;
  ProgressView& m_view;
  const CodePage& m_codePage;
  JournalPlanWriter m_plan;       // a direct move
  JournalRecordWriter m_records;  // copy then delete
  JournalHeader m_header;
  std::string m_path;      // the journal, or its folder until it exists
  FolderHandle m_runs;     // open until the plan is sealed
  bool m_created = false;  // m_path names the journal this run made
  bool m_failed = false;
  Status m_error;
  const char* m_failureText = nullptr;
};

}  // namespace zentabi
