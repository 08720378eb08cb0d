// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The settings' rows, their start-up load and shutdown save, and the out-of-memory stop.
#include "shell/settings.h"

#include <errno.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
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
#include "platform/translation.h"
#include "resources/texts.h"
#include "resources/ui_bitmaps.h"
#include "state/reader_state.h"
#include "textview/lesson_view.h"

namespace {

constexpr char16_t kNoMemoryText[] = u"There is not enough memory, aborting";
constexpr char16_t kErrorCaption[] = u"Error";
constexpr char16_t kProgramCaption[] = u"Dayleaf";

void SetDay(int32_t value) {
    const FixedDay day = value;
    gReader.day.fixedDay = day;
    if (day == 0) return;
    gReader.day.hebrew = FixedToHebrew(day);
    gReader.day.dateTitleLength = FormatDateTitle(gReader.day.hebrew, gReader.day.dateTitle);
    if (gReader.day.dateTitleLength == 0) gReader.day.dateTitle[0] = 0;
}

const SettingRow kRows[] = {
    {SettingsKey, "SearchString", SettingKind::SearchText},
    {SettingsKey, "FontName", SettingKind::FaceName},
    {SettingsKey, "FontSize", SettingKind::Number, 0, -kMaxFontSize, kMaxFontSize, false,
     [] { return gReader.settings.font.fontSize; },
     [](int32_t v) { gReader.settings.font.fontSize = v; }},
    {SettingsKey, "FontAsciiBase", SettingKind::Number, 97, 0, kMaxFontAsciiBase, false,
     [] { return gReader.settings.font.fontAsciiBase; },
     [](int32_t v) { gReader.settings.font.fontAsciiBase = v; }},
    {SettingsKey, "LastPosition", SettingKind::ViewRow, 0, INT32_MIN, INT32_MAX, true,
     [] { return int32_t{gReader.day.startLine}; },
     [](int32_t v) {
         gReader.day.startLine = static_cast<int16_t>(static_cast<uint16_t>(v & 0xFFFF));
     }},
    {SettingsKey, "Flags", SettingKind::Flags, static_cast<int32_t>(kDefaultFlags), INT32_MIN,
     INT32_MAX, true, [] { return static_cast<int32_t>(gReader.settings.flags); },
     [](int32_t v) { gReader.settings.flags = static_cast<uint32_t>(v); }},
    {SettingsKey, "Day", SettingKind::Day, 0, INT32_MIN, INT32_MAX, true,
     [] { return gReader.day.fixedDay; }, &SetDay},
    {SettingsKey, "Lesson", SettingKind::Lesson, 0, INT32_MIN, INT32_MAX, false,
     [] { return int32_t{gReader.day.lessonId}; },
     [](int32_t v) {
         gReader.day.lessonId = static_cast<LessonId>(static_cast<uint32_t>(v) & 0xFFFF);
     }},
    {SettingsKey, "WindowLeft", SettingKind::WindowPlace, 0, -kMaxWindowCoordinate,
     kMaxWindowCoordinate, true, [] { return gReader.settings.window.left; },
     [](int32_t v) { gReader.settings.window.left = v; }},
    {SettingsKey, "WindowTop", SettingKind::WindowPlace, 0, -kMaxWindowCoordinate,
     kMaxWindowCoordinate, true, [] { return gReader.settings.window.top; },
     [](int32_t v) { gReader.settings.window.top = v; }},
    {SettingsKey, "WindowWidth", SettingKind::WindowPlace, 0, 0, kMaxWindowCoordinate, true,
     [] { return gReader.settings.window.width; },
     [](int32_t v) { gReader.settings.window.width = v; }},
    {SettingsKey, "WindowHeight", SettingKind::WindowPlace, 0, 0, kMaxWindowCoordinate, true,
     [] { return gReader.settings.window.height; },
     [](int32_t v) { gReader.settings.window.height = v; }},
    {SettingsKey, "WindowMaximized", SettingKind::WindowPlace, 0, 0, 1, true,
     [] { return gReader.settings.window.maximized; },
     [](int32_t v) { gReader.settings.window.maximized = v; }},
    {SettingsKey, "Theme", SettingKind::ThemeName, 0, 0, kThemeCount - 1, true,
     [] { return static_cast<int32_t>(gReader.settings.theme); },
     [](int32_t v) { gReader.settings.theme = static_cast<Theme>(v); }},
    {SettingsKey, "ReadingColumn", SettingKind::Number, kDefaultReadingColumn, 0, kMaxReadingColumn,
     true, [] { return gReader.settings.readingColumn; },
     [](int32_t v) { gReader.settings.readingColumn = v; }},
    {SettingsKey, "DayBegins", SettingKind::DayRuleName, 0, 0, kDayBeginsCount - 1, true,
     [] { return static_cast<int32_t>(gReader.settings.dayBegins); },
     [](int32_t v) { gReader.settings.dayBegins = static_cast<DayBegins>(v); }},
    {SettingsKey, "Latitude", SettingKind::Coordinate, kNoCoordinate, -kMaxLatitude, kMaxLatitude,
     true, [] { return gReader.settings.latitude; },
     [](int32_t v) { gReader.settings.latitude = v; }},
    {SettingsKey, "Longitude", SettingKind::Coordinate, kNoCoordinate, -kMaxLongitude,
     kMaxLongitude, true, [] { return gReader.settings.longitude; },
     [](int32_t v) { gReader.settings.longitude = v; }},
    {SettingsKey, "Read", SettingKind::ReadMarks},
    {SettingsKey, "AutoReadMarks", SettingKind::Number, 1, 0, 1, true,
     [] { return gReader.progress.automatic ? 1 : 0; },
     [](int32_t v) { gReader.progress.automatic = v != 0; }},
    {SettingsKey, "ShowBehind", SettingKind::Number, 1, 0, 1, true,
     [] { return gReader.settings.showBehind; },
     [](int32_t v) { gReader.settings.showBehind = v; }},
    {SettingsKey, "RemindAt", SettingKind::Number, kNoReminder, kNoReminder, kLastReminderMinute,
     true, [] { return gReader.settings.remindAt; },
     [](int32_t v) { gReader.settings.remindAt = v; }},
    {SettingsKey, "RemindBefore", SettingKind::Number, kNoReminder, kNoReminder, kMostMinutesBefore,
     true, [] { return gReader.settings.remindBefore; },
     [](int32_t v) { gReader.settings.remindBefore = v; }},
    {SettingsKey, "RemindLast", SettingKind::Number, 1, 0, 1, true,
     [] { return gReader.settings.remindLast ? 1 : 0; },
     [](int32_t v) { gReader.settings.remindLast = v != 0; }},
    {SettingsKey, "Text", SettingKind::TextName, 0, 0, INT32_MAX, true,
     [] { return gReader.settings.text; }, [](int32_t v) { gReader.settings.text = v; }},
    // The text beside it: empty for none.
    {SettingsKey, "ParallelText", SettingKind::TextName, -1, -1, INT32_MAX, true,
     [] { return gReader.settings.parallelText; },
     [](int32_t v) { gReader.settings.parallelText = v; }},
    {SettingsKey, "FullScreenReading", SettingKind::Number, 0, 0, 1, true,
     [] { return gReader.settings.fullScreenReading; },
     [](int32_t v) { gReader.settings.fullScreenReading = v; }},
    {SettingsKey, "SpeechVoice", SettingKind::VoiceName},
    {SettingsKey, "SpeechRate", SettingKind::Number, 0, -kMaxSpeechRate, kMaxSpeechRate, true,
     [] { return gReader.settings.speechRate; },
     [](int32_t v) { gReader.settings.speechRate = v; }},
    {SettingsKey, "SpeechVolume", SettingKind::Number, kDefaultSpeechVolume, 0, 100, true,
     [] { return gReader.settings.speechVolume; },
     [](int32_t v) { gReader.settings.speechVolume = v; }},
    {DeviceKey, "IgnoreActivate", SettingKind::Number, 0, INT32_MIN, INT32_MAX, true,
     [] { return gReader.device.ignoreActivate; },
     [](int32_t v) { gReader.device.ignoreActivate = v; }},
    {DeviceKey, "FullScreen", SettingKind::Number, 0, INT32_MIN, INT32_MAX, true,
     [] { return gReader.device.fullScreen; }, [](int32_t v) { gReader.device.fullScreen = v; }},
    {DeviceKey, "AllowSipInHebrewSearch", SettingKind::Number, 1, INT32_MIN, INT32_MAX, true,
     [] { return gReader.device.allowSipInHebrewSearch; },
     [](int32_t v) { gReader.device.allowSipInHebrewSearch = v; }},
    {DeviceKey, "MenuBarOnBottom", SettingKind::Number, 0, INT32_MIN, INT32_MAX, true,
     [] { return gReader.device.menuBarOnBottom; },
     [](int32_t v) { gReader.device.menuBarOnBottom = v; }},
    {DeviceKey, "SurroundingGutter", SettingKind::Number, 0, 0, kMaxSurroundingGutter, true,
     [] { return gReader.device.surroundingGutter; },
     [](int32_t v) { gReader.device.surroundingGutter = v; }},
};
constexpr size_t kRowCount = std::size(kRows);

static_assert(kRowCount <= kMaxSettingRows);

// The face name: at most kFontNameUnits - 1 units, never ending inside a surrogate pair.
void LoadFaceName(std::string_view name) {
    CheckedPtr<char16_t> face = ReadSettingText(name);
    if (!face || face[0] == 0) return;
    constexpr size_t kMax = kFontNameUnits - 1;
    size_t n = 0;
    while (n < kMax && face[n] != 0) ++n;
    if (n == kMax && face[n] != 0 && face[n - 1] >= 0xD800 && face[n - 1] <= 0xDBFF) --n;
    std::memcpy(gReader.settings.font.fontName, face.get(), n * sizeof(char16_t));
    gReader.settings.font.fontName[n] = 0;
}

void LoadSearchText(std::string_view name) {
    SettingBytes search = ReadSettingBytes(name);
    if (!search || search.size == 0 || search.bytes[0] == 0) return;
    size_t n = 0;
    while (n < search.size && n < kSearchStringBytes - 1 && search.bytes[n] != 0) ++n;
    std::memcpy(gReader.settings.searchString, search.bytes.get(), n);
    gReader.settings.searchString[n] = 0;
}

void LoadVoiceName(std::string_view name) {
    gSettingsLoad.voice.clear();
    CheckedPtr<char16_t> text = ReadSettingText(name);
    if (!text) return;
    const std::u16string_view voice(text.get());
    if (voice.size() >= kVoiceNameUnits) {
        // No engine names a voice so: it stays stored, and the engine's own voice speaks.
        NoteNotTaken(name);
        return;
    }
    std::copy(voice.begin(), voice.end(), gReader.settings.speechVoice);
    gReader.settings.speechVoice[voice.size()] = 0;
    gSettingsLoad.voice = voice;
}

void LoadThemeName(const SettingRow& row) {
    CheckedPtr<char16_t> text = ReadSettingText(row.name);
    Theme theme = Theme::Light;
    if (text && !ThemeFromName(std::u16string_view(text.get()), &theme)) NoteNotTaken(row.name);
    row.set(static_cast<int32_t>(theme));
}

// A name or a coordinate that cannot be read stays what it is in the hive (the save leaves it)
// and is reported; the run goes on with the default.
void LoadDayRuleName(const SettingRow& row) {
    CheckedPtr<char16_t> text = ReadSettingText(row.name);
    DayBegins rule = DayBegins::Midnight;
    if (text && !DayBeginsFromName(std::u16string_view(text.get()), &rule)) NoteNotTaken(row.name);
    row.set(static_cast<int32_t>(rule));
}

void LoadCoordinate(const SettingRow& row) {
    CheckedPtr<char16_t> text = ReadSettingText(row.name);
    int32_t value = kNoCoordinate;
    if (text && text[0] != 0 &&
        !ParseCoordinate(std::u16string_view(text.get()), row.highest, &value)) {
        NoteNotTaken(row.name);
    }
    row.set(value);
}

// A stored id as ASCII; other characters stand as '?', which no id holds.
std::string AsciiText(const char16_t* text) {
    std::string out;
    for (const char16_t* p = text; *p; ++p) out.push_back(*p < 0x80 ? static_cast<char>(*p) : '?');
    return out;
}

// With none stored, the first text in the interface's language, else the first.
int TextForLanguage() {
    // "es_AR" reads the texts of "es".
    const std::string language = MessageLanguage().substr(0, MessageLanguage().find('_'));
    const int count = static_cast<int>(InstalledTexts().size());
    for (int i = 0; !language.empty() && i < count; ++i) {
        if (TextLanguageCode(i) == language) return i;
    }
    return 0;
}

// An id no built text has is left stored (a later build may know it); the fallback is shown: the
// first text, or none for a row whose fallback is none (-1), where an empty text is none too.
// With nothing stored, the main text is the first in the interface's language.
void LoadTextName(const SettingRow& row) {
    CheckedPtr<char16_t> text = ReadSettingText(row.name);
    int index = !text && row.fallback >= 0 ? TextForLanguage() : row.fallback;
    if (text && !(row.fallback < 0 && text[0] == 0)) {
        index = FindText(AsciiText(text.get()));
        if (index < 0) {
            NoteNotTaken(row.name);
            index = row.fallback;
        }
    }
    row.set(index);
}

void LoadRow(const SettingRow& row) {
    switch (row.kind) {
        case SettingKind::TextName: LoadTextName(row); return;
        case SettingKind::ThemeName: LoadThemeName(row); return;
        case SettingKind::DayRuleName: LoadDayRuleName(row); return;
        case SettingKind::Coordinate: LoadCoordinate(row); return;
        case SettingKind::FaceName: LoadFaceName(row.name); return;
        case SettingKind::VoiceName: LoadVoiceName(row.name); return;
        case SettingKind::SearchText: LoadSearchText(row.name); return;
        case SettingKind::ReadMarks: LoadStudyProgress(&gReader.progress); return;
        case SettingKind::Day: {
            int32_t day =
                ReadNumberInRange(row.key, row.name, row.fallback, row.lowest, row.highest);
            if (day != 0 && !IsCalendarDay(day)) {
                NoteNotTaken(row.name);
                day = 0;
            }
            row.set(day);
            return;
        }
        case SettingKind::Number:
        case SettingKind::Flags:
        case SettingKind::ViewRow:
        case SettingKind::Lesson:
        case SettingKind::WindowPlace:
            row.set(ReadNumberInRange(row.key, row.name, row.fallback, row.lowest, row.highest));
            return;
    }
}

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

// On standard error: what this run changed that is not saved, and where it would have gone.
void TellNotSaved() {
    std::string what, where = "the settings file";
    if (const auto* file = dynamic_cast<const HiveFileRegistry*>(InstalledRegistry())) {
        where = file->path();
        for (const std::string& name : file->PendingNames()) {
            what += (what.empty() ? "" : ", ") + ("\"" + name + "\"");
        }
    }
    std::fprintf(stderr, "%s: quitting without saving %s to %s\n", program_invocation_short_name,
                 what.empty() ? "this run's settings" : ("this run's " + what).c_str(),
                 where.c_str());
    std::fflush(stderr);
}

// Tells which file could not be written and why; asks whether to try again unless trying
// again cannot help (a file that could not be read at start-up is never written). True: again.
bool AskAfterFailedSave() {
    if (gSettingsLoad.unattended) {
        TellNotSaved();
        return false;
    }
    std::u16string text = Tr(u"The settings could not be saved");
    bool retry = true;
    if (const auto* file = dynamic_cast<const HiveFileRegistry*>(InstalledRegistry())) {
        text = Fill(Tr(u"The settings could not be saved to\n%1"), {Widen(file->path())});
        if (!file->lastFailure().empty()) text += u"\n(" + Widen(file->lastFailure()) + u")";
        retry = file->state() != HiveFileState::Unreadable &&
                file->state() != HiveFileState::Unparsable;
    }
    text += u".";
    gSettingsLoad.askingAfterFailedSave = true;
    MbResult answer;
    if (!retry) {
        ShowMessageBox(MbOwner::MainWindow, text, kProgramCaption, MbIcon::Exclamation,
                       MbButtons::Ok);
        answer = MbResult::No;
    } else {
        text += Tr(u"\n\nTry again?\n\nNo - Quit without saving");
        answer = ShowMessageBox(MbOwner::MainWindow, text, kProgramCaption, MbIcon::Exclamation,
                                MbButtons::YesNo);
    }
    gSettingsLoad.askingAfterFailedSave = false;
    // Ended while the box was up (a signal): whatever the box gave, the run ends unsaved.
    if (gSettingsLoad.unattended) {
        TellNotSaved();
        return false;
    }
    return answer == MbResult::Yes;
}

// The notes beside the settings: asks, as for the settings, whether to try again after a
// failed save (not when the file can never be written this run). True: again.
bool AskAfterFailedNotesSave() {
    auto tell = [] {
        std::fprintf(stderr, "%s: quitting without saving this run's notes to %s (%s)\n",
                     program_invocation_short_name, gReader.notes.path.c_str(),
                     gReader.notes.lastFailure.c_str());
        std::fflush(stderr);
    };
    if (gSettingsLoad.unattended) {
        tell();
        return false;
    }
    std::u16string text =
        Fill(Tr(u"The notes could not be saved to\n%1"), {Widen(gReader.notes.path)});
    if (!gReader.notes.lastFailure.empty()) {
        text += u"\n(" + Widen(gReader.notes.lastFailure) + u")";
    }
    text += u".";
    gSettingsLoad.askingAfterFailedSave = true;
    MbResult answer = MbResult::No;
    if (gReader.notes.state == NotesFileState::Blocked) {
        ShowMessageBox(MbOwner::MainWindow, text, kProgramCaption, MbIcon::Exclamation,
                       MbButtons::Ok);
    } else {
        text += Tr(u"\n\nTry again?\n\nNo - Quit without saving the notes");
        answer = ShowMessageBox(MbOwner::MainWindow, text, kProgramCaption, MbIcon::Exclamation,
                                MbButtons::YesNo);
    }
    gSettingsLoad.askingAfterFailedSave = false;
    if (gSettingsLoad.unattended) {
        tell();
        return false;
    }
    return answer == MbResult::Yes;
}

std::string SearchTextNow() {
    const char* search = reinterpret_cast<const char*>(gReader.settings.searchString);
    size_t n = 0;
    while (n < kSearchStringBytes - 1 && search[n] != 0) ++n;
    return std::string(search, n);
}

std::u16string FaceNameNow() {
    const char16_t* face = gReader.settings.font.fontName;
    size_t n = 0;
    while (n < kFontNameUnits - 1 && face[n] != 0) ++n;
    return std::u16string(face, n);
}

size_t RowIndex(SettingKind kind) {
    for (size_t i = 0; i < kRowCount; ++i) {
        if (kRows[i].kind == kind) return i;
    }
    return kRowCount;
}

// Whether the run moved from where the load left it: another day, lesson or row. Day, lesson
// and row are written together or not at all, as they say together where the reader was.
bool PlaceInTextMoved() {
    const size_t day = RowIndex(SettingKind::Day);
    const size_t lesson = RowIndex(SettingKind::Lesson);
    const size_t row = RowIndex(SettingKind::ViewRow);
    return gReader.day.fixedDay != gSettingsLoad.numbers[day] ||
           gReader.day.lessonId != static_cast<LessonId>(gSettingsLoad.numbers[lesson] & 0xFFFF) ||
           (gReader.view &&
            gReader.view->topRow != static_cast<uint16_t>(gSettingsLoad.numbers[row]));
}

// Writes one user setting when the run changed it, unless the run left a value the load could
// not take; a value the run did not change is not written at all, so that what another program
// stored meanwhile stays. Gives whether it was written (a day's lesson follows its day).
bool SaveRow(size_t index, bool moved, bool dayWritten) {
    const SettingRow& row = kRows[index];
    switch (row.kind) {
        case SettingKind::SearchText: {
            const std::string search = SearchTextNow();
            if (search.empty() || search == gSettingsLoad.search) return false;
            WriteSettingBytes(row.name, reinterpret_cast<const uint8_t*>(search.c_str()));
            return true;
        }
        case SettingKind::FaceName: {
            const std::u16string face = FaceNameNow();
            if (face.empty() || face == gSettingsLoad.face) return false;
            WriteSettingText(row.name, face);
            return true;
        }
        case SettingKind::VoiceName: {
            const char16_t* units = gReader.settings.speechVoice;
            size_t n = 0;
            while (n < kVoiceNameUnits - 1 && units[n] != 0) ++n;
            const std::u16string_view voice(units, n);
            if (voice == gSettingsLoad.voice) return false;
            WriteSettingText(row.name, voice);
            return true;
        }
        case SettingKind::ViewRow:
            if (!gReader.view || !moved ||
                KeepStored(row.name, gReader.view->topRow ==
                                         static_cast<uint16_t>(gSettingsLoad.numbers[index]))) {
                return false;
            }
            WriteSettingNumber(row.name, gReader.view->topRow);
            return true;
        case SettingKind::Day:
            // A stored day the load could not take gave way to today, which nobody chose; a
            // day chosen in this run replaces it, with its lesson.
            if (!moved || KeepStored(row.name, (gReader.settings.flags & FlagChosenDay) == 0)) {
                return false;
            }
            WriteSettingNumber(row.name, row.get());
            return true;
        case SettingKind::ReadMarks: {
            // Damaged values stay as they are; only the days this run changed are written.
            const bool changed = ProgressChanged(gReader.progress);
            SaveStudyProgress(&gReader.progress, TodayFixedDay());
            return changed;
        }
        case SettingKind::WindowPlace:
            // Only a place this run's window had: never one made up for a value not taken.
            if (!gReader.settings.window.known) return false;
            WriteSettingNumber(row.name, row.get());
            return true;
        case SettingKind::ThemeName: {
            // An unchanged theme leaves whatever is stored, a name or nothing.
            const int32_t value = row.get();
            if (value == gSettingsLoad.numbers[index]) return false;
            const std::string_view name = ThemeName(static_cast<Theme>(value));
            WriteSettingText(row.name, std::u16string(name.begin(), name.end()));
            return true;
        }
        case SettingKind::DayRuleName:
        case SettingKind::Coordinate: {
            // Unchanged, whatever is stored stays: a name, a number's text or nothing.
            const int32_t value = row.get();
            if (value == gSettingsLoad.numbers[index]) return false;
            const std::string text =
                row.kind == SettingKind::DayRuleName
                    ? std::string(DayBeginsName(static_cast<DayBegins>(value)))
                    : (value == kNoCoordinate ? std::string() : CoordinateText(value));
            WriteSettingText(row.name, std::u16string(text.begin(), text.end()));
            return true;
        }
        case SettingKind::TextName: {
            // An unchanged choice leaves whatever is stored, an id or nothing.
            const int32_t value = row.get();
            const std::span<const TextEntry> texts = InstalledTexts();
            if (value == gSettingsLoad.numbers[index]) return false;
            if (value < 0 && row.fallback < 0) {
                WriteSettingText(row.name, std::u16string());
                return true;
            }
            if (value < 0 || static_cast<size_t>(value) >= texts.size()) return false;
            const std::string_view id = texts[static_cast<size_t>(value)].id;
            WriteSettingText(row.name, std::u16string(id.begin(), id.end()));
            return true;
        }
        case SettingKind::Lesson: {
            const int32_t value = row.get();
            if (!dayWritten || value == 0 ||
                KeepStored(row.name, value == gSettingsLoad.numbers[index])) {
                return false;
            }
            WriteSettingNumber(row.name, value);
            return true;
        }
        case SettingKind::Number: {
            const int32_t value = row.get();
            if ((value == 0 && !row.savesZero) || value == gSettingsLoad.numbers[index])
                return false;
            WriteSettingNumber(row.name, value);
            return true;
        }
        case SettingKind::Flags: {
            // Bit by bit: the options this run changed, over the word as it is stored then.
            const auto value = static_cast<uint32_t>(row.get());
            const uint32_t changed = value ^ static_cast<uint32_t>(gSettingsLoad.numbers[index]);
            if (changed == 0) return false;
            const int32_t fallback = row.fallback;
            EditSetting(row.name, [value, changed, fallback](const RegistryValueData* current,
                                                             RegistryValueData* out) {
                const auto stored =
                    static_cast<uint32_t>(current ? NumberOfValue(*current, fallback) : fallback);
                const uint32_t word = (stored & ~changed) | (value & changed);
                *out = {kRegDword,
                        {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8),
                         static_cast<uint8_t>(word >> 16), static_cast<uint8_t>(word >> 24)}};
                return true;
            });
            return true;
        }
    }
    return false;
}

}  // namespace

