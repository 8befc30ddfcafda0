#include "ProgramResources.h"

#include <QtGlobal>

#include "ResourceParts.h"
#include "ResourceTable.h"

// The resource file lives in a static library: nothing would pull its
// initialiser into the program unless it is named here. The macro declares
// a function at global scope, so it cannot be used inside a namespace.
static void InitResourceFile() {
  Q_INIT_RESOURCE(resources);
}

namespace res {

void RegisterProgramResources() {
  static const kit::ResourceTable table = [] {
    InitResourceFile();
    return kit::ResourceTable{DialogTemplates(), MenuTemplates(), StringTable(), PictureTable()};
  }();
  kit::RegisterResourceTable(table);
}

}  // namespace res
