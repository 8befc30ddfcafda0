// The command line as a table: what each argument list opens or prints. The
// folder is the argument's bytes, made absolute against the working folder
// given; whether it exists is the window's business, not the parser's.
#include "CommandLine.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace zentabi {
namespace {

using Action = CommandLine::Action;

// One command line and what the parser must make of it. The arguments leave out the program's
// name, and the views point at string literals, which outlive the table.
struct Case {
  const char* label;
  std::vector<std::string_view> arguments;
  std::string_view workingDirectory;
  Action action;
  // Expected with exactly one final slash; empty when no folder is to be opened or none was given.
  std::string folder;
};

TEST(CommandLineTest, ArgumentsGiveTheFolderTextOrWhatToPrint) {
  // Leading dots are resolved on the text alone: from /home/u, "../../v/x" drops u, then home, and
  // gives /v/x/, while at the root a further ".." has no effect. A ".." after a name is kept,
  // since that name may be a symbolic link whose parent lies elsewhere. With no working folder
  // known, a relative name stays relative.
  const std::vector<Case> cases = {
      {"none", {}, "/home/u", Action::kOpen, ""},
      {"absolute", {"/srv/写真"}, "/home/u", Action::kOpen, "/srv/写真/"},
      {"absolute with a final slash", {"/srv/写真/"}, "/home/u", Action::kOpen, "/srv/写真/"},
      {"relative", {"写真"}, "/home/u", Action::kOpen, "/home/u/写真/"},
      {"relative with a final slash", {"a/b/"}, "/home/u", Action::kOpen, "/home/u/a/b/"},
      {"relative in the root", {"tmp"}, "/", Action::kOpen, "/tmp/"},
      {"the working folder itself", {"."}, "/home/u", Action::kOpen, "/home/u/"},
      {"dot slash before a name", {".//./x"}, "/home/u", Action::kOpen, "/home/u/x/"},
      {"parent", {".."}, "/home/u", Action::kOpen, "/home/"},
      {"beside the working folder", {"../../v/x"}, "/home/u", Action::kOpen, "/v/x/"},
      {"above the root", {"../.."}, "/", Action::kOpen, "/"},
      {"dot-dot within the name stays", {"a/../b"}, "/home/u", Action::kOpen, "/home/u/a/../b/"},
      {"a name beginning with dots", {"..x"}, "/home/u", Action::kOpen, "/home/u/..x/"},
      {"relative when the working folder is unknown", {"x"}, "", Action::kOpen, "x/"},
      {"a folder that does not exist", {"/nowhere/at all"}, "/", Action::kOpen, "/nowhere/at all/"},
      {"bytes that are not UTF-8", {"\x82\xA0\xFA\x54"}, "/d", Action::kOpen, "/d/\x82\xA0\xFA\x54/"},
      {"lone dash is a name", {"-"}, "/d", Action::kOpen, "/d/-/"},
      {"double dash, then a name beginning with a dash", {"--", "-x"}, "/d", Action::kOpen, "/d/-x/"},
      {"double dash, then --help as a name", {"--", "--help"}, "/d", Action::kOpen, "/d/--help/"},
      {"help", {"--help"}, "/d", Action::kHelp, ""},
      {"help after a folder", {"x", "--help"}, "/d", Action::kHelp, ""},
      {"version", {"--version"}, "/d", Action::kVersion, ""},
      {"unknown option", {"--frobnicate"}, "/d", Action::kUsageError, ""},
      {"short option", {"-h"}, "/d", Action::kUsageError, ""},
      {"Qt's platform option", {"-platform", "offscreen"}, "/d", Action::kUsageError, ""},
      {"help with a value", {"--help=all"}, "/d", Action::kUsageError, ""},
      {"two folders", {"/a", "/b"}, "/d", Action::kUsageError, ""},
      {"two folders after a double dash", {"--", "/a", "-b"}, "/d", Action::kUsageError, ""},
      {"empty name", {""}, "/d", Action::kUsageError, ""},
  };
  for (const Case& c : cases) {
    const CommandLine line = ParseCommandLine(c.arguments, c.workingDirectory);
    EXPECT_EQ(line.action, c.action) << c.label;
    EXPECT_EQ(line.folder, c.folder) << c.label;
    // Compares two truth values: an error text must be there for a usage error and must be missing
    // for every other action.
    EXPECT_EQ(line.error.empty(), c.action != Action::kUsageError) << c.label;
  }
}

// --index takes its word joined by "=" or as the next argument, as
// getopt_long takes a required value, and goes with --list and --run only.
TEST(CommandLineTest, IndexTakesItsStyleWithListAndRun) {
  struct IndexCase {
    const char* label;
    std::vector<std::string_view> arguments;
    Action action;
    // A refused line is expected to carry the default style even where it named a valid one, as
    // "--undo --index=row" does.
    IndexStyle style;
    std::string error;  // kUsageError: the line's fault
  };
  // The error texts tell two refusals apart: with --undo the option is known but does not fit,
  // while without --list, --run or --undo it counts as unknown. After "--" a word is a folder even
  // if it is also a style, so "kana" there leaves the style at row.
  const std::vector<IndexCase> cases = {
      {"default", {"--list", "x"}, Action::kList, IndexStyle::kFirstCharacter, ""},
      {"char", {"--list", "--index=char", "x"}, Action::kList, IndexStyle::kFirstCharacter, ""},
      {"row", {"--list", "--index=row", "x"}, Action::kList, IndexStyle::kSyllabaryRow, ""},
      {"kana after the folder", {"--run", "x", "--index=kana"}, Action::kRun, IndexStyle::kKana, ""},
      {"the word apart", {"--index", "row", "--run", "x"}, Action::kRun, IndexStyle::kSyllabaryRow, ""},
      {"the last one counts",
       {"--list", "--index=row", "--index", "kana", "x"},
       Action::kList,
       IndexStyle::kKana,
       ""},
      {"a folder named like a word, after --",
       {"--list", "--index=row", "--", "kana"},
       Action::kList,
       IndexStyle::kSyllabaryRow,
       ""},
      {"an unknown word",
       {"--list", "--index=rows", "x"},
       Action::kUsageError,
       IndexStyle::kFirstCharacter,
       "--index takes char, row or kana, not 'rows'"},
      {"words are lower case",
       {"--run", "--index", "Row", "x"},
       Action::kUsageError,
       IndexStyle::kFirstCharacter,
       "--index takes char, row or kana, not 'Row'"},
      {"an empty word",
       {"--list", "--index=", "x"},
       Action::kUsageError,
       IndexStyle::kFirstCharacter,
       "--index takes char, row or kana, not ''"},
      {"no word",
       {"--list", "x", "--index"},
       Action::kUsageError,
       IndexStyle::kFirstCharacter,
       "--index needs a style: char, row or kana"},
      {"with undo",
       {"--undo", "--index=row"},
       Action::kUsageError,
       IndexStyle::kFirstCharacter,
       "--index does not go with --undo"},
      {"with the window",
       {"--index", "row", "x"},
       Action::kUsageError,
       IndexStyle::kFirstCharacter,
       "unknown option '--index'"},
  };
  // Names the row in every failure of this pass, so the checks below need no label of their own.
  for (const IndexCase& c : cases) {
    SCOPED_TRACE(c.label);
    const CommandLine line = ParseCommandLine(c.arguments, "/d");
    EXPECT_EQ(line.action, c.action);
    EXPECT_EQ(line.indexStyle, c.style);
    EXPECT_EQ(line.error, c.error);
    if (c.action != Action::kUsageError) {
      // The accepted rows name the folder x, except the one that gives kana after "--"; both are
      // made absolute against /d.
      EXPECT_TRUE(line.folder == "/d/x/" || line.folder == "/d/kana/");
    }
  }
  // The parser also reports in meant which form of the command the user was after, so the usage
  // shown is the one for --list and not the general one.
  const CommandLine wrong = ParseCommandLine({"--list", "--index=rows", "x"}, "/");
  EXPECT_EQ(
      UsageErrorLine("Zentabi", wrong.error, wrong.meant),
      "Zentabi: --index takes char, row or kana, not 'rows' (usage: Zentabi --list [--copy-then-delete] "
      "[--index=STYLE] [-z] [--] FOLDER)\n");
}

// --exclude and --only take a pattern joined by "=" or as the next
// argument, as often as given, with --list and --run only; a pattern that
// could match no name is refused rather than leaving nothing out.
TEST(CommandLineTest, ExcludeAndOnlyTakeTheirPatternsWithListAndRun) {
  // Both lists are compared in the order given, so a parser that sorted or merged the patterns
  // would fail the "repeated, in order" row.
  struct PatternCase {
    const char* label;
    std::vector<std::string_view> arguments;
    Action action;
    std::vector<std::string> excluded;
    std::vector<std::string> only;
    std::string error;
  };
  // The value starts after the first equals sign, so "--only==x" gives the pattern "=x". When the
  // pattern stands apart, the next argument is taken whatever it looks like, even "--yes". Option
  // names must match in full: "--excluded" is not read as "--exclude" with something left over. An
  // empty pattern and one with a slash are refused alike, because no file name is empty or holds a
  // slash.
  const std::vector<PatternCase> cases = {
      {"joined", {"--list", "--exclude=*.tmp", "x"}, Action::kList, {"*.tmp"}, {}, ""},
      {"apart", {"--run", "--exclude", "*.tmp", "x"}, Action::kRun, {"*.tmp"}, {}, ""},
      {"repeated, in order",
       {"--run", "--exclude=b", "--exclude", "a", "x"},
       Action::kRun,
       {"b", "a"},
       {},
       ""},
      {"only and exclude",
       {"--list", "--only=*.jpg", "--exclude=.*", "x"},
       Action::kList,
       {".*"},
       {"*.jpg"},
       ""},
      {"a pattern like an option", {"--list", "--exclude", "--yes", "x"}, Action::kList, {"--yes"}, {}, ""},
      {"a pattern with an equals sign", {"--list", "--only==x", "x"}, Action::kList, {}, {"=x"}, ""},
      {"bytes that are not UTF-8", {"--list", "--exclude=\xFF*", "x"}, Action::kList, {"\xFF*"}, {}, ""},
      {"a folder after --", {"--list", "--exclude=a", "--", "--only"}, Action::kList, {"a"}, {}, ""},
      {"no pattern", {"--list", "x", "--exclude"}, Action::kUsageError, {}, {}, "--exclude needs a pattern"},
      {"an empty pattern",
       {"--list", "--only=", "x"},
       Action::kUsageError,
       {},
       {},
       "--only takes a pattern of a file name, not ''"},
      {"a slash",
       {"--run", "--exclude", "sub/*", "x"},
       Action::kUsageError,
       {},
       {},
       "--exclude takes a pattern of a file name, not 'sub/*'"},
      {"with undo",
       {"--undo", "--exclude=a"},
       Action::kUsageError,
       {},
       {},
       "--exclude does not go with --undo"},
      {"with the window", {"--only", "a", "x"}, Action::kUsageError, {}, {}, "unknown option '--only'"},
      {"a longer option name",
       {"--list", "--excluded=a", "x"},
       Action::kUsageError,
       {},
       {},
       "unknown option '--excluded=a'"},
  };
  for (const PatternCase& c : cases) {
    SCOPED_TRACE(c.label);
    const CommandLine line = ParseCommandLine(c.arguments, "/d");
    EXPECT_EQ(line.action, c.action);
    EXPECT_EQ(line.error, c.error);
    EXPECT_EQ(line.excluded, c.excluded);
    EXPECT_EQ(line.only, c.only);
  }
}

// --on-clash and --plan take their value as --index does, with --list and --run only.
TEST(CommandLineTest, OnClashAndPlanTakeTheirValueWithListAndRun) {
  struct ValueCase {
    const char* label;
    std::vector<std::string_view> arguments;
    Action action;
    ClashChoice clash;
    std::string plan;
    std::string error;  // kUsageError: the line's fault
  };
  // The word skip maps to kLeave, and kMethodDefault stands for no --on-clash at all. A plan of
  // "-" is passed on as it is. A missing and an empty plan name give the same message, unlike
  // --index, which quotes the empty word.
  const std::vector<ValueCase> cases = {
      {"default", {"--run", "x"}, Action::kRun, ClashChoice::kMethodDefault, "", ""},
      {"skip", {"--run", "--on-clash=skip", "x"}, Action::kRun, ClashChoice::kLeave, "", ""},
      {"both apart", {"--list", "x", "--on-clash", "both"}, Action::kList, ClashChoice::kKeepBoth, "", ""},
      {"replace, the last counts",
       {"--run", "--on-clash=both", "--on-clash=replace", "x"},
       Action::kRun,
       ClashChoice::kReplace,
       "",
       ""},
      {"a plan", {"--run", "--plan", "p.txt", "x"}, Action::kRun, ClashChoice::kMethodDefault, "p.txt", ""},
      {"a plan joined", {"--list", "--plan=-", "x"}, Action::kList, ClashChoice::kMethodDefault, "-", ""},
      {"an unknown word",
       {"--run", "--on-clash=overwrite", "x"},
       Action::kUsageError,
       ClashChoice::kMethodDefault,
       "",
       "--on-clash takes skip, both or replace, not 'overwrite'"},
      {"no word",
       {"--run", "x", "--on-clash"},
       Action::kUsageError,
       ClashChoice::kMethodDefault,
       "",
       "--on-clash needs skip, both or replace"},
      {"no file",
       {"--run", "x", "--plan"},
       Action::kUsageError,
       ClashChoice::kMethodDefault,
       "",
       "--plan needs a file"},
      {"an empty file",
       {"--run", "--plan=", "x"},
       Action::kUsageError,
       ClashChoice::kMethodDefault,
       "",
       "--plan needs a file"},
      {"with undo",
       {"--undo", "--on-clash=both"},
       Action::kUsageError,
       ClashChoice::kMethodDefault,
       "",
       "--on-clash does not go with --undo"},
      {"with the window",
       {"--plan", "p", "x"},
       Action::kUsageError,
       ClashChoice::kMethodDefault,
       "",
       "unknown option '--plan'"},
  };
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.label);
    const CommandLine line = ParseCommandLine(c.arguments, "/d");
    EXPECT_EQ(line.action, c.action);
    EXPECT_EQ(line.error, c.error);
    // After a usage error only the action and the message count; the clash and plan values in
    // those rows are just fillers.
    if (c.action == Action::kUsageError) continue;
    EXPECT_EQ(line.onClash, c.clash);
    EXPECT_EQ(line.planFile, c.plan);
    // Every accepted row names x, before or after the options, so this also shows that an option's
    // separate value is not mistaken for the folder.
    EXPECT_EQ(line.folder, "/d/x/");
  }
}

