// F1 help: the help file is named after the program file ("<name>.html") and
// is looked for beside the program (a build tree), then where an installed
// program's documents lie ("<program folder>/../share/doc/<name in lower
// case>/"); the first found is handed to the desktop to open. When none is
// there a message box names the first place. UI thread.
#pragma once

#include <QString>

class QWidget;

namespace kit {

// The first of the places above that holds the file, for a program in
// programFolder; the first place when none does.
QString FindHelpFile(const QString& programFolder, const QString& appName);
// FindHelpFile for this program, unless a test set a path.
QString HelpFilePath();
// For tests: a help file elsewhere; an empty path restores the default.
void SetHelpFilePath(const QString& path);
void OpenHelpFile(QWidget* owner);

}  // namespace kit
