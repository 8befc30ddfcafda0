// The plan's only store: the rows of the main window's file list, reached by
// the scan (UI thread) and the run (worker thread) through this interface.
// The main window implements it over its list control; tests in memory.
#pragma once

#include <cstdint>
#include <string>

#include "files/FileServices.h"
#include "plan/RowChoice.h"

namespace zentabi {

constexpr int kColumnName = 0;
constexpr int kColumnIndexFolder = 1;
constexpr int kColumnResult = 2;
// Shown only in the reading index styles (naming/IndexStyle.h).
constexpr int kColumnReading = 3;

// The step a row failed in. The errno alone cannot say it: EBUSY is a source
// that changed after its copy when deleting, but the run's own log when the
// row was never tried; ENOENT a missing file, or a chosen folder gone.
enum class FailedStep : uint8_t {
  kFolder,       // the chosen folder could not be opened
  kIndexFolder,  // its index folder could not be made, opened, or was refused
  kRunLog,       // the file is the run's own log, left where it is
  kMove,
  kCopy,
  kDelete,  // copied, but the source could not be deleted and was kept
  // Undo's rows.
  kPutBack,            // the file could not come back (ENOENT gone, EEXIST its old name taken, ...)
  kPutBackChanged,     // the file in the index folder is no longer the one the run put there
  kPutBackKept,        // the file came back; the file its copy replaced could not
  kIndexFolderNotOwn,  // its index folder was there, made by another user
  // The run's again: the file is no longer the one listed, and stays where it is.
  kChanged,
};

// Why a row failed, for the words a user reads beside its Result cell.
struct RowFailure {
  int error = 0;  // errno
  FailedStep step = FailedStep::kMove;
};

// What the scan saw that will keep a row from going cleanly, as bits. The
// run looks again when it acts: these inform the user, they never decide.
enum PlanFlag : uint16_t {
  kPlanDestinationTaken = 0x01,   // <index folder>/<name> exists as a file or a link
  kPlanDestinationFolder = 0x02,  // <index folder>/<name> exists as a folder
  kPlanIndexNotFolder = 0x04,     // the index folder is a file or a link (the row's own file too)
  kPlanIndexRefused = 0x08,       // the index folder would be "." or ".."
  kPlanEntryIsFolder = 0x10,      // the entry is a folder listed like a file, or a link to one
  kPlanEntryIsLink = 0x20,        // with kPlanEntryIsFolder: the entry is a link (copied as the link)
  kPlanIndexNotOwn = 0x40,        // the index folder is there, another user's
  kPlanIndexMounted = 0x80,       // the index folder is on another file system than the chosen folder
  kPlanEntryDevice = 0x100,       // the entry is a FIFO, a socket or a device node: nothing to copy
  kPlanEntryStuck = 0x200,        // another user's file in a sticky folder: this user may not move it
  kPlanDotName = 0x400,           // the name begins with "." (hidden by habit), told apart at Start
};
using PlanFlags = uint16_t;

class PlanList {
 public:
  virtual ~PlanList() = default;

  // Scan side.
  virtual void RemoveAllRows() = 0;
  // Appends a row with its file name; returns its row number.
  virtual int32_t AppendRow(const std::string& fileName) = 0;
  virtual void SetIndexFolder(int32_t row, const std::string& indexFolder) = 0;
  // In a reading index style: what the row's index folder was read from, in
  // the code page (a kanji name's reading in katakana); never called with an
  // empty reading. A list that shows no readings keeps nothing.
  virtual void SetReading(int32_t row, const std::string& reading) {
    (void)row;
    (void)reading;
  }
  virtual void EnableStart() = 0;
  // The row's PlanFlag bits; never called for a row without any. A list that
  // shows no marks keeps nothing.
  virtual void SetPlanFlags(int32_t row, PlanFlags flags) {
    (void)row;
    (void)flags;
  }

  // At most count rows will be appended before the next RemoveAllRows.
  virtual void ExpectRows(int32_t count) { (void)count; }
  // The row's file as the scan saw it. A list that keeps none leaves the run
  // to look at each file before the first one moves.
  virtual void SetIdentity(int32_t row, const FileIdentity& identity) {
    (void)row;
    (void)identity;
  }

  // Run side: synchronous, each returns after it has taken effect.
  virtual std::string ReadCell(int32_t row, int column) = 0;
  virtual void SetResult(int32_t row, const std::string& text) = 0;
  // What SetIdentity kept of the row; false when nothing.
  virtual bool ReadIdentity(int32_t row, FileIdentity& out) {
    (void)row;
    (void)out;
    return false;
  }
  // A row as the run's plan takes it before the first file moves: its name,
  // its index folder, and ReadIdentity's answer. Not the run reaching the row.
  virtual bool ReadPlannedRow(int32_t row, std::string& name, std::string& indexFolder,
                              FileIdentity& identity) {
    name = ReadCell(row, kColumnName);
    indexFolder = ReadCell(row, kColumnIndexFolder);
    return ReadIdentity(row, identity);
  }
  // A row done whose copy replaced a file that no trash could take: its
  // Result cell, and where that file went from the chosen folder. A list
  // that keeps no reasons shows the text alone.
  virtual void SetKeptAside(int32_t row, const std::string& text, const std::string& keptAside) {
    (void)keptAside;
    SetResult(row, text);
  }
  // What the user chose for the row in the list. A list that takes no
  // choices leaves every row at its defaults.
  virtual RowChoice ReadChoice(int32_t row) {
    (void)row;
    return RowChoice{};
  }
  // A failed row: its Result cell and why. A list that keeps no reasons
  // shows the text alone.
  virtual void SetFailure(int32_t row, const std::string& text, RowFailure failure) {
    (void)failure;
    SetResult(row, text);
  }
};

}  // namespace zentabi