std::span<const SettingRow> SettingRows() { return kRows; }

std::string UnknownStoredText() {
    if (!WasNotTaken("Text")) return {};
    CheckedPtr<char16_t> text = ReadSettingText("Text");
    return text ? AsciiText(text.get()) : std::string();
}

void OutOfMemoryStop() {
    if (gSettingsLoad.state == SettingsLoadState::Loading) {
        gSettingsLoad.state = SettingsLoadState::Spoiled;
    }
    ShowMessageBox(MbOwner::None, kNoMemoryText, kErrorCaption, MbIcon::Stop, MbButtons::Ok);
    SaveSettings();
}

void LoadDeviceOptions() {
    for (const SettingRow& row : kRows) {
        if (row.key == DeviceKey) LoadRow(row);
    }
}

void LoadDayRule() {
    // Noted as a load's, so that what could not be read is told; the state stays as it was.
    const SettingsLoadState was = gSettingsLoad.state;
    gSettingsLoad.state = SettingsLoadState::Loading;
    for (const SettingRow& row : kRows) {
        if (row.kind == SettingKind::DayRuleName || row.kind == SettingKind::Coordinate) {
            LoadRow(row);
        }
    }
    gSettingsLoad.state = was;
}

void LoadReminderPlan() {
    const SettingsLoadState was = gSettingsLoad.state;
    gSettingsLoad.state = SettingsLoadState::Loading;
    for (const SettingRow& row : kRows) {
        const std::string_view name = row.name;
        if (name == "RemindAt" || name == "RemindBefore" || name == "RemindLast") LoadRow(row);
    }
    gSettingsLoad.state = was;
}

