// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// dayleaf-cli settings: the settings and device options as the reader would load them from the
// user's registry, and the day it would open on. Changes nothing, not even a broken file.
#include <cstdio>
#include <string>

#include "bookmarks/bookmarks.h"
#include "calendar/current_day.h"
#include "calendar/study_progress.h"
#include "clipboard/plain_text.h"
#include "platform/hive_file.h"
#include "platform/translation.h"
#include "resources/texts.h"
#include "shell/settings.h"
#include "state/reader_state.h"
#include "tools/cli/commands.h"

namespace {

const char* StepName(uint32_t field) {
    return field == 2 || field == 4 ? TrC("half a page") : TrC("a page less one row");
}

std::string FlagsText(uint32_t flags) {
    std::string text;
    auto add = [&](const char* what) {
        if (!text.empty()) text += ", ";
        text += what;
    };
    if (flags & FlagChosenDay) add(TrC("chosen day"));
    if (flags & FlagMatchCase) add(TrC("match case"));
    if (flags & FlagScrollBar) add(TrC("scroll bar"));
    if (flags & FlagTapScroll) add(TrC("tap scrolling"));
    if (flags & FlagTapVertical) add(TrC("vertical tap zones"));
    add(Fill8(Tr8("page step %1"), {StepName((flags & PageStepModeMask) >> PageStepModeShift)})
            .c_str());
    add(Fill8(Tr8("tap step %1"), {StepName((flags & TapStepModeMask) >> TapStepModeShift)})
            .c_str());
    return text;
}

std::string DayText(const CurrentDay& day) {
    if (day.fixedDay == 0) return TrC("0 (none)");
    std::string text = std::to_string(day.fixedDay);
    if (day.dateTitleLength > 0) {
        // Lesson bytes when translated; the terminal reads UTF-8.
        text += " (" +
                LessonBytesToTerminal({day.dateTitle, static_cast<size_t>(day.dateTitleLength)}) +
                ")";
    }
    return text;
}

const char* StateText(HiveFileState state) {
    switch (state) {
        case HiveFileState::Missing: return TrC("no file: every value has its default");
        case HiveFileState::Loaded: return TrC("read");
        case HiveFileState::MovedAside:
        case HiveFileState::Unparsable:
            return TrC("not a registry file: every value has its default");
        case HiveFileState::Unreadable: return TrC("cannot be read: every value has its default");
    }
    return "";
}

// Pads to at least four hexadecimal digits: id 42 gives "0x002A", which with its terminator takes
// 7 of the 8 bytes.
std::string LessonIdText(int32_t id) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(id));
    return text;
}

// Each cycle's days read, and each value that does not read as a cycle, which stays as stored.
std::string ReadMarksText() {
    std::string text;
    for (const CycleMarks& c : gReader.progress.cycles) {
        int32_t read = 0;
        for (uint8_t byte : c.bits) read += __builtin_popcount(byte);
        if (!text.empty()) text += "; ";
        text += Fill8(Tr8("%1: %2 days read"), {std::to_string(c.year), std::to_string(read)});
    }
    for (const CycleMarks& c : gReader.progress.skips.cycles) {
        int32_t skipped = 0;
        for (uint8_t byte : c.bits) skipped += __builtin_popcount(byte);
        if (!text.empty()) text += "; ";
        text +=
            Fill8(Tr8("%1: %2 days skipped"), {std::to_string(c.year), std::to_string(skipped)});
    }
    for (const std::string& name : gReader.progress.skips.damaged) {
        if (!text.empty()) text += "; ";
        text += Fill8(Tr8("\"%1\" is not a whole cycle (left as stored)"), {name});
    }
    for (const std::string& name : gReader.progress.damaged) {
        if (!text.empty()) text += "; ";
        text += Fill8(Tr8("\"%1\" is not a whole cycle (left as stored)"), {name});
    }
    return text.empty() ? TrC("(none)") : text;
}

std::string ReminderText(int32_t minute) {
    if (minute < 0) return TrC("(none)");
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d", static_cast<int>(minute / 60),
                  static_cast<int>(minute % 60));
    return text;
}

