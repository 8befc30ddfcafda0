#include "CommandLine.h"

#include <algorithm>

namespace zentabi {

namespace {

// Where the folder text would lead when typed in the working directory.
// Leading "." and ".." are taken off against it, so that `Zentabi .` and
// `Zentabi ../x` show plain paths: the working directory is the physical one
// (getcwd), so its parent is what ".." reaches. Later ones stay, as a link
// inside the name may lead elsewhere.
std::string AbsoluteFolder(std::string_view folder, std::string_view workingDirectory) {
  std::string text;
  if (folder.front() == '/' || workingDirectory.empty()) {
    text = folder;
  } else {
    text = workingDirectory;
    for (;;) {
      const size_t end = folder.find('/');
      const std::string_view part = folder.substr(0, end);
      if (part != "." && part != "..") break;
      if (part == ".." && text != "/") text.erase(std::max<size_t>(text.rfind('/'), 1));
      folder.remove_prefix(end == std::string_view::npos ? folder.size() : end);
      while (folder.starts_with('/')) folder.remove_prefix(1);
    }
    if (!text.ends_with('/')) text += '/';
    text += folder;
  }
  if (!text.ends_with('/')) text += '/';
  return text;
}

CommandLine UsageError(std::string error) {
  CommandLine line;
  line.action = CommandLine::Action::kUsageError;
  line.error = std::move(error);
  return line;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string_view>& arguments,
                             std::string_view workingDirectory) {
  std::vector<std::string_view> folders;
  bool optionsEnded = false;
  for (std::string_view argument : arguments) {
    // As getopt does: "--" ends the options, "-" alone is a name.
    if (!optionsEnded && argument.size() > 1 && argument.front() == '-') {
      if (argument == "--") {
        optionsEnded = true;
      } else if (argument == "--help") {
        return CommandLine{CommandLine::Action::kHelp, {}, {}};
      } else if (argument == "--version") {
        return CommandLine{CommandLine::Action::kVersion, {}, {}};
      } else {
        return UsageError("unknown option '" + std::string(argument) + "'");
      }
      continue;
    }
    folders.push_back(argument);
  }
  if (folders.size() > 1) return UsageError("only one folder can be opened");
  CommandLine line;
  if (folders.empty()) return line;
  if (folders.front().empty()) return UsageError("the folder name is empty");
  line.folder = AbsoluteFolder(folders.front(), workingDirectory);
  return line;
}

std::string HelpText(std::string_view programName) {
  const std::string name(programName);
  return "Usage: " + name +
         " [FOLDER]\n"
         "Sort the files lying directly in FOLDER into subfolders named after their\n"
         "first characters (A, 7, あ...). The window opens with FOLDER in its folder\n"
         "box and lists each file with its subfolder; nothing moves until Start is\n"
         "pressed and confirmed. A relative FOLDER is taken from the working\n"
         "directory, where the run log Zentabi.log is also written.\n"
         "\n"
         "  --help     display this help and exit\n"
         "  --version  output version information and exit\n"
         "  --         end of options: a FOLDER that begins with '-' follows\n"
         "\n"
         "Qt's own options are not taken; set Qt's environment variables instead\n"
         "(QT_QPA_PLATFORM, QT_SCALE_FACTOR...). Runs are recorded in\n"
         "$XDG_STATE_HOME/zentabi/runs (by default ~/.local/state/zentabi/runs) so\n"
         "that they can be undone from the window's menu.\n"
         "\n"
         "Exit status: 0 when the window was closed or help was shown, 2 when the\n"
         "command line is wrong.\n";
}

std::string VersionText(std::string_view programName, std::string_view version) {
  return std::string(programName) + ' ' + std::string(version) + '\n';
}

std::string UsageErrorLine(std::string_view programName, std::string_view error) {
  const std::string name(programName);
  return name + ": " + std::string(error) + " (usage: " + name + " [--help | --version | [--] FOLDER])\n";
}

}  // namespace zentabi