void LoadSettings() {
    InstallOutOfMemoryHandler(&OutOfMemoryStop);
    gSettingsLoad.state = SettingsLoadState::Loading;
    gSettingsLoad.notTaken.clear();

    // Where the program lives, for whoever looks it up.
    const std::u16string path = ProgramPath();
    if (!path.empty()) WriteSettingText("Program Path", path);

    for (const SettingRow& row : kRows) {
        if (row.key == SettingsKey) LoadRow(row);
    }
    // A place is taken whole or not at all: one value made up would put the window elsewhere.
    for (const SettingRow& row : kRows) {
        if (row.kind == SettingKind::WindowPlace && WasNotTaken(row.name)) {
            gReader.settings.window.width = 0;
        }
    }
    LoadTreeBitmaps();
    LoadBookmarks();
    const auto* file = dynamic_cast<const HiveFileRegistry*>(InstalledRegistry());
    LoadNotes(file ? NotesPathBeside(file->path()) : std::string(),
              file && file->mode() == HiveFileMode::ReadOnly ? NotesFileMode::ReadOnly
                                                             : NotesFileMode::ReadWrite);

    for (size_t i = 0; i < kRowCount; ++i) {
        if (kRows[i].get) gSettingsLoad.numbers[i] = kRows[i].get();
    }
    gSettingsLoad.face = FaceNameNow();
    gSettingsLoad.search = SearchTextNow();
    if (gSettingsLoad.state == SettingsLoadState::Loading) {
        gSettingsLoad.state = SettingsLoadState::Loaded;
    }
    // A failure here is told at shutdown, where the write is tried again.
    FlushRegistry();
}

