// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Typed access to the settings in the registry.
#include "settings/setting_store.h"

#include <cstring>
#include <memory>

#include "platform/registry.h"

// Moves setting values between the registry and plain types, turning numbers and UTF-16 text into
// little-endian bytes by hand. Number reads go through ReadNumber, text and byte reads through
// ReadAnyType, and the plain writes through WriteValue; without an installed registry, reads act
// as if nothing were stored and writes give false. This record is the shared state: while it says
// Loading, a value that is there but fails to read leaves its name in notTaken, where WasNotTaken
// finds it afterwards. Loading must therefore be set before the first read whose failure matters.
SettingsLoad gSettingsLoad;

namespace {

// Each byte is widened before its shift, so a top byte of 0x80 or more does not land in the sign
// bit of an int.
uint32_t Le32(const uint8_t* b) {
    return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
           static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
}

// Missing quietly gives the default; Unreadable gives it too, but is also noted as not taken.
enum class ReadStatus : uint8_t { Missing, Read, Unreadable };

// Sets *out only when it returns Read, so a caller may put its default there beforehand.
ReadStatus ReadNumber(std::string_view keyPath, std::string_view name, int32_t* out) {
    Registry* registry = InstalledRegistry();
    if (!registry) return ReadStatus::Missing;
    std::unique_ptr<RegistryKey> key = registry->OpenKey(keyPath);
    if (!key) return ReadStatus::Missing;
    uint32_t type = 0, size = 0;
    if (!key->QueryValue(name, &type, &size)) return ReadStatus::Missing;
    if (type == kRegDword) {
        // Anything but 4 bytes is no number a dword read can give.
        uint8_t bytes[4];
        uint32_t got = 0;
        // The size is checked before the read because the buffer holds 4 bytes, and the count
        // again after it because that comes from a second call.
        if (size != 4 || !key->ReadValue(name, bytes, &got) || got != 4) {
            return ReadStatus::Unreadable;
        }
        *out = static_cast<int32_t>(Le32(bytes));
        return ReadStatus::Read;
    }
    // Any other type holds digits as UTF-16 text: no sign and no check, as the number has
    // always been read.
    const size_t capacity = size_t{size} * 2;
    CheckedPtr<uint8_t> buffer = CheckedAllocArray<uint8_t>(capacity);
    uint32_t got = 0;
    if (!buffer || !key->ReadValue(name, {buffer.get(), capacity}, &got)) {
        return ReadStatus::Unreadable;
    }
    // The units '4', '2', 0 give 4, then 4 * 10 + 2 = 42. Unsigned arithmetic makes long digit
    // runs wrap instead of overflowing. Data that begins with a 0 unit is a stored 0, not the
    // fallback.
    uint32_t value = 0;
    for (uint32_t i = 0; i + 1 < got; i += 2) {
        const uint32_t unit = buffer[i] | buffer[i + 1] << 8;
        if (unit == 0) break;
        value = value * 10 + (unit - 48);
    }
    *out = static_cast<int32_t>(value);
    return ReadStatus::Read;
}

int32_t ReadNumberOr(std::string_view keyPath, std::string_view name, int32_t fallback) {
    int32_t value = fallback;
    if (ReadNumber(keyPath, name, &value) == ReadStatus::Unreadable) {
        NoteNotTaken(name);
        return fallback;
    }
    return value;
}

// A stored number brought into the range its use can take; one that had to be moved counts as
// not taken.
int32_t LoadNumber(std::string_view keyPath, std::string_view name, int32_t fallback,
                   int32_t lowest, int32_t highest) {
    // The fallback passes the same range test, so one outside lowest .. highest is moved and noted
    // too. With a range of 0 .. 48, a stored 500 gives 48.
    const int32_t value = ReadNumberOr(keyPath, name, fallback);
    if (value >= lowest && value <= highest) return value;
    NoteNotTaken(name);
    return value < lowest ? lowest : highest;
}

// The value's bytes whatever its type; null when it is missing or cannot be read.
CheckedPtr<uint8_t> ReadAnyType(std::string_view name, uint32_t* length) {
    Registry* registry = InstalledRegistry();
    if (!registry) return nullptr;
    std::unique_ptr<RegistryKey> key = registry->OpenKey(SettingsKey);
    if (!key) return nullptr;
    uint32_t type = 0, size = 0;
    if (!key->QueryValue(name, &type, &size)) return nullptr;
    CheckedPtr<uint8_t> buffer = CheckedAllocArray<uint8_t>(size);
    uint32_t got = 0;
    // Running out of memory is noted like a failed read: the value is there, and the load goes on
    // without it.
    if (!buffer || !key->ReadValue(name, {buffer.get(), size}, &got)) {
        NoteNotTaken(name);
        return nullptr;
    }
    *length = got;
    return buffer;
}

bool WriteValue(std::string_view name, uint32_t type, const uint8_t* bytes, size_t length) {
    Registry* registry = InstalledRegistry();
    // Registry value sizes are 32-bit, so a longer buffer is refused rather than cut short.
    if (!registry || length > UINT32_MAX) return false;
    std::unique_ptr<RegistryKey> key = registry->CreateKey(SettingsKey);
    return key && key->SetValue(name, type, {bytes, length});
}

}  // namespace

