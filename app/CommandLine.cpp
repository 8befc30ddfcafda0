/*
 * Turns the program's arguments into one CommandLine value and builds the texts for help, version
 * and usage errors; nothing here prints or touches the disk. The parser walks the arguments once
 * to collect the mode, modifiers, patterns and folder names, and checks the modifiers against the
 * mode only afterwards, since a mode may stand behind the modifiers it governs. The first fault
 * found ends the parse: its message travels with the mode known by then, and that mode later picks
 * the usage shown beside it. No state is kept between calls.
 */
#include "CommandLine.h"

#include <algorithm>
#include <utility>

namespace zentabi {

namespace {

// Where the folder text would lead when typed in the working directory.
// Leading "." and ".." are taken off against it, so that `Zentabi .` and
// `Zentabi ../x` show plain paths: the working directory is the physical one
// (getcwd), so its parent is what ".." reaches. Later ones stay, as a link
// inside the name may lead elsewhere.
std::string AbsoluteFolder(std::string_view folder, std::string_view workingDirectory) {
  // The folder must not be empty, as front() is read at once; ParseCommandLine refuses an empty
  // name first. Typed in /home/u, "." gives "/home/u/", "../x" gives "/home/x/" and "/tmp" gives
  // "/tmp/".
  std::string text;
  // With no working directory to stand on, a relative name stays as typed, its leading ".."
  // included.
  if (folder.front() == '/' || workingDirectory.empty()) {
    text = folder;
  } else {
    text = workingDirectory;
    for (;;) {
      const size_t end = folder.find('/');
      const std::string_view part = folder.substr(0, end);
      if (part != "." && part != "..") break;
      // Cuts the last component but keeps the root's slash: "/home/u" becomes "/home", and
      // "/home", whose last slash is at 0, becomes "/" and not an empty text. At "/" itself a
      // further ".." changes nothing.
      if (part == ".." && text != "/") text.erase(std::max<size_t>(text.rfind('/'), 1));
      // The slash after the part stays for the loop below, which also swallows doubled ones, so
      // ".//x" leaves "x". A name made of dots alone ends up empty, and its empty part then ends
      // the outer loop.
      folder.remove_prefix(end == std::string_view::npos ? folder.size() : end);
      while (folder.starts_with('/')) folder.remove_prefix(1);
    }
    // The root already ends in a slash; adding another would give "//x".
    if (!text.ends_with('/')) text += '/';
    text += folder;
  }
  // A name typed with its own slash at the end does not get a second one.
  if (!text.ends_with('/')) text += '/';
  return text;
}

// Starts from a fresh CommandLine, so nothing parsed before the fault reaches the caller except
// the mode, passed as meant.
CommandLine UsageError(std::string error, CommandLine::Action meant = CommandLine::Action::kOpen) {
  CommandLine line;
  line.action = CommandLine::Action::kUsageError;
  line.error = std::move(error);
  line.meant = meant;
  return line;
}

using Action = CommandLine::Action;

// Gives the option's spelling for messages. The empty text for other actions is never shown, as
// the callers here deal with kOpen before they ask.
const char* ModeOption(Action action) {
  switch (action) {
    case Action::kList:
      return "--list";
    case Action::kRun:
      return "--run";
    case Action::kUndo:
      return "--undo";
    default:
      return "";
  }
}

// Which modes take a modifier; the window takes none.
bool Takes(Action mode, std::string_view option) {
  // Expects options as ParseCommandLine stores them: --index, --on-clash and --plan joined to
  // their word by "=", --exclude and --only bare. A new modifier needs a line here, or it is
  // refused in every mode.
  if (option == "-z") return mode == Action::kList;
  if (option == "--copy-then-delete") return mode == Action::kList || mode == Action::kRun;
  if (option == "--no-log" || option == "--yes") return mode == Action::kRun || mode == Action::kUndo;
  if (option == "--give-up") return mode == Action::kUndo;
  if (option.starts_with("--index=") || option.starts_with("--on-clash=") || option.starts_with("--plan="))
    return mode == Action::kList || mode == Action::kRun;
  if (option == "--exclude" || option == "--only") return mode == Action::kList || mode == Action::kRun;
  return false;
}

// Spelled without "=", so size() + 1 is where the word starts in the joined form.
constexpr std::string_view kIndexOption = "--index";
constexpr std::string_view kClashOption = "--on-clash";
constexpr std::string_view kPlanOption = "--plan";

// The words of --on-clash, as a script writes them.
bool ClashFromWord(std::string_view word, ClashChoice& choice) {
  // Words must match exactly, in lower case. On any other word choice is left as it was;
  // kMethodDefault has no word and results only from not giving the option.
  if (word == "skip") {
    choice = ClashChoice::kLeave;
  } else if (word == "both") {
    choice = ClashChoice::kKeepBoth;
  } else if (word == "replace") {
    choice = ClashChoice::kReplace;
  } else {
    return false;
  }
  return true;
}

// "--exclude" or "--only", bare or with "=PATTERN"; empty for any other.
std::string_view PatternOption(std::string_view argument) {
  // The character after the name must be "=", so "--only=*.txt" is recognised and "--onlyx" is
  // not. The result views a string literal, not the argument, so it can be stored freely.
  for (const std::string_view option : {std::string_view("--exclude"), std::string_view("--only")}) {
    if (argument == option ||
        (argument.starts_with(option) && argument.substr(option.size()).starts_with('='))) {
      return option;
    }
  }
  return {};
}

}  // namespace

// The argument views need to live only until the return, as the result owns copies of its texts.
// When several things are wrong, the order of the checks decides which one is reported: faults met
// during the walk first, then bad words, modifiers that do not fit the mode, patterns, and folders
// last.
CommandLine ParseCommandLine(const std::vector<std::string_view>& arguments,
                             std::string_view workingDirectory) {
  std::vector<std::string_view> folders;
  // Some of these views point into the three strings below, so they are added only after the walk,
  // when those strings no longer change.
  std::vector<std::string_view> modifiers;
  std::string indexGiven;  // the last --index, as "--index=WORD"
  std::string clashGiven;  // the last --on-clash, as "--on-clash=WORD"
  std::string planGiven;   // the last --plan, as "--plan=FILE"
  std::vector<std::pair<std::string_view, std::string>> patterns;  // each --exclude, --only and its pattern
  Action mode = Action::kOpen;
  // Once set, everything that follows is a folder name, even "--list".
  bool optionsEnded = false;
  for (size_t at = 0; at < arguments.size(); ++at) {
    const std::string_view argument = arguments[at];
    // As getopt does: "--" ends the options, "-" alone is a name.
    if (!optionsEnded && argument.size() > 1 && argument.front() == '-') {
      if (argument == "--") {
        optionsEnded = true;
      } else if (argument == "--help") {
        // Wins over all that follows it, but not over a fault before it: "--list --help x y" shows
        // the help, "--bogus --help" is an error.
        return CommandLine{Action::kHelp, {}, {}};
      } else if (argument == "--version") {
        return CommandLine{Action::kVersion, {}, {}};
      } else if (argument == "--list" || argument == "--run" || argument == "--undo") {
        const Action chosen = argument == "--list"  ? Action::kList
                              : argument == "--run" ? Action::kRun
                                                    : Action::kUndo;
        // Repeating the same mode is harmless; a second, different one is refused, and the usage
        // then shown is that of the first.
        if (mode != Action::kOpen && mode != chosen) {
          return UsageError(
              std::string(ModeOption(mode)) + " and " + std::string(argument) + " cannot be given together",
              mode);
        }
        mode = chosen;
      } else if (argument == "-z" || argument == "--copy-then-delete" || argument == "--no-log" ||
                 argument == "--yes" || argument == "--give-up") {
        modifiers.push_back(argument);
      } else if (argument == kIndexOption || argument.starts_with("--index=")) {
        // As getopt_long takes a required value: "--index=row" or "--index row".
        if (argument == kIndexOption) {
          // The next argument is taken as the value whatever it looks like, so "--exclude -z"
          // excludes files named "-z" and sets no modifier. Only the end of the line counts as a
          // missing value.
          if (at + 1 == arguments.size()) return UsageError("--index needs a style: char, row or kana", mode);
          // Joined with "=" so that both spellings are handled alike later. Each further --index
          // replaces the one before, and only the last word is checked.
          indexGiven = "--index=" + std::string(arguments[++at]);
        } else {
          indexGiven = argument;
        }
      } else if (const std::string_view option = PatternOption(argument); !option.empty()) {
        // As --index: "--exclude=PATTERN" or "--exclude PATTERN".
        if (argument == option) {
          if (at + 1 == arguments.size()) return UsageError(std::string(option) + " needs a pattern", mode);
          // Unlike --index, every pattern is kept, in the order typed.
          patterns.emplace_back(option, std::string(arguments[++at]));
        } else {
          patterns.emplace_back(option, std::string(argument.substr(option.size() + 1)));
        }
        // Only the bare name goes into the modifiers, for the check against the mode; the pattern
        // text is checked on its own below.
        modifiers.push_back(option);
      } else if (argument == kClashOption || argument.starts_with("--on-clash=")) {
        if (argument == kClashOption) {
          if (at + 1 == arguments.size()) return UsageError("--on-clash needs skip, both or replace", mode);
          clashGiven = "--on-clash=" + std::string(arguments[++at]);
        } else {
          clashGiven = argument;
        }
      } else if (argument == kPlanOption || argument.starts_with("--plan=")) {
        if (argument == kPlanOption) {
          if (at + 1 == arguments.size()) return UsageError("--plan needs a file", mode);
          planGiven = "--plan=" + std::string(arguments[++at]);
        } else {
          planGiven = argument;
        }
      } else {
        // Short options cannot be bundled, and long ones cannot be abbreviated: "-zz" and "--ind"
        // both end here. The usage follows the mode seen so far, so "--bogus --list" shows the
        // window's.
        return UsageError("unknown option '" + std::string(argument) + "'", mode);
      }
      continue;
    }
    folders.push_back(argument);
  }
  CommandLine line;
  line.action = mode;
  if (!indexGiven.empty()) {
    modifiers.push_back(indexGiven);
    const std::string_view word = std::string_view(indexGiven).substr(kIndexOption.size() + 1);
    // A bad word is reported only where the mode takes the option. "--undo --index=bad" passes
    // here and is refused below, because --index does not go with --undo.
    if (Takes(mode, indexGiven) && !IndexStyleFromWord(word, line.indexStyle)) {
      return UsageError("--index takes char, row or kana, not '" + std::string(word) + "'", mode);
    }
  }
  if (!clashGiven.empty()) {
    modifiers.push_back(clashGiven);
    const std::string_view word = std::string_view(clashGiven).substr(kClashOption.size() + 1);
    // An empty word, as in "--on-clash=", is refused here too.
    if (Takes(mode, clashGiven) && !ClashFromWord(word, line.onClash)) {
      return UsageError("--on-clash takes skip, both or replace, not '" + std::string(word) + "'", mode);
    }
  }
  if (!planGiven.empty()) {
    modifiers.push_back(planGiven);
    // Kept as typed: unlike the folder, the file name is not made absolute here.
    line.planFile = planGiven.substr(kPlanOption.size() + 1);
    if (Takes(mode, planGiven) && line.planFile.empty()) return UsageError("--plan needs a file", mode);
  }
  // The view is copied, so it can be cut down to the option's name for the message. Modifiers are
  // checked as typed, with --index, --on-clash and --plan last: "--undo --index=row -z" complains
  // about -z.
  for (std::string_view modifier : modifiers) {
    if (!Takes(mode, modifier)) {
      if (modifier.starts_with("--index=")) modifier = kIndexOption;
      if (modifier.starts_with("--on-clash=")) modifier = kClashOption;
      if (modifier.starts_with("--plan=")) modifier = kPlanOption;
      // Without a mode no modifier is valid, so each counts as unknown to the window's form.
      if (mode == Action::kOpen) return UsageError("unknown option '" + std::string(modifier) + "'");
      return UsageError(std::string(modifier) + " does not go with " + ModeOption(mode), mode);
    }
    // Or-ing keeps a flag that an earlier turn of the loop has set.
    line.nulSeparated |= modifier == "-z";
    line.copyThenDelete |= modifier == "--copy-then-delete";
    line.noLog |= modifier == "--no-log";
    line.yes |= modifier == "--yes";
    line.giveUp |= modifier == "--give-up";
  }
  // Runs after the mode check, so that a pattern given to --undo is reported as a misplaced option
  // and not as a bad pattern.
  for (const auto& [option, pattern] : patterns) {
    // A name holds no "/": such a pattern would leave nothing out, silently.
    if (pattern.empty() || pattern.find('/') != std::string::npos) {
      return UsageError(std::string(option) + " takes a pattern of a file name, not '" + pattern + "'", mode);
    }
    (option == "--only" ? line.only : line.excluded).push_back(pattern);
  }
  if (mode == Action::kUndo) {
    // Undo takes back the newest run, wherever it was.
    if (!folders.empty()) return UsageError("--undo takes no folder", mode);
    // Leaves before the checks below, which would demand a folder for any mode but the window's.
    return line;
  }
  if (folders.size() > 1) {
    return UsageError(
        mode == Action::kOpen ? "only one folder can be opened" : "only one folder can be given", mode);
  }
  if (folders.empty()) {
    // The window may start with no folder, and line.folder then stays empty.
    if (mode == Action::kOpen) return line;
    return UsageError(std::string(ModeOption(mode)) + " needs a folder", mode);
  }
  // An argument of no characters still counts as a folder, so it gets past the check above and
  // must stop before AbsoluteFolder reads its first character.
  if (folders.front().empty()) return UsageError("the folder name is empty", mode);
  line.folder = AbsoluteFolder(folders.front(), workingDirectory);
  return line;
}

// The text is written by hand and not derived from Takes or the parser, so a changed option has to
// be changed here as well. Neighbouring literals are merged by the compiler; a "+" is needed only
// around the name.
std::string HelpText(std::string_view programName) {
  const std::string name(programName);
  return "Usage: " + name +
         " [FOLDER]\n"
         "  or:  " +
         name +
         " --list [--copy-then-delete] [--index=STYLE]\n"
         "             [--exclude=PATTERN]... [--only=PATTERN]... [--on-clash=WHAT]\n"
         "             [--plan FILE] [-z] FOLDER\n"
         "  or:  " +
         name +
         " --run [--copy-then-delete] [--index=STYLE]\n"
         "             [--exclude=PATTERN]... [--only=PATTERN]... [--on-clash=WHAT]\n"
         "             [--plan FILE] [--no-log] [--yes] FOLDER\n"
         "  or:  " +
         name +
         " --undo [--give-up] [--no-log] [--yes]\n"
         "Sort the files lying directly in FOLDER into subfolders named after their\n"
         "first characters (A, 7, あ...). The window opens with FOLDER in its folder\n"
         "box and lists each file with its subfolder; nothing moves until Start is\n"
         "pressed and confirmed. A relative FOLDER is taken from the working\n"
         "directory, where the run log Zentabi.log is also written.\n"
         "--list, --run and --undo do the same without a window or a display.\n"
         "--index=STYLE names the subfolders of --list and --run: char, the default,\n"
         "by the first character as above; row, by the 五十音 row of the name's\n"
         "reading (がっこう.txt and 東京.txt into か行); kana, by the reading's first\n"
         "kana (か). In row and kana, Latin letters and digits go by their ASCII\n"
         "capital or digit (Ａｐｐｌｅ.txt into A), and --list adds each name's\n"
         "reading as a fourth field.\n"
         "--exclude=PATTERN leaves out the files whose names match the shell pattern\n"
         "(*, ?, [...]; a leading dot is matched as any byte): they are not moved\n"
         "and --list marks them excluded. With --only=PATTERN only the files whose\n"
         "names match go. Both can be given more than once; --exclude wins.\n"
         "\n"
         "  --list FOLDER       print the plan, one file a line: name, subfolder, mark\n"
         "  -z                  with --list, raw names, each field ending in NUL\n"
         "  --run FOLDER        sort FOLDER, asking first on a terminal\n"
         "  --undo              take back the newest run that can be, asking first\n"
         "  --give-up           with --undo, give up a run whose folder is away, for good\n"
         "  --copy-then-delete  copy each file, then delete the original\n"
         "  --index=STYLE       with --list or --run, name subfolders by char, row or kana\n"
         "  --exclude=PATTERN   with --list or --run, leave out the files it matches\n"
         "  --only=PATTERN      with --list or --run, leave out the files it does not\n"
         "  --on-clash=WHAT     on a taken name: skip, both ('name (2).ext') or replace\n"
         "  --plan FILE         the rows of FILE, as --list -z writes them\n"
         "  --no-log            write no run log\n"
         "  --yes               ask nothing; needed where no terminal can be asked\n"
         "  --help              display this help and exit\n"
         "  --version           output version information and exit\n"
         "  --                  end of options: a FOLDER that begins with '-' follows\n"
         "\n"
         "Qt's own options are not taken; set Qt's environment variables instead\n"
         "(QT_QPA_PLATFORM, QT_SCALE_FACTOR...). Runs are recorded in\n"
         "$XDG_STATE_HOME/zentabi/runs (by default ~/.local/state/zentabi/runs) so\n"
         "that they can be undone from the window's menu or with --undo.\n"
         "\n"
         "Exit status: 0 when the window was closed or help was shown, or every file\n"
         "was done; 1 when some files failed or stayed; 2 when the command line is\n"
         "wrong, FOLDER is no folder, or --yes is missing without a terminal; 3 when\n"
         "the run or undo could not start (another run or undo holds the folder or\n"
         "the record); 128 plus the signal's number (130 for Ctrl+C, 143 for\n"
         "SIGTERM) when a signal stopped it.\n";
}

// The name becomes a std::string first, as two string_views cannot be joined with "+".
std::string VersionText(std::string_view programName, std::string_view version) {
  return std::string(programName) + ' ' + std::string(version) + '\n';
}

// Puts the fault and the usage on a single line, for example "Zentabi: --plan needs a file (usage:
// Zentabi --list ... FOLDER)". The meant value is the mode at the moment the parse failed; values
// without a usage of their own get the window's.
std::string UsageErrorLine(std::string_view programName, std::string_view error, CommandLine::Action meant) {
  const std::string name(programName);
  std::string usage;
  switch (meant) {
    case Action::kList:
      usage = name + " --list [--copy-then-delete] [--index=STYLE] [-z] [--] FOLDER";
      break;
    case Action::kRun:
      usage = name + " --run [--copy-then-delete] [--index=STYLE] [--no-log] [--yes] [--] FOLDER";
      break;
    case Action::kUndo:
      usage = name + " --undo [--give-up] [--no-log] [--yes]";
      break;
    default:
      usage = name + " [--help | --version | [--] FOLDER]";
      break;
  }
  return name + ": " + std::string(error) + " (usage: " + usage + ")\n";
}

}  // namespace zentabi
