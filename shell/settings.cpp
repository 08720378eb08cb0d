// Typed access to the registry, the start-up load and shutdown save of the settings, and the
// out-of-memory stop.
#include "shell/settings.h"

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "bookmarks/bookmarks.h"
#include "calendar/current_day.h"
#include "calendar/hebrew_calendar.h"
#include "platform/app_loop.h"
#include "platform/hive_file.h"
#include "platform/message_box.h"
#include "platform/registry.h"
#include "resources/ui_bitmaps.h"
#include "textview/lesson_view.h"

namespace {

enum class LoadState : uint8_t {
    NotLoaded,
    Loading,
    Loaded,
    Spoiled,  // memory ran out while loading: what is in memory is partly defaults
};
LoadState gLoadState = LoadState::NotLoaded;

int gAllocCalls = 0;
int gFailAtCall = 0;  // 0: none

constexpr char16_t kNoMemoryText[] = u"There is not enough memory, aborting";
constexpr char16_t kErrorCaption[] = u"Error";
constexpr char16_t kProgramCaption[] = u"Dayleaf";

uint32_t Le32(const uint8_t* b) {
    return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
           static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
}

// Values of the load that were there but could not be taken as stored (unreadable, not a day,
// out of range). The save leaves each of them as it stands unless the run chose a new value.
std::vector<std::string> gNotTaken;
// What the load put in memory, to tell a choice of the run from what the load gave.
Settings gAsLoaded;
int16_t gStartLineAsLoaded = 0;
LessonId gLessonAsLoaded = 0;

void NotTaken(std::string_view name) {
    if (gLoadState == LoadState::Loading) gNotTaken.emplace_back(name);
}

bool WasNotTaken(std::string_view name) {
    for (const std::string& n : gNotTaken) {
        if (RegistryNamesEqual(n, name)) return true;
    }
    return false;
}

// The stored value stays when the load could not take it and the run left what the load gave.
bool KeepStored(std::string_view name, bool unchanged) { return unchanged && WasNotTaken(name); }

enum class ReadStatus : uint8_t { Missing, Read, Unreadable };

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
        NotTaken(name);
        return fallback;
    }
    return value;
}

// A stored number brought into the range its use can take; one that had to be moved counts as
// not taken.
int32_t LoadNumber(std::string_view keyPath, std::string_view name, int32_t fallback,
                   int32_t lowest, int32_t highest) {
    const int32_t value = ReadNumberOr(keyPath, name, fallback);
    if (value >= lowest && value <= highest) return value;
    NotTaken(name);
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
    if (!buffer || !key->ReadValue(name, {buffer.get(), size}, &got)) {
        NotTaken(name);
        return nullptr;
    }
    *length = got;
    return buffer;
}

bool WriteValue(std::string_view name, uint32_t type, const uint8_t* bytes, size_t length) {
    Registry* registry = InstalledRegistry();
    if (!registry || length > UINT32_MAX) return false;
    std::unique_ptr<RegistryKey> key = registry->CreateKey(SettingsKey);
    return key && key->SetValue(name, type, {bytes, length});
}

// The running program's file, as UTF-16; empty when it cannot be had.
std::u16string ProgramPath() {
    std::string path(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
    if (n <= 0 || static_cast<size_t>(n) >= path.size()) return {};
    path.resize(static_cast<size_t>(n));
    std::u16string units;
    if (!Utf8ToUtf16(path, &units)) return {};
    return units;
}

std::u16string Widen(std::string_view utf8) {
    std::u16string units;
    if (!Utf8ToUtf16(utf8, &units)) units.assign(utf8.begin(), utf8.end());
    return units;
}

// Tells which file could not be written and why; asks whether to try again unless trying
// again cannot help (a file that could not be read at start-up is never written). True: again.
bool AskAfterFailedSave() {
    std::u16string text = u"The settings could not be saved";
    bool retry = true;
    if (const auto* file = dynamic_cast<const HiveFileRegistry*>(InstalledRegistry())) {
        text += u" to\n" + Widen(file->path());
        if (!file->lastFailure().empty()) text += u"\n(" + Widen(file->lastFailure()) + u")";
        retry = file->state() != HiveFileState::Unreadable &&
                file->state() != HiveFileState::Unparsable;
    }
    text += u".";
    if (!retry) {
        ShowMessageBox(true, text, kProgramCaption, MbIcon::Exclamation, MbButtons::Ok);
        return false;
    }
    text += u"\n\nTry again?\n\nNo - Quit without saving";
    return ShowMessageBox(true, text, kProgramCaption, MbIcon::Exclamation, MbButtons::YesNo) ==
           MbResult::Yes;
}

void OutOfMemoryStop() {
    if (gLoadState == LoadState::Loading) gLoadState = LoadState::Spoiled;
    ShowMessageBox(false, kNoMemoryText, kErrorCaption, MbIcon::Stop, MbButtons::Ok);
    SaveSettings();
}

}  // namespace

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