TEST(CommandLineTest, TheUsageErrorIsOneLineNamingTheFault) {
  const CommandLine line = ParseCommandLine({"--frobnicate"}, "/");
  // Without the third argument the line shows the general usage, not that of one mode.
  const std::string text = UsageErrorLine("Zentabi", line.error);
  EXPECT_EQ(text,
            "Zentabi: unknown option '--frobnicate' (usage: Zentabi [--help | --version | [--] FOLDER])\n");
  // The first newline found must be the last character, which proves that there is only one and
  // that the text ends with it.
  EXPECT_EQ(text.find('\n'), text.size() - 1);
}

TEST(CommandLineTest, HelpAndVersionFollowTheUsualForm) {
  const std::string help = HelpText("Zentabi");
  EXPECT_TRUE(help.starts_with("Usage: Zentabi [FOLDER]\n")) << help;
  // The newline and two spaces in front tie the match to the start of an option line, so a mention
  // of --help within a sentence does not count.
  EXPECT_NE(help.find("\n  --help "), std::string::npos);
  EXPECT_NE(help.find("\n  --version "), std::string::npos);
  EXPECT_TRUE(help.ends_with("\n"));
  EXPECT_EQ(VersionText("Zentabi", "1.2.3"), "Zentabi 1.2.3\n");
}

