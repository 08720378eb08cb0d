// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Day navigation: the one road from a new day to its lesson on screen.
#include "textview/navigation.h"

#include "calendar/current_day.h"
#include "calendar/hebrew_calendar.h"
#include "content/edition_kind.h"
#include "content/lesson_store.h"
#include "platform/message_box.h"
#include "settings/settings_model.h"
#include "textview/lesson_view.h"
#include "textview/text_window.h"

void GoToDay(WindowHost& window, FixedDay target) {
    const FixedDay previous = gCurrentDay.fixedDay;
    SetCurrentDay(target, 1);
    LessonText text;
    // A day whose kind of cycle this edition does not carry is refused without asking the store.
    if (EditionCarriesCycle(IsLeapCycle())) text = LoadLesson(gCurrentDay.lessonId);
    if (!text) {
        SetCurrentDay(previous, 0);
        ShowMessageBox(true, kLessonUnavailableText, u"Error", MbIcon::Exclamation, MbButtons::Ok);
        return;
    }
    if (LessonView* view = gLessonView.get()) {
        LayoutText(view, &text, true);
        view->topRow = 0;
    }
    RepaintAll(&window);
    RefreshBookmarkCheck();
}

FixedDay LessonTargetDay(LessonId id, HebrewDate from) {
    from.month = (id >> 8) & 0x0F;
    from.day = id & 0x1F;
    const bool leapCycle = (id & kLeapCycleBit) != 0;
    // Leap years are never adjacent and at most three apart, so two steps always do; the bound
    // only guards against a month number outside the calendar.
    if (from.day == 31) {
        // A joined lesson is read on the 29th of a 29-day month, in years that have one; day 31
        // itself would count on into the next month and its lesson.
        from.day = 29;
        for (int step = 0; step < 40; ++step, ++from.year) {
            if (HebrewMonthLength(from.month, from.year) == 29 &&
                IsLeapCycleDate(from) == leapCycle)
                return HebrewToFixed(from.month, 29, from.year);
        }
        from.day = 31;
    }
    for (int step = 0; step < 19 && IsLeapCycleDate(from) != leapCycle; ++step) ++from.year;
    return HebrewToFixed(from.month, from.day, from.year);
}

void GoToLesson(WindowHost& window, LessonId id) {
    GoToDay(window, LessonTargetDay(id, gCurrentDay.hebrew));
}

bool ClockHasMovedOn() {
    if ((gSettings.flags & FlagChosenDay) != 0) return false;
    const GregorianDate today = ReadDeviceDate();
    const FixedDay day = GregorianToFixed(today.month, today.day, today.year);
    if (day == gCurrentDay.fixedDay || !IsCalendarDay(day)) return false;
    return EditionCarriesCycle(IsLeapCycleDate(FixedToHebrew(day)));
}

bool FollowTheClock(WindowHost& window) {
    if (!ClockHasMovedOn()) return false;
    GoToDay(window, 0);
    return true;
}
