// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The shipped edition: the common-cycle set (lesson containers RCDATA 1001-1036, table of
// contents 32767) and the leap-cycle set (containers 1049-1087, table of contents 32766),
// generated at build time from the edition sources; the build setting DAYLEAF_EDITION picks
// which of them the programs carry.
#pragma once
#ifndef DAYLEAF_SEES_RESOURCES
#error "resources/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <span>

#include "content/edition_kind.h"
#include "platform/resources.h"

// The common-cycle set; the entries live for the whole run.
std::span<const ResourceEntry> EditionResources();
// The leap-cycle set; the entries live for the whole run.
std::span<const ResourceEntry> LeapEditionResources();

// The further texts' sets, cut at the verses of the first (see resources/texts.h).
std::span<const ResourceEntry> KjvEditionResources();
std::span<const ResourceEntry> KjvLeapEditionResources();
std::span<const ResourceEntry> Rv1909EditionResources();
std::span<const ResourceEntry> Rv1909LeapEditionResources();

struct TextEntry;
// The texts this build carries, the World English Bible first, with the sets its edition carries
// (the other span empty); the entries live for the whole run.
std::span<const TextEntry> BuiltTexts();

// The edition this build carries (DAYLEAF_EDITION: regular, leap or complete).
EditionKind BuiltEditionKind();

// Adds the build's edition to the program's resources (the first text's tables), records its
// texts (InstalledTexts) and makes its kind current; later calls do nothing.
void InstallEditionResources();

// Adds the sets an edition of `kind` carries (common, leap or both; the other span is not used)
// and makes `kind` current. Tests switch editions with it after ClearResources().
void InstallEditionTables(EditionKind kind, std::span<const ResourceEntry> commonSet,
                          std::span<const ResourceEntry> leapSet);
