// Zentabi: files one folder's files into index folders named after their
// first characters.
#include "CSorterApp.h"
#include "CodePage.h"

int main(int argc, char** argv) {
  // Before Qt starts: Qt may switch a non-UTF-8 character type to UTF-8.
  zentabi::SelectActiveCodePageFromLocale();
  CSorterApp app;
  return app.Run(argc, argv);
}
