// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The installed registry store and name comparison.
#include "platform/registry.h"

namespace {
Registry* gRegistry = nullptr;

char FoldAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
}  // namespace

void InstallRegistry(Registry* registry) { gRegistry = registry; }
Registry* InstalledRegistry() { return gRegistry; }

bool FlushRegistry() { return gRegistry ? gRegistry->Flush() : true; }

bool RegistryNamesEqual(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
    }
    return true;
}
