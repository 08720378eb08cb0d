// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Typed access to the settings in the registry, and what a load found it could not take.
#pragma once
#ifndef DAYLEAF_SEES_SETTINGS
#error "settings/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/checked_alloc.h"
#include "platform/registry.h"

// The keys under the current user.
inline constexpr std::string_view SettingsKey = "Quillmark\\Dayleaf-English";
inline constexpr std::string_view DeviceKey = "software\\Quillmark";

// Room for the shell's table of settings rows.
inline constexpr size_t kMaxSettingRows = 48;

enum class SettingsLoadState : uint8_t {
    NotLoaded,
    Loading,
    Loaded,
    Spoiled,  // memory ran out while loading: what is in memory is partly defaults
};

struct SettingsLoad {
    SettingsLoadState state = SettingsLoadState::NotLoaded;
    // Values the load found but could not take as stored (unreadable, not a day, out of range).
    std::vector<std::string> notTaken;
    // The save asks nothing (the program was ended by a signal, nobody can answer a box).
    bool unattended = false;
    // What the load put in each numbered setting row and the three texts, to tell a choice of
    // the run from what the load gave: an unchanged value is not written back.
    std::array<int32_t, kMaxSettingRows> numbers{};
    std::u16string face;
    std::string search;
    std::u16string voice;
    bool askingAfterFailedSave = false;  // the box of a failed save waits for an answer
};

extern SettingsLoad gSettingsLoad;

// While a load runs: name is kept as not taken. Otherwise nothing.
void NoteNotTaken(std::string_view name);
bool WasNotTaken(std::string_view name);

// --- Each call opens and closes its key. A missing key, a missing value or a failed read gives
// the default; a value that is there but cannot be read is noted as not taken.

// A REG_DWORD of 4 bytes as it is (a REG_DWORD of another size cannot be read); a value of any
// other type as the digits it holds in UTF-16 units (each unit adds unit - 48 to ten times the
// value, up to the first 0 unit or the end of the data; nothing is checked).
int32_t ReadSettingNumber(std::string_view name, int32_t fallback);
int32_t ReadDeviceOption(std::string_view name, int32_t fallback);
// A number of keyPath brought into lowest .. highest; one that had to be moved is not taken.
int32_t ReadNumberInRange(std::string_view keyPath, std::string_view name, int32_t fallback,
                          int32_t lowest, int32_t highest);

// Text and bytes are read whatever the stored type: a value's bytes are its UTF-16 units or its
// bytes as they are (a REG_DWORD's 4 bytes little-endian).

// A terminated copy of the units (it ends at its first 0 unit or where the data ends), or null.
CheckedPtr<char16_t> ReadSettingText(std::string_view name);

struct SettingBytes {
    CheckedPtr<uint8_t> bytes;
    uint32_t size = 0;
    explicit operator bool() const { return bytes != nullptr; }
};
// The value's bytes, or no bytes.
SettingBytes ReadSettingBytes(std::string_view name);
// The value's bytes with their count in *length; else `fallback` and *length untouched.
CheckedPtr<uint8_t> ReadSettingBlob(std::string_view name, CheckedPtr<uint8_t> fallback,
                                    uint32_t* length);

// Each creates SettingsKey when missing and gives true when the value was set.
bool WriteSettingNumber(std::string_view name, int32_t value);           // REG_DWORD
bool WriteSettingText(std::string_view name, std::u16string_view text);  // REG_SZ, terminated
bool WriteSettingBytes(std::string_view name, const uint8_t* text);      // REG_BINARY, 0 included
bool WriteSettingBlob(std::string_view name, const uint8_t* bytes, uint32_t length);

// Stores what `edit` makes of the value as it stands under SettingsKey (created when missing);
// a store that others change too runs it again on the value it finds when it saves.
bool EditSetting(std::string_view name, const RegistryEdit& edit);
// A stored value read as ReadSettingNumber reads it; `fallback` for a REG_DWORD that is not 4
// bytes long.
int32_t NumberOfValue(const RegistryValueData& value, int32_t fallback);

// The names of the values under SettingsKey; none without the key.
std::vector<std::string> SettingValueNames();
// Removes a value under SettingsKey; true when it is gone (or never was).
bool DeleteSetting(std::string_view name);
