// --list: the plan on standard output, one row a line (or three NUL-ended
// fields with -z), the count and the marks' summary on standard error. In a
// reading index style every row has a fourth field, its reading, and so a
// third, its mark, empty where it has none.
#include <string_view>

#include "Commands.h"
#include "ExitStatus.h"
#include "NameEscape.h"
#include "PlanScan.h"
#include "run/Options.h"

namespace zentabi::cli {

namespace {

// Written in pieces this large: a million rows never wait on a line each.
constexpr size_t kWriteAt = 1 << 16;

// The mark as a word a script can match, the same in every locale.
std::string_view MarkWord(PlanOutcome outcome) {
  switch (outcome) {
    case PlanOutcome::kFails:
      return "fails";
    case PlanOutcome::kReplaces:
      return "replaces";
    case PlanOutcome::kMovesFolder:
      return "folder";
    case PlanOutcome::kKeepsBoth:
    case PlanOutcome::kStays:
    case PlanOutcome::kNone:
      break;
  }
  return {};
}

void AddWord(std::string& words, std::string_view word) {
  if (!words.empty()) words += ',';
  words += word;
}

// The outcome's word under the clash choice, "keeps-both" for a file that
// goes in beside one of its name, then "hidden" for a file named with a
// leading "." that goes: "replaces,hidden".
std::string MarkWords(PlanFlags flags, MoveMethod method, ClashChoice clash) {
  bool keepsBoth = false;
  const PlanOutcome outcome = OutcomeUnder(flags, method, clash, keepsBoth);
  std::string words(MarkWord(outcome));
  if (keepsBoth) AddWord(words, "keeps-both");
  if ((flags & kPlanDotName) && outcome != PlanOutcome::kFails) AddWord(words, "hidden");
  return words;
}

class PlanWriter {
 public:
  explicit PlanWriter(std::FILE* out) : m_out(out) { m_buffer.reserve(kWriteAt * 2); }

  // reading: null in the first character's style, which writes no such field.
  void Row(std::string_view name, std::string_view indexFolder, std::string_view mark,
           const std::string_view* reading, bool raw) {
    if (raw) {
      Field(name);
      Field(indexFolder);
      Field(mark);
      if (reading != nullptr) Field(*reading);
      return;
    }
    m_buffer += EscapedName(name);
    m_buffer += '\t';
    m_buffer += EscapedName(indexFolder);
    if (!mark.empty() || reading != nullptr) {
      m_buffer += '\t';
      m_buffer += mark;
    }
    if (reading != nullptr) {
      m_buffer += '\t';
      m_buffer += EscapedName(*reading);
    }
    m_buffer += '\n';
    if (m_buffer.size() >= kWriteAt) Flush();
  }

  // False when a byte could not be written (a full disk, a closed pipe).
  bool Finish() {
    Flush();
    return m_written && std::fflush(m_out) == 0 && !std::ferror(m_out);
  }

 private:
  void Field(std::string_view bytes) {
    m_buffer += bytes;
    m_buffer += '\0';
    if (m_buffer.size() >= kWriteAt) Flush();
  }

  void Flush() {
    if (m_buffer.empty()) return;
    m_written = std::fwrite(m_buffer.data(), 1, m_buffer.size(), m_out) == m_buffer.size() && m_written;
    m_buffer.clear();
  }

  std::FILE* m_out;
  std::string m_buffer;
  bool m_written = true;
};

}  // namespace

int ListFolder(const CommandRequest& request, Console& console, const FileServices& services) {
  ScannedPlan plan;
  if (const int status = ScanPlan(request, console, services, plan); status != kExitDone) return status;
  const MoveMethod method = request.copyThenDelete ? kCopyThenDelete : kMoveDirectly;

  const bool readings = IsReadingStyle(request.indexStyle);
  PlanWriter writer(console.Out());
  const auto& flagged = plan.rows.Flagged();
  auto nextFlagged = flagged.begin();
  for (int32_t row = 0; row < plan.rows.Count(); ++row) {
    std::string mark;
    if (nextFlagged != flagged.end() && nextFlagged->first == row) {
      mark = MarkWords(nextFlagged->second, method, plan.rows.Clash());
      ++nextFlagged;
    }
    // What it would have met does not matter: it does not go.
    if (plan.rows.LeftOut(row)) mark = kExcludedWord;
    // A plan file's row whose file changed since it was written.
    if (row >= plan.count) mark = "fails";
    const std::string_view reading = plan.rows.Reading(row);
    writer.Row(plan.rows.Name(row), plan.rows.IndexFolder(row), mark, readings ? &reading : nullptr,
               request.nulSeparated);
  }
  const bool written = writer.Finish();
  console.PrintLines(PlanSummary(plan, CountOutcomes(plan, method)));
  return written ? kExitDone : kExitSomeStayed;
}

}  // namespace zentabi::cli
