// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The settings kept between runs (the font choice, the last search text, the option word) and
// the read-only device options: plain records and the bits and ranges of their fields.
#pragma once
#ifndef DAYLEAF_SEES_SETTINGS
#error "settings/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <cstddef>
#include <cstdint>

#include "settings/day_begins.h"
#include "settings/theme.h"

// A face name's room: at most 31 UTF-16 units and a terminating 0.
inline constexpr int kFontNameUnits = 32;

struct FontChoice {
    char16_t fontName[kFontNameUnits] = {};  // terminated; empty: default face
    int32_t fontSize = 0;                    // font height; 0: the layout's default
    int32_t fontAsciiBase = 97;              // first sample character of the font dialog
};

// Bits and fields of the option word "Flags"; bits not named here are kept as they are.
inline constexpr uint32_t FlagChosenDay = 0x00000004;
inline constexpr uint32_t FlagMatchCase = 0x00000020;
inline constexpr uint32_t FlagScrollBar = 0x000000C0;  // either bit
inline constexpr uint32_t PageStepModeMask = 0x00700000;
inline constexpr int PageStepModeShift = 20;
inline constexpr uint32_t TapStepModeMask = 0x07000000;
inline constexpr int TapStepModeShift = 24;
inline constexpr uint32_t FlagTapVertical = 0x10000000;
inline constexpr uint32_t FlagTapScroll = 0x80000000;
inline constexpr uint32_t kDefaultFlags = 0xD1140040;

inline constexpr int kSearchStringBytes = 34;  // up to 33 bytes and a terminating 0

// The main window's normal client area in desktop pixels and whether it was maximised. Saved only
// when `known`: this run's window gave them (so a value the load could not take is never
// replaced by a default place).
struct WindowPlacement {
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;  // 0: nothing stored (the first start's page)
    int32_t height = 0;
    int32_t maximized = 0;
    bool known = false;
};

// What the stored place is brought into: X11's 16-bit coordinates.
inline constexpr int32_t kMaxWindowCoordinate = 32767;

inline constexpr size_t kVoiceNameUnits = 64;  // with the terminating 0
inline constexpr int32_t kMaxSpeechRate = 10;  // and -10 the slowest
inline constexpr int32_t kDefaultSpeechVolume = 100;

struct Settings {
    FontChoice font;
    uint8_t searchString[kSearchStringBytes] = {};
    uint32_t flags = kDefaultFlags;
    WindowPlacement window;
    Theme theme = Theme::Light;
    int32_t readingColumn = 0;  // em; 0: the full width
    DayBegins dayBegins = DayBegins::Midnight;
    int32_t latitude = kNoCoordinate;   // millionths of a degree; kNoCoordinate: from the zone
    int32_t longitude = kNoCoordinate;  // the same
    int32_t showBehind = 1;             // 1: the date bar says how many days behind
    int32_t remindAt = -1;              // minutes after midnight of the daily reminder; -1: none
    int32_t remindBefore = -1;      // or minutes before the day ends under the day rule; -1: none
    bool remindLast = true;         // a last reminder shortly before the day ends, while unread
    int32_t text = 0;               // the shown text: its index among the built texts; 0 the WEB
    int32_t parallelText = -1;      // the text shown beside it, the same way; -1: none
    int32_t fullScreenReading = 0;  // 1: the window was left full screen for reading (F11)
    // Reading aloud: a voice of the speech engine by name (empty: the engine's own), the rate in
    // tenths of the engine's range either way of its normal speed, the volume in percent.
    char16_t speechVoice[kVoiceNameUnits] = {};
    int32_t speechRate = 0;
    int32_t speechVolume = kDefaultSpeechVolume;
};

inline constexpr int32_t kNoReminder = -1;
inline constexpr int32_t kLastReminderMinute = 23 * 60 + 59;
inline constexpr int32_t kMostMinutesBefore = 12 * 60;

// The ranges stored numbers are brought into where they are read: a font height of up to 200
// pixels either way (negative: the height of the letters rather than of the line; its large
// style, 5/4 of it, still fits an ordinary window's page), 26 sample letters that stay 16-bit
// units, a margin in pixels that leaves a text area in a 240 by 268 window.
inline constexpr int32_t kMaxFontSize = 200;
inline constexpr int32_t kMaxFontAsciiBase = 0xFFFF - 25;
inline constexpr int32_t kMaxSurroundingGutter = 48;
// The reading column's measure in em when the hive holds none, and the widest one taken.
inline constexpr int32_t kDefaultReadingColumn = 38;
inline constexpr int32_t kMaxReadingColumn = 200;

// Read once at start-up, never written.
struct DeviceOptions {
    int32_t ignoreActivate = 0;
    int32_t fullScreen = 0;
    int32_t allowSipInHebrewSearch = 1;
    int32_t menuBarOnBottom = 0;
    int32_t surroundingGutter = 0;  // pixels of empty margin around the text area
};

extern Settings gSettings;
extern DeviceOptions gDeviceOptions;
