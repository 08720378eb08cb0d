// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Arbitrary hive text as the registry a start finds: the device options, the settings load and
// the settling of the current day must stay inside their buffers whatever the values' types and
// sizes. The load writes nothing but "Program Path", and what a save writes loads back the same.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "bookmarks/bookmarks.h"
#include "calendar/current_day.h"
#include "platform/app_loop.h"
#include "platform/clock.h"
#include "platform/headless/memory_registry.h"
#include "platform/headless/message_box.h"
#include "platform/hive_file.h"
#include "resources/ui_bitmaps.h"
#include "shell/settings.h"
#include "state/reader_state.h"

namespace {

constexpr FixedDay kLastFixedDay = 3652059;  // 31 December 9999

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

template <size_t N>
bool Terminated(const uint8_t (&text)[N]) {
    return std::memchr(text, 0, N) != nullptr;
}

// A start from nothing, as the process begins.
void FreshState() { ResetReaderState(); }

void Start(int forceToday) {
    LoadDeviceOptions();
    LoadSettings();
    SetCurrentDay(0, forceToday);
}

struct Snapshot {
    Settings settings;
    DeviceOptions device;
    CurrentDay day;
    std::vector<LessonId> bookmarks;
};

Snapshot Take() {
    Snapshot s{gReader.settings, gReader.device, gReader.day, {}};
    for (uint16_t i = 0; i < gReader.bookmarks.count; ++i)
        s.bookmarks.push_back(BookmarkAt(gReader.bookmarks, i));
    return s;
}

// The text before the terminator of a field of N units.
template <class T, size_t N>
std::basic_string_view<T> Text(const T (&field)[N]) {
    size_t n = 0;
    while (n < N && field[n] != 0) ++n;
    return {field, n};
}

bool SameLoad(const Snapshot& a, const Snapshot& b) {
    const FontChoice& fa = a.settings.font;
    const FontChoice& fb = b.settings.font;
    // The start line is written only from a shown view, which a load does not build.
    return Text(fa.fontName) == Text(fb.fontName) && fa.fontSize == fb.fontSize &&
           fa.fontAsciiBase == fb.fontAsciiBase &&
           Text(a.settings.searchString) == Text(b.settings.searchString) &&
           a.settings.flags == b.settings.flags &&
           std::memcmp(&a.device, &b.device, sizeof a.device) == 0 &&
           a.day.fixedDay == b.day.fixedDay && a.day.hebrew == b.day.hebrew &&
           a.day.lessonId == b.day.lessonId && a.day.dateTitleLength == b.day.dateTitleLength &&
           Text(a.day.dateTitle) == Text(b.day.dateTitle) && a.bookmarks == b.bookmarks;
}

void CheckLoaded() {
    const char16_t* name = gReader.settings.font.fontName;
    Check(std::char_traits<char16_t>::find(name, 32, 0) != nullptr);
    Check(Terminated(gReader.settings.searchString));
    Check(gReader.day.dateTitleLength >= 0 &&
          gReader.day.dateTitleLength < static_cast<int32_t>(sizeof gReader.day.dateTitle));
    Check(gReader.day.dateTitle[gReader.day.dateTitleLength] == 0);
    Check(gReader.day.fixedDay >= 0 && gReader.day.fixedDay <= kLastFixedDay);
    for (uint16_t i = 0; i < gReader.bookmarks.count; ++i) {
        Check(BookmarkAt(gReader.bookmarks, i) != 0);
    }
}

const std::vector<MemoryRegistryValue>* DeviceValues(const MemoryRegistry& registry) {
    const MemoryRegistryKey* key = registry.FindKey(DeviceKey);
    return key ? &key->values : nullptr;
}

bool SameValues(const std::vector<MemoryRegistryValue>* a,
                const std::vector<MemoryRegistryValue>* b) {
    if (!a || !b) return a == b;
    if (a->size() != b->size()) return false;
    for (size_t i = 0; i < a->size(); ++i) {
        if ((*a)[i].name != (*b)[i].name || (*a)[i].type != (*b)[i].type ||
            (*a)[i].data != (*b)[i].data) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    AddUiResources();
    SetFixedLocalDate(GregorianDate{12, 18, 2026});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    HiveDocument doc;
    if (!ParseHive(std::string_view(reinterpret_cast<const char*>(data), size), &doc, nullptr)) {
        return 0;
    }
    ScopedService<MemoryRegistry> registry;
    ScopedService<RecordingMessageBoxes> boxes;
    // The hive's user keys are the registry's keys.
    const std::string_view root = "HKEY_CURRENT_USER\\";
    for (const HiveKeyedValue& v : doc.Values()) {
        const std::string_view path = v.keyPath;
        if (path.size() <= root.size() || !RegistryNamesEqual(path.substr(0, root.size()), root)) {
            continue;
        }
        registry.service.Set(path.substr(root.size()), v.value.name, v.value.type, v.value.data);
    }
    const bool hadDeviceKey = registry.service.FindKey(DeviceKey) != nullptr;
    const std::vector<MemoryRegistryValue> deviceBefore =
        hadDeviceKey ? *DeviceValues(registry.service) : std::vector<MemoryRegistryValue>{};
    const int forceToday = static_cast<int>(size & 1);

    FreshState();
    const int writesBefore = registry.service.writes;
    Start(forceToday);
    Check(SettingsLoaded());
    Check(registry.service.writes - writesBefore <= 1);  // "Program Path" only
    CheckLoaded();
    const Snapshot first = Take();

    SaveSettings();
    Check(QuitRequested());
    Check(SameValues(DeviceValues(registry.service), hadDeviceKey ? &deviceBefore : nullptr));

    // The next start finds what this one saved, and settles on the same day.
    FreshState();
    Start(forceToday);
    CheckLoaded();
    Check(SameLoad(first, Take()));
    ReleaseTreeBitmaps();
    FreeBookmarks();
    FreshState();
    return 0;
}