void SaveSettings() {
    ReleaseTreeBitmaps();
    // Only what was fully loaded may be written back: otherwise defaults would replace the
    // stored values.
    const bool write = gSettingsLoad.state == SettingsLoadState::Loaded;
    bool changed = false;  // the run changed something of the user's
    if (write) {
        const bool moved = PlaceInTextMoved();
        bool dayWritten = false;
        for (size_t i = 0; i < kRowCount; ++i) {
            if (kRows[i].key != SettingsKey) continue;
            const bool written = SaveRow(i, moved, dayWritten);
            if (kRows[i].kind == SettingKind::Day) dayWritten = written;
            changed = changed || written;
        }
    }
    if (gReader.view) DestroyView(gReader.view);
    if (write) changed = SaveBookmarks() || changed;
    FreeBookmarks();
    const auto* file = dynamic_cast<const HiveFileRegistry*>(InstalledRegistry());
    if (write && !changed && file && !file->saveBlocked().empty()) {
        // Told at the start already; with nothing of the user's to lose, not again.
    } else if (write && !changed) {
        // Only what the start wrote (where the program lives): nothing to ask about.
        FlushRegistry();
    } else if (write) {
        // The previous file stays as it was until a save succeeds; the user decides whether to
        // try again or to quit without this run's changes.
        bool tryAgain = true;
        while (tryAgain && !FlushRegistry()) tryAgain = AskAfterFailedSave();
    }
    // The notes have a file of their own, and are saved whatever became of the settings.
    bool tryNotesAgain = true;
    while (tryNotesAgain && !SaveNotes()) tryNotesAgain = AskAfterFailedNotesSave();
    PostQuitRequest(0);
}

