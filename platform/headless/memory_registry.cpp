// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The in-memory registry.
#include "platform/headless/memory_registry.h"

#include <algorithm>

// Keeps the registry as a flat vector of keys, each with its whole path and its values, searched
// from the front with RegistryNamesEqual. A handle stores the path, not a pointer to its key, and
// looks the key up again on each call, so it survives the vector growing; the registry itself must
// outlive its handles. OpenKey gives read-only handles and CreateKey writable ones. SetValue on a
// handle ends in Set, as do SetNumber and SetString, but those called directly pass by
// refuseWrites and the writes count.
class MemoryRegistryKeyHandle final : public RegistryKey {
public:
    MemoryRegistryKeyHandle(MemoryRegistry* owner, std::string path, bool writable)
        : owner_(owner), path_(std::move(path)), writable_(writable) {}

    bool QueryValue(std::string_view name, uint32_t* type, uint32_t* size) const override {
        return QueryStoredValue(owner_->FindValue(path_, name), type, size);
    }

    bool ReadValue(std::string_view name, std::span<uint8_t> buffer,
                   uint32_t* size) const override {
        return ReadStoredValue(owner_->FindValue(path_, name), buffer, size);
    }

    bool SetValue(std::string_view name, uint32_t type, std::span<const uint8_t> data) override {
        if (!writable_ || owner_->refuseWrites) return false;
        owner_->Set(path_, name, type, std::vector<uint8_t>(data.begin(), data.end()));
        ++owner_->writes;
        return true;
    }

    std::vector<std::string> ValueNames() const override {
        std::vector<std::string> names;
        if (const MemoryRegistryKey* k = owner_->FindKey(path_)) {
            for (const MemoryRegistryValue& v : k->values) names.push_back(v.name);
        }
        return names;
    }

    bool DeleteValue(std::string_view name) override {
        if (!writable_ || owner_->refuseWrites) return false;
        // An absent key or value still gives true: the result says that deleting was allowed, not
        // that something was removed.
        if (MemoryRegistryKey* k = owner_->Find(path_)) {
            std::erase_if(k->values, [&](const MemoryRegistryValue& v) {
                return RegistryNamesEqual(v.name, name);
            });
        }
        return true;
    }

private:
    MemoryRegistry* owner_;
    std::string path_;
    bool writable_;
};

// The pointer leads into keys, so adding a key may invalidate it.
MemoryRegistryKey* MemoryRegistry::Find(std::string_view path) {
    for (MemoryRegistryKey& k : keys) {
        if (RegistryNamesEqual(k.path, path)) return &k;
    }
    return nullptr;
}

const MemoryRegistryKey* MemoryRegistry::FindKey(std::string_view path) const {
    // Casting const away is sound because Find changes nothing, and the result is const again.
    return const_cast<MemoryRegistry*>(this)->Find(path);
}

const MemoryRegistryValue* MemoryRegistry::FindValue(std::string_view path,
                                                     std::string_view name) const {
    const MemoryRegistryKey* k = FindKey(path);
    if (!k) return nullptr;
    for (const MemoryRegistryValue& v : k->values) {
        if (RegistryNamesEqual(v.name, name)) return &v;
    }
    return nullptr;
}

void MemoryRegistry::Set(std::string_view path, std::string_view name, uint32_t type,
                         std::vector<uint8_t> data) {
    MemoryRegistryKey* k = Find(path);
    if (!k) k = &keys.emplace_back(MemoryRegistryKey{std::string(path), {}});
    for (MemoryRegistryValue& v : k->values) {
        if (RegistryNamesEqual(v.name, name)) {
            // Replaced in place: the value keeps its position and the name it was first written
            // with.
            v.type = type;
            v.data = std::move(data);
            return;
        }
    }
    k->values.push_back({std::string(name), type, std::move(data)});
}

void MemoryRegistry::SetNumber(std::string_view path, std::string_view name, uint32_t value) {
    // Low byte first: 0x12345678 is stored as 78 56 34 12.
    Set(path, name, kRegDword,
        {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
         static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)});
}

void MemoryRegistry::SetString(std::string_view path, std::string_view name,
                               std::u16string_view text) {
    std::vector<uint8_t> data;
    for (char16_t u : text) {
        // UTF-16, low byte first, whatever the host's byte order: u"A" gives 41 00, then the two
        // zero bytes of the terminator, so empty text still stores two bytes.
        data.push_back(static_cast<uint8_t>(u));
        data.push_back(static_cast<uint8_t>(u >> 8));
    }
    data.push_back(0);
    data.push_back(0);
    Set(path, name, kRegSz, std::move(data));
}

std::unique_ptr<RegistryKey> MemoryRegistry::OpenKey(std::string_view path) {
    if (!Find(path)) return nullptr;
    return std::make_unique<MemoryRegistryKeyHandle>(this, std::string(path), false);
}

std::unique_ptr<RegistryKey> MemoryRegistry::CreateKey(std::string_view path) {
    if (refuseWrites) return nullptr;
    // A key that exists keeps its values.
    if (!Find(path)) keys.push_back(MemoryRegistryKey{std::string(path), {}});
    return std::make_unique<MemoryRegistryKeyHandle>(this, std::string(path), true);
}

bool MemoryRegistry::Flush() {
    ++flushes;
    return true;
}
