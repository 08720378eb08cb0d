// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Which days of each study cycle were read: one bit per day, kept per cycle in the registry as
// "Read <year>" (the Hebrew year of the cycle's 19 Kislev); the days skipped, kept beside them as
// "Skip <year>" in the same form; what follows from the bits (days missed, the streaks, the first
// unread day, when the reader catches up, the year at a glance) and the rule that counts a shown
// lesson as read.
#pragma once
#ifndef DAYLEAF_SEES_CALENDAR
#error "calendar/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"

// One study cycle: 19 Kislev of `year` to 18 Kislev of year + 1.
struct StudyCycle {
    int32_t year = 0;
    FixedDay first = 0;  // 19 Kislev
    int32_t length = 0;  // days
};

// The cycle holding a calendar day.
StudyCycle CycleOfDay(FixedDay day);
// The cycle that begins in Hebrew year `year`.
StudyCycle CycleOfYear(int32_t year);
// Whether all of the cycle's days are days of the calendar.
bool IsCalendarCycle(const StudyCycle& cycle);
// Bytes of the stored value: one bit per day, rounded up to whole bytes.
inline constexpr uint32_t CycleBytes(const StudyCycle& cycle) {
    return static_cast<uint32_t>(cycle.length + 7) / 8;
}

inline constexpr int32_t kKeptCycles = 30;  // the save drops cycles older than the last 30

// The first day whose mark the save keeps on `today`: 19 Kislev of the oldest cycle kept. Days
// ahead of today are all kept.
FixedDay FirstKeptDay(FixedDay today);

// The marks of one cycle: day i (0 = 19 Kislev) is bit i % 8 of byte i / 8; the bits past the
// cycle's last day are 0.
struct CycleMarks {
    int32_t year = 0;
    std::vector<uint8_t> bits;  // CycleBytes of the cycle
    bool changed = false;       // a mark was set or cleared since the load or the last save
    // The bits as stored when read or last saved; empty: none were. The save writes only the
    // days whose bit differs from these.
    std::vector<uint8_t> saved;
};

// How long the last row of a lesson stays on screen before the lesson counts as read.
inline constexpr int64_t kReadDwellMs = 3000;

// The lesson the read rule is watching and since when its end has been on screen.
struct ReadWatch {
    FixedDay day = 0;  // the study day of the shown lesson; 0: none
    LessonId lesson = 0;
    int64_t endShownSinceMs = -1;  // monotonic milliseconds; -1: the end is not on screen
    bool counted = false;          // this showing already marked the day
};

// The days skipped: taken out of "behind" without being read. Held and saved as the read marks
// are, under names of their own.
struct SkipMarks {
    std::vector<CycleMarks> cycles;
    std::vector<std::string> damaged;
    std::vector<std::string> stored;
};

struct StudyProgress {
    std::vector<CycleMarks> cycles;  // the cycles read whole, and those marked in this run
    // Values named as a cycle's that do not read as one (wrong size, bits past the end, no
    // calendar cycle): never changed, never removed.
    std::vector<std::string> damaged;
    std::vector<std::string> stored;  // names of the whole cycles the load found
    bool automatic = true;            // the read rule marks by itself ("AutoReadMarks")
    ReadWatch watch;
    bool toldDamaged = false;  // the reader was told that the rule could not mark a day
    SkipMarks skips;
};

extern StudyProgress gStudyProgress;

// The value's name for a cycle, "Read 5787".
std::string CycleValueName(int32_t year);
// The cycle year a value name stands for ("Read " and digits without a leading 0), or 0.
int32_t CycleYearOfName(std::string_view name);

// The same for the days skipped, "Skip 5787".
std::string SkipValueName(int32_t year);
int32_t SkipYearOfName(std::string_view name);

// Reads every "Read <year>" and "Skip <year>" value under the settings key into *progress (what
// it held is replaced). A value that is not a whole cycle is kept in `damaged` (skips.damaged)
// and noted as not taken.
void LoadStudyProgress(StudyProgress* progress);
// Sets and clears, in the stored values as they stand when the store saves, the marks of the
// days this run changed, leaving every other day's mark as the value then holds it; removes
// whole stored cycles older than the last kKeptCycles before today's. Damaged values (also one
// that became damaged meanwhile) stay as they are. False when a write was refused.
bool SaveStudyProgress(StudyProgress* progress, FixedDay today);

// Whether the cycle of `day` could not be read: its day can be neither shown nor marked.
bool IsCycleDamaged(const StudyProgress& progress, FixedDay day);
bool IsDayRead(const StudyProgress& progress, FixedDay day);
// Sets or clears the day's mark. False (nothing changes) for a day outside the calendar or in a
// damaged cycle, whose stored value would be lost.
bool SetDayRead(StudyProgress* progress, FixedDay day, bool read);