bool SaveWithoutAsking() {
    gSettingsLoad.unattended = true;
    return gSettingsLoad.askingAfterFailedSave;
}

void TellUnsavedSettings() {
    const auto* file = dynamic_cast<const HiveFileRegistry*>(InstalledRegistry());
    if (file && !file->PendingNames().empty()) TellNotSaved();
}

std::u16string NotesFileNotice() {
    const NoteStore& notes = gReader.notes;
    if (notes.state == NotesFileState::MovedAside) {
        return Fill(Tr(u"The notes file\n%1\ncould not be read: %2.\n\nIt was kept as\n%3\nand "
                       u"this run starts a new one."),
                    {Widen(notes.path), Widen(notes.problem), Widen(notes.movedTo)});
    }
    if (notes.state == NotesFileState::Blocked) {
        return Fill(Tr(u"The notes file\n%1\ncannot be used: %2.\n\nIt is left as it is, and no "
                       u"note of this run will be saved."),
                    {Widen(notes.path), Widen(notes.problem)});
    }
    return {};
}

void SaveNotesNow() {
    // A failure stays pending for the quit's save, which asks.
    if (gReader.notes.state != NotesFileState::Blocked) SaveNotes();
}

std::string SettingsBlockedReason() {
    const auto* file = dynamic_cast<const HiveFileRegistry*>(InstalledRegistry());
    return file ? file->saveBlocked() : std::string();
}

bool SettingsLoaded() { return gSettingsLoad.state == SettingsLoadState::Loaded; }
void ResetSettingsState() {
    gSettingsLoad.state = SettingsLoadState::NotLoaded;
    gSettingsLoad.notTaken.clear();
    gSettingsLoad.unattended = false;
}