// The value of one setting as the load left it in memory.
std::string SettingText(const SettingRow& setting) {
    switch (setting.kind) {
        case SettingKind::FaceName: {
            const std::u16string_view face(gReader.settings.font.fontName);
            return face.empty() ? TrC("(the default face)")
                                : "\"" + PlainTextToTerminal(face) + "\"";
        }
        case SettingKind::VoiceName: {
            const std::u16string_view voice(gReader.settings.speechVoice);
            return voice.empty() ? TrC("(the engine's own)")
                                 : "\"" + PlainTextToTerminal(voice) + "\"";
        }
        case SettingKind::SearchText: {
            const uint8_t* bytes = gReader.settings.searchString;
            const std::string_view search(reinterpret_cast<const char*>(bytes));
            if (search.empty()) return TrC("(none)");
            return "\"" + LessonBytesToTerminal({bytes, search.size()}) + "\"";
        }
        case SettingKind::Flags: {
            char word[16];
            std::snprintf(word, sizeof word, "0x%08X: ", gReader.settings.flags);
            return word + FlagsText(gReader.settings.flags);
        }
        case SettingKind::Day: return DayText(gReader.day);
        case SettingKind::Lesson: return LessonIdText(setting.get());
        case SettingKind::ThemeName:
            return std::string(ThemeName(static_cast<Theme>(setting.get())));
        case SettingKind::DayRuleName:
            return std::string(DayBeginsName(static_cast<DayBegins>(setting.get()))) +
                   (WasNotTaken(setting.name) ? TrC(" (the stored value cannot be read; kept)")
                                              : "");
        case SettingKind::Coordinate:
            if (WasNotTaken(setting.name)) {
                return TrC(
                    "(the stored value cannot be read; kept, and the time zone's place used)");
            }
            if (setting.get() == kNoCoordinate) return TrC("(from the time zone)");
            return CoordinateText(setting.get());
        case SettingKind::ReadMarks: return ReadMarksText();
        case SettingKind::TextName: {
            const std::span<const TextEntry> texts = InstalledTexts();
            if (setting.get() < 0 && setting.fallback < 0) return TrC("(none)");
            const auto at = static_cast<size_t>(setting.get());
            if (at >= texts.size()) return std::to_string(setting.get());
            std::string shown =
                std::string(texts[at].id) + " (" + std::string(texts[at].name) + ")";
            const std::string unknown = setting.name == "Text" ? UnknownStoredText() : "";
            if (!unknown.empty())
                shown += Fill8(Tr8("; the stored \"%1\" is no built text"), {unknown});
            return shown;
        }
        case SettingKind::Number:
            if (setting.get() == 0 && setting.name == "FontSize")
                return TrC("0 (the default height)");
            if (setting.name == "RemindAt") return ReminderText(setting.get());
            [[fallthrough]];
        case SettingKind::ViewRow:
        case SettingKind::WindowPlace: return std::to_string(setting.get());
    }
    return {};
}

}  // namespace

int RunSettingsCommand(std::span<const std::string_view> args) {
    if (!args.empty()) {
        std::fprintf(stderr, TrC("dayleaf-cli settings: takes no arguments\n"));
        return 2;
    }
    const HiveFileRegistry& registry = OpenUserRegistry(HiveFileMode::ReadOnly);
    gReader.settings = Settings{};
    gReader.day = CurrentDay{};
    gReader.device = DeviceOptions{};
    LoadDeviceOptions();
    LoadSettings();  // its writes stay in memory: the store is read-only

    auto row = [](std::string_view name, const std::string& value) {
        std::printf("%-23.*s %s\n", static_cast<int>(name.size()), name.data(), value.c_str());
    };
    row(TrC("Registry"), registry.path() + " (" + StateText(registry.state()) + ")");
    // The rows stand in the order of the save; the listing keeps the font's three values
    // together, with the search text after them.
    bool bookmarksShown = false;
    const SettingRow* search = nullptr;
    for (const SettingRow& setting : SettingRows()) {
        if (setting.kind == SettingKind::SearchText) {
            search = &setting;
            continue;
        }
        if (setting.key == DeviceKey && !bookmarksShown) {
            row("Bookmarks", std::to_string(gReader.bookmarks.count));
            bookmarksShown = true;
        }
        row(setting.name, SettingText(setting));
        if (search && std::string_view(setting.name) == "FontAsciiBase") {
            row(search->name, SettingText(*search));
            search = nullptr;
        }
    }
    if (search) row(search->name, SettingText(*search));

    // The day the reader settles on right after loading, without "/today": the stored one only
    // when it is still the chosen day then.
    SetCurrentDay(0, 0);
    const bool stored = (gReader.settings.flags & FlagChosenDay) != 0;
    row(TrC("Opens on"), DayText(gReader.day) + Tr8(", lesson ") +
                             LessonIdText(gReader.day.lessonId) +
                             (stored ? TrC(" (the stored day)") : TrC(" (today)")));
    FreeBookmarks();
    return 0;
}
