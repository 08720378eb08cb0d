// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The installed registry store and name comparison.
#include "platform/registry.h"

#include "platform/services.h"

namespace {
// Keeps the installed store in gPlatform and supplies what stores can share: name matching and an
// edit built from a key's own query, read and write.
char FoldAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
}  // namespace

void InstallRegistry(Registry* registry) { gPlatform.services.registry = registry; }
Registry* InstalledRegistry() { return gPlatform.services.registry; }

// Runs the edit once, straight away; a store that must repeat it at its flush overrides this.
bool RegistryKey::EditValue(std::string_view name, const RegistryEdit& edit) {
    RegistryValueData current;
    uint32_t size = 0;
    const bool exists = QueryValue(name, &current.type, &size);
    if (exists) {
        current.data.resize(size);
        if (!ReadValue(name, current.data, &size)) return false;
        current.data.resize(size);
    }
    RegistryValueData next;
    if (!edit(exists ? &current : nullptr, &next)) return true;
    return SetValue(name, next.type, next.data);
}

bool FlushRegistry() {
    return gPlatform.services.registry ? gPlatform.services.registry->Flush() : true;
}

// Bytes outside a to z must match exactly, so "Day" equals "DAY" but "é" differs from "É".
bool RegistryNamesEqual(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
    }
    return true;
}
