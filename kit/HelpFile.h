// F1 help: the help file is named after the program file and lies beside
// it ("<program folder>/<name>.html"); it is handed to the desktop to open.
// When it is missing a message box says so. UI thread.
#pragma once

#include <QString>

class QWidget;

namespace kit {

QString HelpFilePath();
// For tests: a help file elsewhere; an empty path restores the default.
void SetHelpFilePath(const QString& path);
void OpenHelpFile(QWidget* owner);

}  // namespace kit
