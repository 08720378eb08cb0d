// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The registry: keys under the current user holding named values of a type (UTF-16 string,
// bytes, 32-bit number). The platform installs a store; the settings reach it only through here.
#pragma once
#ifndef DAYLEAF_SEES_PLATFORM
#error "platform/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Value types, numbered as the registry numbers them; other numbers are kept as they are.
inline constexpr uint32_t kRegNone = 0;
inline constexpr uint32_t kRegSz = 1;      // UTF-16LE units ended by a 0 unit
inline constexpr uint32_t kRegBinary = 3;  // raw bytes
inline constexpr uint32_t kRegDword = 4;   // 4 bytes, little-endian

// A value's type and bytes, as an edit sees them.
struct RegistryValueData {
    uint32_t type = kRegNone;
    std::vector<uint8_t> data;
};

// What an edit makes of a value: `current` is the value as it stands (null: there is none).
// True: *out is the value to store; false: the value stays as it stands. An edit gives the same
// result when it runs again on its own result, as a store may run it more than once.
using RegistryEdit = std::function<bool(const RegistryValueData* current, RegistryValueData* out)>;

// Key paths are relative to the current user's root, components separated by '\'. Paths and
// value names are UTF-8 and match without regard to the case of ASCII letters. The empty name
// is the key's default value.
class RegistryKey {
public:
    virtual ~RegistryKey() = default;  // closes the key

    // Type and size in bytes of a value; false when the value does not exist.
    virtual bool QueryValue(std::string_view name, uint32_t* type, uint32_t* size) const = 0;
    // Copies the value's bytes into buffer and stores their count in *size. False when the value
    // does not exist or does not fit (nothing is copied then).
    virtual bool ReadValue(std::string_view name, std::span<uint8_t> buffer,
                           uint32_t* size) const = 0;
    // False on a key opened for reading or when the store refuses the value.
    virtual bool SetValue(std::string_view name, uint32_t type, std::span<const uint8_t> data) = 0;
    // The names of the key's values, each once, in the order first written.
    virtual std::vector<std::string> ValueNames() const = 0;
    // Removes the value; true also when there was none. False on a key opened for reading or
    // when the store refuses.
    virtual bool DeleteValue(std::string_view name) = 0;
    // Stores what `edit` makes of the value as it stands. A store that others change too (a
    // file) runs the edit again at its flush on the value it then finds, so that a change made
    // elsewhere meanwhile is kept. False on a key opened for reading or when the store refuses.
    virtual bool EditValue(std::string_view name, const RegistryEdit& edit);
};

// QueryValue and ReadValue over a stored value with fields `type` and `data` (a byte vector);
// null: no such value. Stores share these so that every one answers alike.
template <class Value>
bool QueryStoredValue(const Value* v, uint32_t* type, uint32_t* size) {
    if (!v) return false;
    if (type) *type = v->type;
    if (size) *size = static_cast<uint32_t>(v->data.size());
    return true;
}

template <class Value>
bool ReadStoredValue(const Value* v, std::span<uint8_t> buffer, uint32_t* size) {
    if (!v || v->data.size() > buffer.size()) return false;
    std::copy(v->data.begin(), v->data.end(), buffer.begin());
    if (size) *size = static_cast<uint32_t>(v->data.size());
    return true;
}

class Registry {
public:
    virtual ~Registry() = default;
    // An existing key, for reading; nullptr when the key does not exist.
    virtual std::unique_ptr<RegistryKey> OpenKey(std::string_view path) = 0;
    // The key, created when missing, for reading and writing; nullptr when that fails.
    virtual std::unique_ptr<RegistryKey> CreateKey(std::string_view path) = 0;
    // Makes the writes so far lasting (a store on disk writes its file). False when they could
    // not be kept; they stay pending for the next flush.
    virtual bool Flush() = 0;
};

// Installs the store (not owned); nullptr removes it. Without a store every key is missing and
// every write fails.
void InstallRegistry(Registry* registry);
Registry* InstalledRegistry();

// Flushes the installed store; true without one.
bool FlushRegistry();

// True when the two paths or names are equal without regard to the case of ASCII letters.
bool RegistryNamesEqual(std::string_view a, std::string_view b);
