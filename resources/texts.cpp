// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The built texts and the swap of their resource tables.
#include "resources/texts.h"

#include "content/edition_kind.h"
#include "resources/edition.h"

namespace {

// Holds a view of the entries, not a copy. FindText and ShowTextTables count positions in it, so
// an index found before another InstallTexts may name a different text afterwards.
std::span<const TextEntry> gTexts;

}  // namespace

void InstallTexts(std::span<const TextEntry> texts) { gTexts = texts; }

std::span<const TextEntry> InstalledTexts() { return gTexts; }

std::string_view TextLanguageCode(int index) {
    const std::span<const TextEntry> texts = InstalledTexts();
    if (index < 0 || static_cast<size_t>(index) >= texts.size()) return "en";
    return texts[static_cast<size_t>(index)].language == "Spanish" ? "es" : "en";
}

int FindText(std::string_view id) {
    for (size_t i = 0; i < gTexts.size(); ++i) {
        if (gTexts[i].id == id) return static_cast<int>(i);
    }
    return -1;
}

bool ShowTextTables(int index) {
    if (index < 0 || static_cast<size_t>(index) >= gTexts.size()) return false;
    // Both sets of each text are removed, not just those of the text on show, because nothing here
    // records whose tables are in place. The index is checked first, so a bad one leaves the
    // tables alone.
    for (const TextEntry& t : gTexts) {
        RemoveResourceTable(t.common);
        RemoveResourceTable(t.leap);
    }
    const TextEntry& shown = gTexts[static_cast<size_t>(index)];
    InstallEditionTables(CurrentEditionKind(), shown.common, shown.leap);
    return true;
}
