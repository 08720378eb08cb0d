// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The build's edition: installs the sets DAYLEAF_EDITION names, and only refers to those, so a
// program links in no set it does not carry.
#include "resources/edition.h"

#include "resources/texts.h"

#ifndef DAYLEAF_EDITION_KIND
#define DAYLEAF_EDITION_KIND 0
#endif
#ifndef DAYLEAF_FURTHER_TEXTS
#define DAYLEAF_FURTHER_TEXTS 0
#endif

// Every text in each set the edition carries; a set it does not carry is not referred to.
#if DAYLEAF_EDITION_KIND == 1
#define DAYLEAF_COMMON(table) std::span<const ResourceEntry>()
#else
#define DAYLEAF_COMMON(table) table()
#endif
#if DAYLEAF_EDITION_KIND == 0
#define DAYLEAF_LEAP(table) std::span<const ResourceEntry>()
#else
#define DAYLEAF_LEAP(table) table()
#endif

std::span<const TextEntry> BuiltTexts() {
    static const TextEntry texts[] = {
        {"web", "World English Bible", "English", "Public domain",
         "SWORD module engWEB2015eb (Debian package sword-text-web)",
         DAYLEAF_COMMON(EditionResources), DAYLEAF_LEAP(LeapEditionResources)},
#if DAYLEAF_FURTHER_TEXTS
        {"kjv", "King James Version", "English", "Public domain",
         "SWORD module engKJV2006eb (Debian package sword-text-kjv)",
         DAYLEAF_COMMON(KjvEditionResources), DAYLEAF_LEAP(KjvLeapEditionResources)},
        {"rv1909", "Reina-Valera 1909", "Spanish", "Public domain",
         "SWORD module spaRV1909eb (Debian package sword-text-sparv)",
         DAYLEAF_COMMON(Rv1909EditionResources), DAYLEAF_LEAP(Rv1909LeapEditionResources)},
#endif
    };
    return texts;
}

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
    // Once per start: a reset of the reader takes the texts out, and the next call puts them back.
    const std::span<const TextEntry> built = BuiltTexts();
    if (!built.empty() && InstalledTexts().data() == built.data()) return;
    InstallTexts(BuiltTexts());
#if DAYLEAF_EDITION_KIND == 1
    InstallEditionTables(EditionKind::Leap, {}, LeapEditionResources());
#elif DAYLEAF_EDITION_KIND == 2
    InstallEditionTables(EditionKind::Complete, EditionResources(), LeapEditionResources());
#else
    InstallEditionTables(EditionKind::Regular, EditionResources(), {});
#endif
}
