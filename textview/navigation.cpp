// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Day navigation: the one road from a new day to its lesson on screen.
#include "textview/navigation.h"

#include <algorithm>

#include "calendar/current_day.h"
#include "calendar/hebrew_calendar.h"
#include "content/edition_kind.h"
#include "content/lesson_store.h"
#include "platform/message_box.h"
#include "resources/texts.h"
#include "settings/settings_model.h"
#include "textview/lesson_view.h"
#include "textview/text_window.h"
#include "textview/view_draw.h"

void GoToDay(WindowHost& window, FixedDay target) {
    const FixedDay previous = gCurrentDay.fixedDay;
    SetCurrentDay(target, 1);
    LessonText text;
    // A day whose kind of cycle this edition does not carry is refused without asking the store.
    if (EditionCarriesCycle(IsLeapCycle())) text = LoadLesson(gCurrentDay.lessonId);
    if (!text) {
        SetCurrentDay(previous, 0);
        ShowMessageBox(MbOwner::MainWindow, kLessonUnavailableText, u"Error", MbIcon::Exclamation,
                       MbButtons::Ok);
        return;
    }
    if (LessonView* view = gLessonView.get()) {
        LayoutText(view, &text, OldText::Release);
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

namespace {

// The shipped lessons' chapter heading and verse paragraph (its number as label, label class 3).
constexpr uint8_t kHeadingStyle = 0xCC;
constexpr uint8_t kVerseMeasure = 192;

// The verse number a paragraph begins with; 0 for any other paragraph.
int VerseNumber(std::span<const uint8_t> text, const Paragraph& p) {
    if (p.measure != kVerseMeasure) return 0;
    int number = 0;
    uint32_t i = 0;
    for (; i < p.textLength && i < 4; ++i) {
        const uint8_t c = text[p.textOffset + i];
        if (c < '0' || c > '9') break;
        number = number * 10 + (c - '0');
    }
    return i > 0 && i < p.textLength && text[p.textOffset + i] == ' ' ? number : 0;
}

}  // namespace

ReadingPlace PlaceOfOffset(std::span<const uint8_t> text, uint32_t offset) {
    ReadingPlace place;
    ParagraphWalk walk(text);
    Paragraph p{};
    while (walk.Next(&p) && p.offset <= offset) {
        if (p.style == kHeadingStyle) {
            ++place.heading;
            place.verse = 0;
        } else if (const int verse = VerseNumber(text, p); verse > 0 && place.heading >= 0) {
            place.verse = verse;
        }
    }
    return place;
}

uint32_t OffsetOfPlace(std::span<const uint8_t> text, ReadingPlace place) {
    ParagraphWalk walk(text);
    Paragraph p{};
    int heading = -1;
    uint32_t found = 0;
    while (walk.Next(&p)) {
        if (p.style == kHeadingStyle) {
            if (heading == place.heading) break;  // the verse is not under its heading
            ++heading;
            if (heading == place.heading) found = p.textOffset;
        } else if (heading == place.heading && place.verse > 0 &&
                   VerseNumber(text, p) == place.verse) {
            return p.textOffset;
        }
    }
    return found;
}

TextSwitch SwitchText(WindowHost& window, int index) {
    const int previous = gSettings.text;
    if (!ShowTextTables(index)) return TextSwitch::NoSuchText;
    LessonText text;
    if (EditionCarriesCycle(IsLeapCycle())) text = LoadLesson(gCurrentDay.lessonId);
    if (!text) {
        ShowTextTables(previous);
        ShowMessageBox(MbOwner::MainWindow, kLessonUnavailableText, u"Error", MbIcon::Exclamation,
                       MbButtons::Ok);
        return TextSwitch::LessonUnavailable;
    }
    gSettings.text = index;
    if (LessonView* view = gLessonView.get()) {
        ReadingPlace place;
        const bool wasShown = view->text && view->lineCount > 0;
        if (wasShown) place = PlaceOfOffset(view->text.span(), TopAnchor(*view));
        const uint32_t offset = OffsetOfPlace(text.span(), place);
        // The text beside it may be the new one, or may be shown again.
        FitReadingColumn(*view, view->font);
        LayoutText(view, &text, OldText::Release);
        view->topRow = 0;
        if (wasShown && offset > 0) {
            view->topRow =
                std::min(RowOfOffset(*view, static_cast<uint16_t>(offset)), view->maxTopRow);
        }
    }
    RepaintAll(&window);
    RefreshBookmarkCheck();
    return TextSwitch::Shown;
}
