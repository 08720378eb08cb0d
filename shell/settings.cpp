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

constexpr char16_t kNoMemoryText[] = u"There is not enough memory, aborting";
constexpr char16_t kErrorCaption[] = u"Error";
constexpr char16_t kProgramCaption[] = u"Dayleaf";

// What the load put in memory, to tell a choice of the run from what the load gave.
Settings gAsLoaded;
int16_t gStartLineAsLoaded = 0;
LessonId gLessonAsLoaded = 0;

// The stored value stays when the load could not take it and the run left what the load gave.
bool KeepStored(std::string_view name, bool unchanged) { return unchanged && WasNotTaken(name); }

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

}  // namespace

void OutOfMemoryStop() {
    if (gSettingsLoad.state == SettingsLoadState::Loading) {
        gSettingsLoad.state = SettingsLoadState::Spoiled;
    }
    ShowMessageBox(false, kNoMemoryText, kErrorCaption, MbIcon::Stop, MbButtons::Ok);
    SaveSettings();
}

void LoadDeviceOptions() {
    gDeviceOptions.ignoreActivate = ReadDeviceOption("IgnoreActivate", 0);
    gDeviceOptions.fullScreen = ReadDeviceOption("FullScreen", 0);
    gDeviceOptions.allowSipInHebrewSearch = ReadDeviceOption("AllowSipInHebrewSearch", 1);
    gDeviceOptions.menuBarOnBottom = ReadDeviceOption("MenuBarOnBottom", 0);
    gDeviceOptions.surroundingGutter =
        ReadNumberInRange(DeviceKey, "SurroundingGutter", 0, 0, kMaxSurroundingGutter);
}

void LoadSettings() {
    InstallOutOfMemoryHandler(&OutOfMemoryStop);
    gSettingsLoad.state = SettingsLoadState::Loading;
    gSettingsLoad.notTaken.clear();

    // 1. Where the program lives, for whoever looks it up.
    const std::u16string path = ProgramPath();
    if (!path.empty()) WriteSettingText("Program Path", path);

    // 2. The font face, at most 31 units, never ending inside a surrogate pair.
    if (CheckedPtr<char16_t> name = ReadSettingText("FontName"); name && name[0] != 0) {
        constexpr size_t kMax = kFontNameUnits - 1;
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
    gSettings.font.fontSize = ReadNumberInRange(SettingsKey, "FontSize", 0, -kMaxFontSize, kMaxFontSize);
    gSettings.font.fontAsciiBase =
        ReadNumberInRange(SettingsKey, "FontAsciiBase", 97, 0, kMaxFontAsciiBase);
    gCurrentDay.startLine = static_cast<int16_t>(
        static_cast<uint16_t>(ReadSettingNumber("LastPosition", 0) & 0xFFFF));
    gSettings.flags =
        static_cast<uint32_t>(ReadSettingNumber("Flags", static_cast<int32_t>(kDefaultFlags)));
    FixedDay day = ReadSettingNumber("Day", 0);
    if (day != 0 && !IsCalendarDay(day)) {
        NoteNotTaken("Day");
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
    if (gSettingsLoad.state == SettingsLoadState::Loading) gSettingsLoad.state = SettingsLoadState::Loaded;
    // A failure here is told at shutdown, where the write is tried again.
    FlushRegistry();
}

void SaveSettings() {
    ReleaseTreeBitmaps();
    // Only what was fully loaded may be written back: otherwise defaults would replace the
    // stored values.
    const bool write = gSettingsLoad.state == SettingsLoadState::Loaded;
    if (write) {
        uint8_t search[kSearchStringBytes];
        std::memcpy(search, gSettings.searchString, sizeof search);
        search[kSearchStringBytes - 1] = 0;
        if (search[0] != 0) WriteSettingBytes("SearchString", search);

        const FontChoice& font = gSettings.font;
        constexpr size_t kUnits = kFontNameUnits;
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

bool SettingsLoaded() { return gSettingsLoad.state == SettingsLoadState::Loaded; }
void ResetSettingsState() {
    gSettingsLoad.state = SettingsLoadState::NotLoaded;
    gSettingsLoad.notTaken.clear();
}
