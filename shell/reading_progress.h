// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// What the reader does with the days read: the one call that counts a lesson as read (the read
// rule, "&Mark as Read", reading aloud to the end), the toggle of the menu, "Next Unread" and
// the date bar's standing. Toolkit-free; the window installs a hook to show a change.
#pragma once
#ifndef DAYLEAF_SEES_SHELL
#error "shell/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <cstdint>

#include "platform/types.h"
#include "state/reader_state.h"

inline constexpr char16_t kNothingUnreadText[] =
    u"Every day of this cycle up to today has been read.";
inline constexpr char16_t kMarksDamagedText[] =
    u"The days read of this cycle are stored in a form that cannot be read; they are left as "
    u"they are and no day of the cycle can be marked.";
inline constexpr char16_t kProgressCaption[] = u"Dayleaf";

// Called after any mark changed (the window redraws its date bar and its menu check).
void InstallReadMarksHook(void (*hook)());

// The lesson of studyDay (the day of the study cycle whose lesson was read) counts as read.
// False, with nothing changed, when the day's cycle could not be read or is no calendar cycle.
bool MarkLessonRead(ReaderState& state, FixedDay studyDay);
// Catch Up's Skip (skipped true) and its undoing: the day leaves "behind" without being read.
// False, with nothing changed, when the day's skips cannot be stored (as MarkLessonRead).
bool SkipLessonDay(ReaderState& state, FixedDay day, bool skipped);
// "&Mark as Read": marks the current day's lesson, or clears its mark when it has one. A cycle
// that cannot be read is told in a message box.
void ToggleLessonRead(ReaderState& state);

// Whether the view shows the last row of its lesson (a lesson that fits shows it at once).
bool LessonEndShown(const LessonView* view);
// The read rule for what the view shows now (nowMs on MonotonicMs's clock); see ObserveReading.
// A day the rule cannot mark (its cycle's value cannot be read) is told once a run in a box.
ReadObservation WatchShownLesson(ReaderState& state, bool windowShown, int64_t nowMs);

// "Next Unread": the earliest unread day of today's cycle up to today; 0 when there is none.
FixedDay NextUnreadTarget(const ReaderState& state, FixedDay today);
