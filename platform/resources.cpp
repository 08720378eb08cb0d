// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The installed resource tables and their look-up.
#include "platform/resources.h"

#include <vector>

namespace {
// The list is built on first call, so a table can be added even while other files' static objects
// are still being constructed.
std::vector<std::span<const ResourceEntry>>& Tables() {
    static std::vector<std::span<const ResourceEntry>> tables;
    return tables;
}
}  // namespace

bool FindResource(ResourceType type, uint16_t number, ResourceBlock* out) {
    for (std::span<const ResourceEntry> table : Tables()) {
        for (const ResourceEntry& e : table) {
            if (e.type == type && e.number == number) {
                // The first match ends the search, so an entry with null bytes hides a usable one
                // in a later table.
                if (out) *out = ResourceBlock{e.bytes, e.bytes ? e.size : 0};
                return true;
            }
        }
    }
    return false;
}

void AddResourceTable(std::span<const ResourceEntry> table) { Tables().push_back(table); }

void RemoveResourceTable(std::span<const ResourceEntry> table) {
    if (table.empty()) return;
    // Tables match by address and length, not by contents, and one added twice is removed twice
    // over.
    std::erase_if(Tables(), [&](std::span<const ResourceEntry> t) {
        return t.data() == table.data() && t.size() == table.size();
    });
}

void ClearResources() { Tables().clear(); }
