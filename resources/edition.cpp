// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The build's edition: installs the sets DAYLEAF_EDITION names, and only refers to those, so a
// program links in no set it does not carry.
#include "resources/edition.h"

#ifndef DAYLEAF_EDITION_KIND
#define DAYLEAF_EDITION_KIND 0
#endif

EditionKind BuiltEditionKind() {
#if DAYLEAF_EDITION_KIND == 1
    return EditionKind::Leap;
#elif DAYLEAF_EDITION_KIND == 2
    return EditionKind::Complete;
#else
    return EditionKind::Regular;
#endif
}

void InstallEditionResources() {
    static bool installed = false;
    if (installed) return;
    installed = true;
#if DAYLEAF_EDITION_KIND == 1
    InstallEditionTables(EditionKind::Leap, {}, LeapEditionResources());
#elif DAYLEAF_EDITION_KIND == 2
    InstallEditionTables(EditionKind::Complete, EditionResources(), LeapEditionResources());
#else
    InstallEditionTables(EditionKind::Regular, EditionResources(), {});
#endif
}
