// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Read-only resources found by type and number, as the program's own module offers them.
// The build compiles the tables in; tests install fixtures of their own.
#pragma once
#ifndef DAYLEAF_SEES_PLATFORM
#error "platform/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <cstdint>
#include <span>

enum class ResourceType : uint8_t { RcData, Bitmap, Icon };

struct ResourceEntry {
    ResourceType type;
    uint16_t number;
    const uint8_t* bytes;  // may be null: the resource exists but its bytes cannot be had
    uint32_t size;
};

struct ResourceBlock {
    const uint8_t* bytes = nullptr;
    uint32_t size = 0;
};

// Looks the resource up in the installed table. Returns false when there is no such resource;
// true otherwise, with *out set (bytes may be null and size 0 for an unusable resource).
bool FindResource(ResourceType type, uint16_t number, ResourceBlock* out);

// Adds a table to the program's resources (the edition's containers, the bitmaps, ...). Tables are
// searched in the order added; the entries must outlive their use.
void AddResourceTable(std::span<const ResourceEntry> table);
// Takes a table added before out of the search (one text's lessons giving way to another's).
void RemoveResourceTable(std::span<const ResourceEntry> table);
// Forgets every table (tests install fixtures of their own).
void ClearResources();