CheckedPtr<uint8_t> ReadSettingBlob(std::string_view name, CheckedPtr<uint8_t> fallback,
                                    uint32_t* length) {
    uint32_t size = 0;
    CheckedPtr<uint8_t> bytes = ReadAnyType(name, &size);
    if (!bytes) return fallback;
    if (length) *length = size;
    return bytes;
}

bool WriteSettingNumber(std::string_view name, int32_t value) {
    const uint32_t v = static_cast<uint32_t>(value);
    const uint8_t bytes[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                              static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
    return WriteValue(name, kRegDword, bytes, 4);
}

bool WriteSettingText(std::string_view name, std::u16string_view text) {
    std::string bytes;
    bytes.reserve((text.size() + 1) * 2);
    for (char16_t u : text) {
        bytes.push_back(static_cast<char>(u & 0xFF));
        bytes.push_back(static_cast<char>(u >> 8));
    }
    bytes.append(2, '\0');
    return WriteValue(name, kRegSz, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

bool WriteSettingBytes(std::string_view name, const uint8_t* text) {
    const size_t length = std::strlen(reinterpret_cast<const char*>(text)) + 1;
    return WriteValue(name, kRegBinary, text, length);
}

bool WriteSettingBlob(std::string_view name, const uint8_t* bytes, uint32_t length) {
    return WriteValue(name, kRegBinary, bytes, length);
}

void LoadDeviceOptions() {
    gDeviceOptions.ignoreActivate = ReadDeviceOption("IgnoreActivate", 0);
    gDeviceOptions.fullScreen = ReadDeviceOption("FullScreen", 0);
    gDeviceOptions.allowSipInHebrewSearch = ReadDeviceOption("AllowSipInHebrewSearch", 1);
    gDeviceOptions.menuBarOnBottom = ReadDeviceOption("MenuBarOnBottom", 0);
    gDeviceOptions.surroundingGutter =
        LoadNumber(DeviceKey, "SurroundingGutter", 0, 0, kMaxSurroundingGutter);
}

void LoadSettings() {
    gLoadState = LoadState::Loading;
    gNotTaken.clear();

    // 1. Where the program lives, for whoever looks it up.
    const std::u16string path = ProgramPath();
    if (!path.empty()) WriteSettingText("Program Path", path);

    // 2. The font face, at most 31 units, never ending inside a surrogate pair.
    if (CheckedPtr<char16_t> name = ReadSettingText("FontName"); name && name[0] != 0) {
        constexpr size_t kMax = sizeof(FontChoice::fontName) / sizeof(char16_t) - 1;
        size_t n = 0;
        while (n < kMax && name[n] != 0) ++n;
        if (n == kMax && name[n] != 0 && name[n - 1] >= 0xD800 && name[n - 1] <= 0xDBFF) --n;
        std::memcpy(gSettings.font.fontName, name.get(), n * sizeof(char16_t));
        gSettings.font.fontName[n] = 0;
    }

    // 3. The last search text, at most 33 bytes.
    if (SettingBytes search = ReadSettingBytes("SearchString"); search && search.size > 0 &&
                                                               search.bytes[0] != 0) {
        size_t n = 0;
        while (n < search.size && n < kSearchStringBytes - 1 && search.bytes[n] != 0) ++n;
        std::memcpy(gSettings.searchString, search.bytes.get(), n);
        gSettings.searchString[n] = 0;
    }

    // 4. The numbers, each within the range its use can take.
    gSettings.font.fontSize = LoadNumber(SettingsKey, "FontSize", 0, -kMaxFontSize, kMaxFontSize);
    gSettings.font.fontAsciiBase =
        LoadNumber(SettingsKey, "FontAsciiBase", 97, 0, kMaxFontAsciiBase);
    gCurrentDay.startLine = static_cast<int16_t>(
        static_cast<uint16_t>(ReadSettingNumber("LastPosition", 0) & 0xFFFF));
    gSettings.flags =
        static_cast<uint32_t>(ReadSettingNumber("Flags", static_cast<int32_t>(kDefaultFlags)));
    FixedDay day = ReadSettingNumber("Day", 0);
    if (day != 0 && !IsCalendarDay(day)) {
        NotTaken("Day");
        day = 0;
    }
    gCurrentDay.fixedDay = day;

    // 5. Its date and title.
    if (day != 0) {
        gCurrentDay.hebrew = FixedToHebrew(day);
        gCurrentDay.dateTitleLength = FormatDateTitle(gCurrentDay.hebrew, gCurrentDay.dateTitle);
        if (gCurrentDay.dateTitleLength == 0) gCurrentDay.dateTitle[0] = 0;
    }

    // 6-8.
    gCurrentDay.lessonId =
        static_cast<LessonId>(static_cast<uint32_t>(ReadSettingNumber("Lesson", 0)) & 0xFFFF);
    LoadTreeBitmaps();
    LoadBookmarks();

    gAsLoaded = gSettings;
    gStartLineAsLoaded = gCurrentDay.startLine;
    gLessonAsLoaded = gCurrentDay.lessonId;
    if (gLoadState == LoadState::Loading) gLoadState = LoadState::Loaded;
    // A failure here is told at shutdown, where the write is tried again.
    FlushRegistry();
}

void SaveSettings() {
    ReleaseTreeBitmaps();
    // Only what was fully loaded may be written back: otherwise defaults would replace the
    // stored values.
    const bool write = gLoadState == LoadState::Loaded;
    if (write) {
        uint8_t search[kSearchStringBytes];
        std::memcpy(search, gSettings.searchString, sizeof search);
        search[kSearchStringBytes - 1] = 0;
        if (search[0] != 0) WriteSettingBytes("SearchString", search);

        const FontChoice& font = gSettings.font;
        constexpr size_t kUnits = sizeof(FontChoice::fontName) / sizeof(char16_t);
        size_t n = 0;
        while (n < kUnits - 1 && font.fontName[n] != 0) ++n;
        if (n > 0) WriteSettingText("FontName", std::u16string_view(font.fontName, n));
        if (font.fontSize != 0 &&
            !KeepStored("FontSize", font.fontSize == gAsLoaded.font.fontSize)) {
            WriteSettingNumber("FontSize", font.fontSize);
        }
        if (font.fontAsciiBase != 0 &&
            !KeepStored("FontAsciiBase", font.fontAsciiBase == gAsLoaded.font.fontAsciiBase)) {
            WriteSettingNumber("FontAsciiBase", font.fontAsciiBase);
        }
        if (gLessonView &&
            !KeepStored("LastPosition",
                        gLessonView->topRow == static_cast<uint16_t>(gStartLineAsLoaded))) {
            WriteSettingNumber("LastPosition", gLessonView->topRow);
        }
        if (!KeepStored("Flags", gSettings.flags == gAsLoaded.flags)) {
            WriteSettingNumber("Flags", static_cast<int32_t>(gSettings.flags));
        }
        // A stored day the load could not take gave way to today, which nobody chose; a day
        // chosen in this run replaces it, with its lesson.
        if (!KeepStored("Day", (gSettings.flags & FlagChosenDay) == 0)) {
            WriteSettingNumber("Day", gCurrentDay.fixedDay);
            if (gCurrentDay.lessonId != 0 &&
                !KeepStored("Lesson", gCurrentDay.lessonId == gLessonAsLoaded)) {
                WriteSettingNumber("Lesson", gCurrentDay.lessonId);
            }
        }
    }
    if (gLessonView) DestroyView(gLessonView);
    if (write && !KeepStored("Bookmarks", gBookmarks.count == 0)) SaveBookmarks();
    FreeBookmarks();
    if (write) {
        // The previous file stays as it was until a save succeeds; the user decides whether to
        // try again or to quit without this run's changes.
        bool tryAgain = true;
        while (tryAgain && !FlushRegistry()) tryAgain = AskAfterFailedSave();
    }
    PostQuitRequest(0);
}

bool SettingsLoaded() { return gLoadState == LoadState::Loaded; }
void ResetSettingsState() {
    gLoadState = LoadState::NotLoaded;
    gNotTaken.clear();
}

void* CheckedAlloc(size_t size) {
    ++gAllocCalls;
    void* block = nullptr;
    if (gFailAtCall == 0 || gAllocCalls != gFailAtCall) block = std::malloc(size ? size : 1);
    if (!block) OutOfMemoryStop();
    return block;
}

void FailCheckedAllocAt(int n) { gFailAtCall = n > 0 ? gAllocCalls + n : 0; }
int CheckedAllocCalls() { return gAllocCalls; }