// Keeps its own copy of the name. A name noted twice is listed twice, which does no harm to the
// search in WasNotTaken.
void NoteNotTaken(std::string_view name) {
    if (gSettingsLoad.state != SettingsLoadState::Loading) return;
    gSettingsLoad.notTaken.emplace_back(name);
}

bool WasNotTaken(std::string_view name) {
    for (const std::string& n : gSettingsLoad.notTaken) {
        if (RegistryNamesEqual(n, name)) return true;
    }
    return false;
}

int32_t ReadSettingNumber(std::string_view name, int32_t fallback) {
    return ReadNumberOr(SettingsKey, name, fallback);
}

int32_t ReadDeviceOption(std::string_view name, int32_t fallback) {
    return ReadNumberOr(DeviceKey, name, fallback);
}

CheckedPtr<char16_t> ReadSettingText(std::string_view name) {
    uint32_t size = 0;
    CheckedPtr<uint8_t> raw = ReadAnyType(name, &size);
    if (!raw) return nullptr;
    // One unit more than the data, for the terminator. An odd last byte is dropped: 5 bytes give 2
    // units and the 0.
    CheckedPtr<char16_t> text = CheckedAllocArray<char16_t>(size_t{size} / 2 + 1);
    if (!text) return nullptr;
    for (uint32_t i = 0; i < size / 2; ++i) {
        text[i] = static_cast<char16_t>(raw[2 * i] | raw[2 * i + 1] << 8);
    }
    text[size / 2] = 0;
    return text;
}

SettingBytes ReadSettingBytes(std::string_view name) {
    SettingBytes result;
    result.bytes = ReadAnyType(name, &result.size);
    if (!result.bytes) result.size = 0;
    return result;
}

// The fallback is handed over by the caller and comes back only when nothing could be read.
// `length` may be null.
CheckedPtr<uint8_t> ReadSettingBlob(std::string_view name, CheckedPtr<uint8_t> fallback,
                                    uint32_t* length) {
    uint32_t size = 0;
    CheckedPtr<uint8_t> bytes = ReadAnyType(name, &size);
    if (!bytes) return fallback;
    if (length) *length = size;
    return bytes;
}

bool WriteSettingNumber(std::string_view name, int32_t value) {
    // Negative numbers keep their two's complement bits: -1 is stored as FF FF FF FF, and
    // ReadNumber gives -1 again.
    const uint32_t v = static_cast<uint32_t>(value);
    const uint8_t bytes[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                              static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
    return WriteValue(name, kRegDword, bytes, 4);
}

bool WriteSettingText(std::string_view name, std::u16string_view text) {
    std::string bytes;
    bytes.reserve((text.size() + 1) * 2);
    // Low byte first, as ReadSettingText puts the units together: U+05D0 is stored as D0 05.
    for (char16_t u : text) {
        bytes.push_back(static_cast<char>(u & 0xFF));
        bytes.push_back(static_cast<char>(u >> 8));
    }
    // The terminator counts in the stored length, so a text of two units takes 6 bytes.
    bytes.append(2, '\0');
    return WriteValue(name, kRegSz, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

bool WriteSettingBytes(std::string_view name, const uint8_t* text) {
    // `text` must not be null and must end in a 0; bytes after its first 0 are not stored.
    const size_t length = std::strlen(reinterpret_cast<const char*>(text)) + 1;
    return WriteValue(name, kRegBinary, text, length);
}

bool WriteSettingBlob(std::string_view name, const uint8_t* bytes, uint32_t length) {
    return WriteValue(name, kRegBinary, bytes, length);
}

int32_t ReadNumberInRange(std::string_view keyPath, std::string_view name, int32_t fallback,
                          int32_t lowest, int32_t highest) {
    return LoadNumber(keyPath, name, fallback, lowest, highest);
}

std::vector<std::string> SettingValueNames() {
    Registry* registry = InstalledRegistry();
    if (!registry) return {};
    std::unique_ptr<RegistryKey> key = registry->OpenKey(SettingsKey);
    if (!key) return {};
    return key->ValueNames();
}

bool EditSetting(std::string_view name, const RegistryEdit& edit) {
    Registry* registry = InstalledRegistry();
    if (!registry) return false;
    std::unique_ptr<RegistryKey> key = registry->CreateKey(SettingsKey);
    return key && key->EditValue(name, edit);
}

// Repeats the digit loop of ReadNumber on bytes already in hand, so a change to one is needed in
// the other. It notes nothing as not taken.
int32_t NumberOfValue(const RegistryValueData& value, int32_t fallback) {
    if (value.type == kRegDword) {
        return value.data.size() == 4 ? static_cast<int32_t>(Le32(value.data.data())) : fallback;
    }
    uint32_t number = 0;
    for (size_t i = 0; i + 1 < value.data.size(); i += 2) {
        const uint32_t unit = value.data[i] | value.data[i + 1] << 8;
        if (unit == 0) break;
        number = number * 10 + (unit - 48);
    }
    return static_cast<int32_t>(number);
}

bool DeleteSetting(std::string_view name) {
    Registry* registry = InstalledRegistry();
    if (!registry) return false;
    std::unique_ptr<RegistryKey> key = registry->CreateKey(SettingsKey);
    return key && key->DeleteValue(name);
}
