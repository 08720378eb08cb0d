// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// A registry held in memory, for tests and for a run that keeps nothing.
#pragma once
#ifndef DAYLEAF_SEES_PLATFORM
#error "platform/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/headless/scoped_service.h"
#include "platform/registry.h"

struct MemoryRegistryValue {
    std::string name;
    uint32_t type = kRegNone;
    std::vector<uint8_t> data;
};

struct MemoryRegistryKey {
    std::string path;
    std::vector<MemoryRegistryValue> values;  // in the order first written
};

class MemoryRegistry final : public Registry {
public:
    std::unique_ptr<RegistryKey> OpenKey(std::string_view path) override;
    std::unique_ptr<RegistryKey> CreateKey(std::string_view path) override;
    bool Flush() override;

    // For tests: look-ups and direct set-up without going through a key.
    const MemoryRegistryKey* FindKey(std::string_view path) const;
    const MemoryRegistryValue* FindValue(std::string_view path, std::string_view name) const;
    void Set(std::string_view path, std::string_view name, uint32_t type,
             std::vector<uint8_t> data);
    void SetNumber(std::string_view path, std::string_view name, uint32_t value);
    void SetString(std::string_view path, std::string_view name, std::u16string_view text);

    std::vector<MemoryRegistryKey> keys;
    int flushes = 0;
    int writes = 0;             // successful SetValue calls
    bool refuseWrites = false;  // SetValue fails while set

private:
    friend class MemoryRegistryKeyHandle;
    MemoryRegistryKey* Find(std::string_view path);
};