// The option lines of --help: "  --name  description".
std::map<std::string, std::string> HelpOptions(const std::string& help) {
  std::map<std::string, std::string> options;
  std::istringstream lines(help);
  for (std::string line; std::getline(lines, line);) {
    // Headings, the usage lines and any continuation lines do not begin this way and are passed
    // over, so a description has to fit on its option's line to be compared whole.
    if (!line.starts_with("  -")) continue;
    // The search starts behind the indent, which is itself two spaces. In "  --help  Text" the gap
    // is at 8 and the text at 10, so the name is the 6 characters from 2. A single space within an
    // option, as before a value's name, does not end it.
    const size_t gap = line.find("  ", 2);
    const size_t text = line.find_first_not_of(' ', gap);
    // An option line with no description leaves text at npos, and substr then throws, which fails
    // the test.
    options[line.substr(2, gap - 2)] = line.substr(text);
  }
  return options;
}

// Turns a line of the manual page's markup into plain text: "\fB\-\-help\fR" first loses its font
// changes, three characters each, and then the backslashes before the hyphens, leaving "--help".
// Other escapes are left in place and would show up as a difference from the help text.
std::string Unescaped(std::string line) {
  for (const char* font : {"\\fB", "\\fR", "\\fI"}) {
    for (size_t at; (at = line.find(font)) != std::string::npos;) line.erase(at, 3);
  }
  // Erases the backslash only; the hyphen behind it is part of the text.
  for (size_t at; (at = line.find("\\-")) != std::string::npos;) line.erase(at, 1);
  return line;
}

