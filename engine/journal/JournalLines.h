// The lines of a run journal as the writer appends them; their format and
// how they are read back are in FORMAT.md. Any thread.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

#include "journal/RunJournal.h"

namespace zentabi::journal {

// The first line (the format's name and version) and the header, together,
// for they are written in one go.
std::string OpeningLines(const JournalHeader& header);
std::string RecordLine(const JournalRecord& record);
std::string PlanLine(std::string_view name, std::string_view indexFolder, const FileIdentity& identity);
std::string FailedLine(int64_t row, int error);
std::string ReachedLine(int64_t rows);
std::string MadeLine(const MadeFolder& made);
std::string TemporaryLine(const TemporaryCopy& temporary);
std::string KeptLine(int64_t sequence, const KeptFile& kept);
std::string CancelLine(int64_t sequence);
std::string PlacedLine(int64_t sequence, std::string_view name);
std::string RunEndLine(JournalEnd end);
std::string UndoBeginLine(const struct timespec& started);
std::string UndoneLine(int64_t sequence);
std::string StaysLine(int64_t sequence, int error);
std::string AbandonedLine(int error);
std::string UndoEndLine(JournalEnd end);
// unreadable: rows the undo that writes it could not read; said only when some.
std::string SummaryLine(int64_t remaining, int64_t kept, JournalEnd runEnd, int64_t unreadable = 0);

}  // namespace zentabi::journal
