// dayleaf-cli settings: the settings and device options as the reader would load them from the
// user's registry, and the day it would open on. Changes nothing, not even a broken file.
#include <cstdio>
#include <string>

#include "bookmarks/bookmarks.h"
#include "calendar/current_day.h"
#include "clipboard/plain_text.h"
#include "platform/hive_file.h"
#include "shell/settings.h"
#include "tools/cli/commands.h"

namespace {

const char* StepName(uint32_t field) {
    return field == 2 || field == 4 ? "half a page" : "a page less one row";
}

std::string FlagsText(uint32_t flags) {
    std::string text;
    auto add = [&](const char* what) {
        if (!text.empty()) text += ", ";
        text += what;
    };
    if (flags & FlagChosenDay) add("chosen day");
    if (flags & FlagMatchCase) add("match case");
    if (flags & FlagScrollBar) add("scroll bar");
    if (flags & FlagTapScroll) add("tap scrolling");
    if (flags & FlagTapVertical) add("vertical tap zones");
    add((std::string("page step ") +
         StepName((flags & PageStepModeMask) >> PageStepModeShift)).c_str());
    add((std::string("tap step ") + StepName((flags & TapStepModeMask) >> TapStepModeShift))
            .c_str());
    return text;
}

std::string DayText(const CurrentDay& day) {
    if (day.fixedDay == 0) return "0 (none)";
    std::string text = std::to_string(day.fixedDay);
    if (day.dateTitleLength > 0) {
        text += " (" + std::string(reinterpret_cast<const char*>(day.dateTitle),
                                   static_cast<size_t>(day.dateTitleLength)) + ")";
    }
    return text;
}

const char* StateText(HiveFileState state) {
    switch (state) {
        case HiveFileState::Missing: return "no file: every value has its default";
        case HiveFileState::Loaded: return "read";
        case HiveFileState::MovedAside:
        case HiveFileState::Unparsable: return "not a registry file: every value has its default";
        case HiveFileState::Unreadable: return "cannot be read: every value has its default";
    }
    return "";
}

}  // namespace

int RunSettingsCommand(std::span<const std::string_view> args) {
    if (!args.empty()) {
        std::fprintf(stderr, "dayleaf-cli settings: takes no arguments\n");
        return 2;
    }
    const HiveFileRegistry& registry = OpenUserRegistry(HiveFileMode::ReadOnly);
    gSettings = Settings{};
    gCurrentDay = CurrentDay{};
    gDeviceOptions = DeviceOptions{};
    LoadDeviceOptions();
    LoadSettings();  // its writes stay in memory: the store is read-only

    auto row = [](const char* name, const std::string& value) {
        std::printf("%-23s %s\n", name, value.c_str());
    };
    const FontChoice& font = gSettings.font;
    const std::u16string_view face(font.fontName);
    const std::string search(reinterpret_cast<const char*>(gSettings.searchString));
    char flags[16];
    std::snprintf(flags, sizeof flags, "0x%08X: ", gSettings.flags);
    char lesson[8];
    std::snprintf(lesson, sizeof lesson, "0x%04X", static_cast<unsigned>(gCurrentDay.lessonId));
    row("Registry", registry.path() + " (" + StateText(registry.state()) + ")");
    row("FontName", face.empty() ? "(the default face)" : "\"" + PlainTextToTerminal(face) + "\"");
    row("FontSize", std::to_string(font.fontSize) + (font.fontSize ? "" : " (the default height)"));
    row("FontAsciiBase", std::to_string(font.fontAsciiBase));
    row("SearchString",
        search.empty() ? "(none)"
                       : "\"" + LessonBytesToTerminal({gSettings.searchString, search.size()}) +
                             "\"");
    row("LastPosition", std::to_string(gCurrentDay.startLine));
    row("Flags", flags + FlagsText(gSettings.flags));
    row("Day", DayText(gCurrentDay));
    row("Lesson", lesson);
    row("Bookmarks", std::to_string(gBookmarks.count));
    row("IgnoreActivate", std::to_string(gDeviceOptions.ignoreActivate));
    row("FullScreen", std::to_string(gDeviceOptions.fullScreen));
    row("AllowSipInHebrewSearch", std::to_string(gDeviceOptions.allowSipInHebrewSearch));
    row("MenuBarOnBottom", std::to_string(gDeviceOptions.menuBarOnBottom));
    row("SurroundingGutter", std::to_string(gDeviceOptions.surroundingGutter));

    // The day the reader settles on right after loading, without "/today": the stored one only
    // when it is still the chosen day then.
    SetCurrentDay(0, 0);
    const bool stored = (gSettings.flags & FlagChosenDay) != 0;
    std::snprintf(lesson, sizeof lesson, "0x%04X", static_cast<unsigned>(gCurrentDay.lessonId));
    row("Opens on", DayText(gCurrentDay) + ", lesson " + lesson +
                        (stored ? " (the stored day)" : " (today)"));
    FreeBookmarks();
    return 0;
}
