// The floors: bare loops of the system calls each figure cannot do without,
// measured in the same run as our code so that ratios mean something.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace zentabi::bench {

// readdir + fstatat + sort; returns the number of entries.
size_t ScanFloor(const std::string& folder);

// (name, index folder) pairs, prepared outside the timed part.
using Moves = std::vector<std::pair<std::string, std::string>>;

// Per file: mkdirat of the index folder, renameat2 with RENAME_NOREPLACE, one
// log line appended with open, write, close.
void RunFloor(const std::string& folder, const Moves& moves, const std::string& logPath);

// What any tool that can take back a killed run must pay besides: before the
// first move, the list of moves (a line per file: its name, index folder and
// identity) written in one go beside the log and flushed once, with its
// folder; then RunFloor.
void JournaledRunFloor(const std::string& folder, const Moves& moves, const std::string& logPath);

// Per file: renameat2 with RENAME_NOREPLACE from its index folder back into
// the folder; then rmdir of each index folder.
void UndoFloor(const std::string& folder, const Moves& moves);

// Per file: copy to a temporary name in the index folder, fsync, rename into
// place, unlink the source (and mkdirat of the index folder).
void CopyFloor(const std::string& folder, const Moves& moves);

// CopyFloor with the data read and written through a buffer, as a copy that
// shares no blocks (nor lets the kernel share them) must.
void ReadWriteCopyFloor(const std::string& folder, const Moves& moves);

// What reading every name through the dictionary costs any tool: the mecab
// command (-Oyomi) over namesPath, one UTF-8 name a line, its readings
// written to outPath.
void MecabReadingFloor(const std::string& namesPath, const std::string& outPath);
// The mecab command's path on PATH; empty where it is not installed.
std::string MecabCommand();

}  // namespace zentabi::bench
