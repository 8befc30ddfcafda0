#include "PlanScan.h"

#include <unistd.h>

#include "CommandTexts.h"
#include "ExitStatus.h"
#include "files/ErrorWords.h"
#include "journal/JournalStore.h"
#include "log/RunLog.h"
#include "plan/FolderScan.h"
#include "plan/OwnFolders.h"
#include "run/Texts.h"

namespace zentabi::cli {

int ScanPlan(const CommandRequest& request, Console& console, const FileServices& services,
             ScannedPlan& plan) {
  FolderHandle folder;
  if (const Status opened = services.OpenFolder(request.folder, folder); !opened.Ok()) {
    console.PrintLines(std::string(texts::kNotAFolder) + console.Page().ToUtf8(request.folder) + "\n" +
                       ErrorWords(opened.Errno()));
    return kExitRefused;
  }
  const std::string logPath =
      request.workingDirectory.empty() ? std::string() : LogPathFor(request.workingDirectory);
  // The same folders left out as in the window.
  const OwnFolders own(services, OwnPlacesFromEnvironment(), ::geteuid());
  OwnFoldersLeftOut leftOut{own};
  plan.count = ScanFolder(request.folder, plan.rows, services, console.Page(), logPath,
                          IndexLookup::kChooseByCost, nullptr, &leftOut, request.indexStyle);
  plan.ownLeftOut = leftOut.count;
  return kExitDone;
}

PlanOutcomeCounts CountOutcomes(const ScannedPlan& plan, int32_t method) {
  PlanOutcomeCounts counts;
  for (const auto& [row, flags] : plan.rows.Flagged()) {
    (void)row;
    counts.Add(PlanMark{flags, (flags & kPlanEntryIsLink) != 0}, method);
  }
  return counts;
}

std::string PlanSummary(const ScannedPlan& plan, const PlanOutcomeCounts& counts) {
  std::string text = texts::kFilesBefore + std::to_string(plan.count) + texts::kCountAfter;
  if (const std::string words = PlanCountWords(counts); !words.empty()) text += "\n" + words;
  if (const std::string hidden = HiddenFilesLine(counts); !hidden.empty()) text += "\n" + hidden;
  if (plan.ownLeftOut > 0) {
    text += "\n" + std::string(zentabi::texts::kOwnFoldersLeftOutBefore) + std::to_string(plan.ownLeftOut) +
            zentabi::texts::kOwnFoldersLeftOutAfter;
  }
  return text;
}

}  // namespace zentabi::cli
