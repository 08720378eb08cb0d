// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// What the Catch Up and Year dialogs show, toolkit-free: the days behind with their dates and
// range lines, when the reader is caught up at a chosen pace, and the year at a glance with its
// colours and the names a screen reader gives each day.
#pragma once
#ifndef DAYLEAF_SEES_DIALOGS
#error "dialogs/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "calendar/study_progress.h"
#include "platform/surface.h"
#include "platform/types.h"
#include "settings/theme.h"

// One day behind, or one skipped, of today's cycle.
struct CatchUpRow {
    FixedDay day = 0;
    bool skipped = false;
    std::u16string hebrew;  // "12 Tevet, 5787"
    std::u16string civil;   // "2026-12-22"
    std::u16string range;   // the lesson's range line; empty when the edition has no lesson
};

// The days of today's cycle before today that are neither read nor skipped, and those skipped,
// in the order of the days.
std::vector<CatchUpRow> CatchUpRows(const StudyProgress& progress, FixedDay today);

// The paces offered, lessons a day.
inline constexpr int32_t kCatchUpPaces[] = {2, 3, 4};

// "At two lessons a day you are caught up on 12 Tevet." (the year too when it is not today's
// Hebrew year); when nothing is behind, that the reader is caught up.
std::u16string CaughtUpText(const StudyProgress& progress, FixedDay today, int32_t pace);

// What a screen reader says of a row: its dates, its range line and whether it was skipped.
std::u16string CatchUpRowName(const CatchUpRow& row);

// The word for a day's standing: "read", "skipped", "missed", "today, unread", "ahead",
// "not counted".
std::u16string StandingWord(DayStanding standing);

// A day of the year grid as a screen reader names it: "12 Tevet, 5787, 2026-12-22: read".
std::u16string YearDayName(FixedDay day, DayStanding standing);

// The colour a day of the year grid is filled with in the palette's theme.
Colour YearDayColour(const Palette& palette, DayStanding standing);

// The lines of figures above the grid and printed by the terminal: the cycle and its counts,
// the streaks, and each month's days read ("Tevet 5787: 12 of 29 read").
std::vector<std::u16string> YearFigureLines(const CycleYear& year);