// The manual page's OPTIONS: each ".TP", the option, then its description.
std::map<std::string, std::string> ManualOptions(std::istream& page, std::string& title) {
  std::map<std::string, std::string> options;
  bool inOptions = false;
  for (std::string line; std::getline(page, line);) {
    // The title line comes before the sections, so it is picked up here whatever inOptions says,
    // and handed back through the parameter.
    if (line.starts_with(".TH ")) title = line;
    // Each section heading sets the flag anew, so the next one after OPTIONS turns it off and
    // entries in later sections are not taken for options.
    if (line.starts_with(".SH ")) inOptions = line == ".SH OPTIONS";
    if (!inOptions || line != ".TP") continue;
    // The two lines after ".TP" are read here and not by the loop, so the page must keep each
    // option and its whole description on one line apiece.
    std::string option, description;
    std::getline(page, option);
    std::getline(page, description);
    options[Unescaped(option)] = Unescaped(description);
  }
  return options;
}

TEST(CommandLineTest, TheManualPageListsTheOptionsOfHelp) {
  std::ifstream page(ZENTABI_MAN_PAGE);
  // Ends the test at once when the page cannot be opened, as the comparisons below would only
  // report every option as missing.
  ASSERT_TRUE(page) << ZENTABI_MAN_PAGE;
  std::string title;
  const std::map<std::string, std::string> manual = ManualOptions(page, title);
  // Compares names and descriptions both ways, so rewording an option in the help text means
  // making the same change in the manual page.
  EXPECT_EQ(manual, HelpOptions(HelpText("Zentabi")));
  // Guards against both readers missing the same options, since two empty maps would also be
  // equal. Adding or removing an option means changing this number.
  EXPECT_EQ(manual.size(), 16u);
  // The version macro is joined to the literals around it at compile time, so the title must hold
  // the program's name and current version within one pair of quotes.
  EXPECT_NE(title.find("\"Zentabi " ZENTABI_VERSION_TEXT "\""), std::string::npos) << title;
}

}  // namespace
}  // namespace zentabi
