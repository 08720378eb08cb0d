// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Installing an edition's resource sets and making its kind current.
#include "resources/edition.h"

void InstallEditionTables(EditionKind kind, std::span<const ResourceEntry> commonSet,
                          std::span<const ResourceEntry> leapSet) {
    if (kind != EditionKind::Leap) AddResourceTable(commonSet);
    if (kind != EditionKind::Regular) AddResourceTable(leapSet);
    SetEditionKind(kind);
}