// Whether the skips of the cycle of `day` could not be read: none of its days can be skipped.
bool IsSkipCycleDamaged(const StudyProgress& progress, FixedDay day);
// A day read is never counted as skipped, whatever its skip mark says.
bool IsDaySkipped(const StudyProgress& progress, FixedDay day);
// Sets or clears the day's skip mark; the read mark stays, and a day read gets no skip mark.
// False as SetDayRead is.
bool SetDaySkipped(StudyProgress* progress, FixedDay day, bool skipped);
// The skip mark as stored, a read day's too (it shows again should the read mark be cleared):
// what travels through a sync folder. SetSkipMark fails as SetDaySkipped does.
bool HasSkipMark(const StudyProgress& progress, FixedDay day);
bool SetSkipMark(StudyProgress* progress, FixedDay day, bool on);
// Whether a mark of either kind changed since the load or the last save.
bool ProgressChanged(const StudyProgress& progress);

// How a cycle stands on `today`. Days are counted from the first day ever marked when that lies
// in the cycle (the cycle's first day when the marks began earlier): a reader is not told of
// the days before the first lesson he marked. Without any mark, counting begins today.
struct CycleStanding {
    StudyCycle cycle;
    FixedDay countFrom = 0;  // first day counted
    FixedDay through = 0;    // last day counted: today, or the cycle's last day when it is over
    int32_t counted = 0;     // days countFrom .. through (0 for a cycle yet to come)
    int32_t read = 0;        // of those, read
    int32_t missed = 0;      // of those before today, unread and not skipped
    int32_t skipped = 0;     // of those, skipped (not read)
    int32_t streak = 0;      // read days in a row up to today (up to yesterday while today is
                             // unread), across cycles
    int32_t readAhead = 0;   // days of the cycle after today already read
    std::vector<FixedDay> missedDays;
    std::vector<FixedDay> skippedDays;  // the skipped days counted, in order
};
CycleStanding StandingOf(const StudyProgress& progress, FixedDay inCycle, FixedDay today);

// The unread, unskipped days of today's cycle before today (from where counting begins).
int32_t DaysBehind(const StudyProgress& progress, FixedDay today);
// The earliest unread, unskipped day of today's cycle from where counting begins up to today;
// 0: none.
FixedDay FirstUnreadDay(const StudyProgress& progress, FixedDay today);
// The first day counted in today's cycle (see CycleStanding).
FixedDay CountingStart(const StudyProgress& progress, FixedDay today);

// The day on which a reader who reads `pace` lessons a day from today on has read every day
// behind and each day's own lesson as it comes (days already read ahead, or skipped, need no
// reading); today when nothing is behind. pace is at least 2 (1 never catches up): 0 otherwise.
FixedDay CaughtUpDay(const StudyProgress& progress, FixedDay today, int32_t pace);

// How one day of a cycle stands, for the year at a glance.
enum class DayStanding : uint8_t {
    Read,
    Skipped,
    Missed,      // before today, counted, neither read nor skipped
    Today,       // today, not yet read
    Ahead,       // after today, not yet read
    NotCounted,  // before counting began, unread
};
DayStanding StandingOfDay(const StudyProgress& progress, FixedDay day, FixedDay today);

// One month of a cycle as the year at a glance shows it: Kislev comes twice, at the start
// (from the 19th) and at the end (to the 18th).
struct CycleMonth {
    HebrewDate firstDate;   // the month's first day in the cycle
    FixedDay first = 0;     // the same day
    int32_t days = 0;       // the month's days in the cycle
    int32_t read = 0;       // of those, read
    const char* name = "";  // "Tevet", "Adar I"
};

// The whole cycle holding `inCycle` as it stands on `today`.
struct CycleYear {
    CycleStanding standing;
    std::vector<CycleMonth> months;  // in the cycle's order
    std::vector<DayStanding> days;   // one a day of the cycle, 0 = 19 Kislev
    int32_t longestStreak = 0;       // most days read in a row within the cycle
    int32_t currentStreak = 0;       // the standing's streak
};
CycleYear YearOf(const StudyProgress& progress, FixedDay inCycle, FixedDay today);

// The date bar's text: the title's `length` bytes, then " · N behind" (8-bit, 0xB7 the middle
// dot) when behind > 0. Writes at most capacity - 1 bytes and a 0; returns the bytes written,
// 0 for no title or one that does not fit (the suffix is left off when it does not fit).
int32_t FormatStandingTitle(const uint8_t* title, int32_t length, int32_t behind, uint8_t* out,
                            int32_t capacity);

// The read rule, run whenever the view shows something and when the time it asked for has
// passed: `day` and `lesson` are the shown lesson's study day and id, endShown whether its last
// row is on screen. Marks the day once its end has stayed on screen for kReadDwellMs while it
// was the shown lesson (only while `automatic`).
struct ReadObservation {
    bool marked = false;     // this call marked the day
    bool refused = false;    // the day counts as read, but its cycle's value cannot be read
    int64_t checkInMs = -1;  // run again after this long; -1: nothing to wait for
};
ReadObservation ObserveReading(StudyProgress* progress, FixedDay day, LessonId lesson,
                               bool endShown, int64_t nowMs);

// Today as the calendar has it (the current day's rule of the device date), as a fixed day.
FixedDay TodayFixedDay();

// Milliseconds of a monotonic clock, for the read rule.
int64_t MonotonicMs();
