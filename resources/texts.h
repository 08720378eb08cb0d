// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The texts the build carries (the World English Bible first, the default, then the King James
// Version and the Reina-Valera 1909), each with its own lesson containers and index, and which of
// them is shown: the resource tables of one text at a time.
#pragma once
#ifndef DAYLEAF_SEES_RESOURCES
#error "resources/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <span>
#include <string_view>

#include "platform/resources.h"

struct TextEntry {
    std::string_view id;                    // "web", "kjv", "rv1909": the stored choice and --text
    std::string_view name;                  // "World English Bible", ASCII
    std::string_view language;              // "English", "Spanish"
    std::string_view licence;               // "Public domain"
    std::string_view source;                // the SWORD module and its Debian package
    std::span<const ResourceEntry> common;  // lesson containers and index of the common cycles
    std::span<const ResourceEntry> leap;    // those of the leap cycles
};

// Records the build's texts; the first is the default. The entries must live for the whole run.
void InstallTexts(std::span<const TextEntry> texts);
// Empty until InstallTexts.
std::span<const TextEntry> InstalledTexts();

// The ISO 639-1 code of the language of installed text `index`: "es" for Spanish, else "en".
std::string_view TextLanguageCode(int index);

// The index of the text with this id among the installed ones; -1 when there is none.
int FindText(std::string_view id);

// Replaces the resource tables of every installed text with those of text `index` (the sets the
// current edition kind carries). Returns false, and changes nothing, when there is no such text.
bool ShowTextTables(int index);
