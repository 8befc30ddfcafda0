/*
 * Reads one line of answer and turns it into an exit status. AskConfirmation settles --yes first,
 * so a script needs no terminal, and refuses other input before printing the details; IsYes judges
 * the line.
 */
#include "Question.h"

#include <unistd.h>

#include <cctype>
#include <string>

#include "CommandTexts.h"
#include "ExitStatus.h"

namespace zentabi::cli {

// An empty line is no, so a bare Enter declines. The casts matter for bytes above 127: as negative
// values they would be undefined for isspace and tolower.
bool IsYes(std::string_view line) {
  while (!line.empty() && std::isspace(static_cast<unsigned char>(line.front()))) line.remove_prefix(1);
  while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.remove_suffix(1);
  std::string word;
  for (const char c : line) word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return word == "y" || word == "yes";
}

int AskConfirmation(Console& console, std::FILE* in, std::string_view details, std::string_view question,
                    bool yes) {
  if (yes) return kExitDone;
  if (isatty(fileno(in)) != 1) {
    console.PrintLines(texts::kNoTerminal);
    return kExitRefused;
  }
  if (!details.empty()) console.PrintLines(details);
  console.Ask(std::string(question) + texts::kYesNo);
  std::string line;
  for (int c; (c = std::fgetc(in)) != EOF && c != '\n';) line += static_cast<char>(c);
  // End of input (Ctrl+D) is no; its line stays open without this.
  if (std::feof(in)) console.PrintLines("");
  if (IsYes(line)) return kExitDone;
  console.PrintLines(texts::kNotStarted);
  return kExitSomeStayed;
}

}  // namespace zentabi::cli
