// Installing the generated edition table among the program's resources.
#include "resources/edition.h"

void InstallEditionResources() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    AddResourceTable(EditionResources());
}
