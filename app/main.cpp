// Zentabi: files one folder's files into index folders named after their
// first characters.
#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include <atomic>

#include "CSorterApp.h"
#include "CommandLine.h"
#include "Commands.h"
#include "Console.h"
#include "TerminationWatch.h"
#include "Version.h"
#include "files/FileServices.h"
#include "naming/CodePage.h"

namespace {

std::string_view ProgramName(const char* argv0) {
  std::string_view name = argv0 != nullptr ? argv0 : "";
  if (const size_t slash = name.rfind('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
  return name.empty() ? "Zentabi" : name;
}

// A help text that could not be written (a closed pipe) is a failure.
int Print(std::FILE* stream, const std::string& text, int exitCode) {
  std::fputs(text.c_str(), stream);
  return std::fflush(stream) == 0 && !std::ferror(stream) ? exitCode : 1;
}

// --list, --run and --undo: no Qt application is made, so no display is needed.
int RunWithoutWindow(const zentabi::CommandLine& commandLine, const std::string& workingDirectory) {
  zentabi::cli::CommandRequest request;
  request.folder = commandLine.folder;
  request.workingDirectory = workingDirectory;
  request.nulSeparated = commandLine.nulSeparated;
  request.copyThenDelete = commandLine.copyThenDelete;
  request.noLog = commandLine.noLog;
  request.yes = commandLine.yes;
  request.giveUp = commandLine.giveUp;
  request.indexStyle = commandLine.indexStyle;
  request.patterns.excluded = commandLine.excluded;
  request.patterns.only = commandLine.only;
  request.onClash = commandLine.onClash;
  request.planFile = commandLine.planFile;
  zentabi::cli::Console console(stdout, stderr, zentabi::ActiveCodePage());
  const zentabi::FileServices services;
  std::atomic<int16_t> abort{0};
  switch (commandLine.action) {
    case zentabi::CommandLine::Action::kList:
      return zentabi::cli::ListFolder(request, console, services);
    case zentabi::CommandLine::Action::kRun:
      return zentabi::cli::RunFolder(request, console, services, abort);
    default:
      return zentabi::cli::UndoNewestRun(request, console, services, abort);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Before Qt starts: Qt may switch a non-UTF-8 character type to UTF-8.
  zentabi::SelectActiveCodePageFromLocale();

  const std::string_view programName = ProgramName(argc > 0 ? argv[0] : nullptr);
  std::string workingDirectory;
  if (!zentabi::FileServices().CurrentDirectory(workingDirectory).Ok()) workingDirectory.clear();
  const zentabi::CommandLine commandLine = zentabi::ParseCommandLine(
      std::vector<std::string_view>(argv + std::min(argc, 1), argv + argc), workingDirectory);
  switch (commandLine.action) {
    case zentabi::CommandLine::Action::kList:
    case zentabi::CommandLine::Action::kRun:
    case zentabi::CommandLine::Action::kUndo:
      return RunWithoutWindow(commandLine, workingDirectory);
    case zentabi::CommandLine::Action::kHelp:
      return Print(stdout, zentabi::HelpText(programName), 0);
    case zentabi::CommandLine::Action::kVersion:
      return Print(stdout, zentabi::VersionText(programName, ZENTABI_VERSION), 0);
    case zentabi::CommandLine::Action::kUsageError:
      Print(stderr, zentabi::UsageErrorLine(programName, commandLine.error, commandLine.meant), 2);
      return 2;
    case zentabi::CommandLine::Action::kOpen:
      break;
  }

  // Before Qt starts its threads; a logout from here on stops a run as its
  // abort button would, rather than killing it mid-file.
  kit::CatchTerminationSignals();
  CSorterApp app;
  app.m_startFolder = commandLine.folder;
  // The command line is ours alone: Qt sees the program name only, so that a
  // folder named like one of its options is never taken by it.
  int qtArgc = argc > 0 ? 1 : 0;
  return app.Run(qtArgc, argv);
}
