// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The start-up load and shutdown save of the settings, and the out-of-memory stop.
#pragma once
#ifndef DAYLEAF_SEES_SHELL
#error "shell/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/checked_alloc.h"
#include "settings/setting_store.h"
#include "settings/settings_model.h"
#include "state/reader_state.h"

// How a setting is read, written and shown.
enum class SettingKind : uint8_t {
    FaceName,     // UTF-16 text of at most kFontNameUnits - 1 units, never cut inside a pair
    SearchText,   // bytes up to kSearchStringBytes - 1 and a 0
    Number,       // a 32-bit number, brought into lowest .. highest
    Flags,        // the option word, taken as stored
    ViewRow,      // loaded as the start line (16 bits); saved from the view's first shown row
    Day,          // a calendar day or 0 (not a calendar day: 0); saved only when chosen
    Lesson,       // 16 bits; saved with the day, when not 0
    WindowPlace,  // a number of the window's place; saved only when the run's window gave it
    ThemeName,    // a theme stored by its name; get and set speak its number
    DayRuleName,  // when the day begins, stored by its name; get and set speak its number
    Coordinate,   // decimal degrees as text within -highest .. highest millionths; get and set
                  // speak millionths, kNoCoordinate for none (stored as empty text)
    ReadMarks,    // the "Read <year>" values of the days read (calendar/study_progress.h)
    TextName,     // a built text stored by its id; get and set speak its index
    VoiceName,    // UTF-16 text of at most kVoiceNameUnits - 1 units; empty: the engine's own
};

// One setting: where it is stored, what it holds, what it falls back to and the field of the
// records it fills. Rows of DeviceKey are read, never written.
struct SettingRow {
    std::string_view key;
    std::string_view name;
    SettingKind kind;
    int32_t fallback = 0;
    int32_t lowest = INT32_MIN;
    int32_t highest = INT32_MAX;
    bool savesZero = true;       // false: a 0 in memory is not written
    int32_t (*get)() = nullptr;  // the field, for every kind but the two texts
    void (*set)(int32_t) = nullptr;
};

// The stored text id the load could not take (no built text has it), for the message that the
// first text is shown instead; empty when the load took it or none was stored.
std::string UnknownStoredText();

// Every setting once: the user settings in the order of the save, then the device options in
// the order of their read.
std::span<const SettingRow> SettingRows();

// The five device options, read in their order into gReader.device (the margin within its
// range). Never written.
void LoadDeviceOptions();

// Start-up: writes "Program Path", then fills gReader.settings, gReader.day (day, Hebrew date,
// title, lesson, start line), the tree bitmaps and the bookmarks. Numbers are brought into their
// ranges; a stored day outside the calendar's days reads as no day; a window place with a value
// that could not be taken reads as no place (width 0). Installs the out-of-memory stop.
void LoadSettings();
// Shutdown: writes the settings and the bookmarks, releases the view, the tree bitmaps and the
// bookmarks, and posts the quit request (0). Nothing is written unless LoadSettings ran to its
// end without running out of memory, so defaults never replace stored values; nor is a value
// the load found but could not take as stored (unreadable, out of range) while the run keeps
// what the load gave in its place. When the store cannot keep the writes, a box (caption
// "Dayleaf") names the file and the reason and asks whether to try again; the file stays as it
// was. Safe to run twice.
void SaveSettings();

// From now on a save asks nothing: when the store cannot keep the writes, standard error names
// the values not saved and the file, and the run ends without them. For an end that nobody
// watches (a signal). True when a save's box is waiting for an answer at this moment: the caller
// closes it, and that save then gives up the same way.
bool SaveWithoutAsking();
// On standard error, the values this run wrote that are not saved yet, if any (a run that must
// end at once).
void TellUnsavedSettings();
// Why the settings file can never be written this run (not a regular file, unreadable); empty
// when it can.
std::string SettingsBlockedReason();

// The notes file beside the settings (notes/notes.h): LoadSettings reads it, SaveSettings
// writes this run's changes into it, asking whether to try again as for the settings. What the
// start must tell of it once, as a box: that it was damaged and kept aside, or cannot be used;
// empty when neither.
std::u16string NotesFileNotice();
// Saves this run's notes at once, asking nothing (after each change); what fails stays for the
// quit's save.
void SaveNotesNow();

// Only when the day begins and the place of the sun (the terminal companion's commands follow
// the reader's day rule without loading the rest).
void LoadDayRule();
// The reminder's values alone (RemindAt, RemindBefore, RemindLast), for the terminal's remind.
void LoadReminderPlan();

// Whether LoadSettings has finished without an out-of-memory stop during it.
bool SettingsLoaded();
// Forgets the load (tests and the terminal companion start again from nothing).
void ResetSettingsState();

// What a failed CheckedAlloc does in the program: the box "There is not enough memory, aborting"
// (caption "Error", stop icon, no owner), then SaveSettings, whose posted quit request ends the
// program.
void OutOfMemoryStop();
