// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Day navigation: next and previous day, a failed move, a lesson from the index, today.
#include "textview/navigation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "calendar/current_day.h"
#include "calendar/hebrew_calendar.h"
#include "edition_fixture.h"
#include "platform/clock.h"
#include "platform/headless/message_box.h"
#include "platform/headless/recording_window_host.h"
#include "shell/settings.h"
#include "state/reader_state.h"
#include "textview/lesson_view.h"
#include "textview/text_window.h"
#include "window_fixture.h"

namespace {

// Counts calls of the updateBookmarkCheck hook since the last reset. The tests read it as the sign
// of a completed move: ten moves give 10, a failed one gives 0.
int gBookmarkChecks = 0;
void CountBookmarkCheck() { ++gBookmarkChecks; }

// The lesson text starts two bytes into the buffer and is read up to its NUL. With no view or no
// text the answer is an empty string, so a comparison fails instead of reading through null.
std::string ShownText() {
    if (!gReader.view || !gReader.view->text) return "";
    return reinterpret_cast<const char*>(gReader.view->text.data() + 2);
}

// Must spell the name as the fixture's lessons do. Bits 8 to 11 hold the month and the low five
// the day, so 0x081F gives "Lesson 8/31". The leap bit 0x1000 is dropped: 0x1913 and 0x0913 give
// the same name.
std::string LessonName(LessonId id) {
    return "Lesson " + std::to_string((id >> 8) & 0xF) + "/" + std::to_string(id & 0x1F);
}

class Navigation : public ::testing::Test {
protected:
    void SetUp() override {
        ResetReaderRecords();
        edition.Install();
        gReader.textWindow.hooks.updateBookmarkCheck = CountBookmarkCheck;
        gBookmarkChecks = 0;
        SetFixedLocalDate(GregorianDate{11, 1, 2007});  // 20 Cheshvan 5768
    }
    void TearDown() override {
        DestroyView(gReader.view);
        SetFixedLocalDate(std::nullopt);
    }
    // Starts on `day` with the view built.
    void StartOn(FixedDay day) {
        // A `day` of 0 stands for today by the pinned clock and leaves FlagChosenDay clear; a real
        // day number sets it.
        ShowDay(window, day);
        ASSERT_NE(gReader.view, nullptr);
    }

    FixtureEdition edition;
    RecordingWindowHost window;
    ScopedService<RecordingMessageBoxes> boxes;
};

TEST_F(Navigation, NextAndPreviousDayAcrossShortCheshvanSkipNothing) {
    // 5768: Cheshvan has 29 days, so its 29th shows the day-31 lesson and Kislev follows.
    const FixedDay first = HebrewToFixed(8, 26, 5768);
    StartOn(first);
    // The first entry is the starting day, already shown, so the loop begins at 1. After the 28th
    // (0x081C) the id jumps to day 31 (0x081F) on the 29th, then to 1 Kislev (0x0901).
    const LessonId expected[] = {0x081A, 0x081B, 0x081C, 0x081F, 0x0901, 0x0902};
    for (size_t i = 1; i < std::size(expected); ++i) {
        GoToDay(window, gReader.day.fixedDay + 1);
        EXPECT_EQ(gReader.day.fixedDay, first + static_cast<FixedDay>(i));
        EXPECT_EQ(gReader.day.lessonId, expected[i]) << i;
        EXPECT_EQ(ShownText(), LessonName(expected[i])) << i;
    }
    EXPECT_EQ(gReader.day.hebrew, (HebrewDate{9, 2, 5768}));
    // The decrement sits in the condition, so the body sees i as 4 down to 0. The last entry is
    // left out, being the day now shown.
    for (size_t i = std::size(expected) - 1; i-- > 0;) {
        GoToDay(window, gReader.day.fixedDay - 1);
        EXPECT_EQ(gReader.day.lessonId, expected[i]) << i;
        EXPECT_EQ(ShownText(), LessonName(expected[i])) << i;
    }
    EXPECT_TRUE(boxes.service.shown.empty());
    // Five moves forward and five back; StartOn does not call the hook.
    EXPECT_EQ(gBookmarkChecks, 10);
}

TEST_F(Navigation, SuccessfulMoveShowsTheLessonFromItsTop) {
    StartOn(HebrewToFixed(8, 26, 5768));
    gReader.view->topRow = 3;
    const int paintsBefore = static_cast<int>(window.OwnSurface()->ops.size());
    GoToDay(window, gReader.day.fixedDay + 1);
    EXPECT_EQ(gReader.view->topRow, 0);
    EXPECT_GT(static_cast<int>(window.OwnSurface()->ops.size()), paintsBefore);  // repainted
    EXPECT_NE(window.scrollCalls.size(), 0u);
    EXPECT_NE(gReader.settings.flags & FlagChosenDay, 0u);
}

TEST_F(Navigation, FailedMoveRestoresTheDayAndKeepsTheView) {
    // Two ways to fail: the target day has no lesson in the edition, or the lessons are gone by
    // the time of the move. Both must end in the same state.
    struct Case {
        const char* name;
        HebrewDate start;
        bool removeLessons;
    } cases[] = {
        // 5768 is a leap year: the cycle from 19 Kislev 5768 has no lessons in this edition.
        {"next day enters a leap cycle", {9, 18, 5768}, false},
        {"lesson cannot be loaded", {9, 2, 5768}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DestroyView(gReader.view);
        gReader.day = CurrentDay{};
        boxes.service.shown.clear();
        gBookmarkChecks = 0;
        FixtureEdition local;
        StartOn(HebrewToFixed(c.start.month, c.start.day, c.start.year));
        // Set to non-zero so that the outcome shows: topRow has to stay 2 after the failure, while
        // startLine goes back to 0 and is the one checked field of the day that is not restored.
        gReader.view->topRow = 2;
        gReader.day.startLine = 5;
        // Taken away after StartOn, which needs the lessons to build the first view.
        if (c.removeLessons) ClearResources();
        const CurrentDay before = gReader.day;
        // The address of the text serves as the view's identity: finding it unchanged afterwards
        // shows that the old buffer is still in use and was not replaced by a newly decoded one.
        const uint8_t* shownBytes = gReader.view->text.data();

        GoToDay(window, gReader.day.fixedDay + 1);

        EXPECT_EQ(gReader.day.fixedDay, before.fixedDay);
        EXPECT_EQ(gReader.day.hebrew, before.hebrew);
        EXPECT_EQ(gReader.day.lessonId, before.lessonId);
        EXPECT_EQ(gReader.day.dateTitleLength, before.dateTitleLength);
        EXPECT_EQ(0, std::memcmp(gReader.day.dateTitle, before.dateTitle, sizeof before.dateTitle));
        EXPECT_EQ(gReader.day.startLine, 0);
        EXPECT_NE(gReader.settings.flags & FlagChosenDay, 0u);
        EXPECT_EQ(gReader.view->text.data(), shownBytes);
        EXPECT_EQ(gReader.view->topRow, 2);
        EXPECT_EQ(gBookmarkChecks, 0);
        ASSERT_EQ(boxes.service.shown.size(), 1u);
        const RecordedMessageBox& box = boxes.service.shown[0];
        EXPECT_EQ(box.text, u"Could not access the\r\nThe lesson for the selected day");
        EXPECT_EQ(box.caption, u"Error");
        EXPECT_EQ(box.icon, MbIcon::Exclamation);
        EXPECT_EQ(box.buttons, MbButtons::Ok);
        EXPECT_EQ(box.owner, MbOwner::MainWindow);
    }
}

TEST_F(Navigation, GoToLessonSearchesTheYearForward) {
    struct Case {
        const char* name;
        HebrewDate from;
        LessonId id;
        HebrewDate expected;
    } cases[] = {
        {"leap cycle of 5768 skipped to the next common cycle",
         {8, 20, 5768},
         0x0913,
         {9, 19, 5769}},
        {"index node marker bit plays no part", {8, 20, 5768}, 0x4913, {9, 19, 5769}},
        {"a month already past stays in the current year", {8, 20, 5768}, 0x0805, {8, 5, 5768}},
        {"day 30 of a 29-day Kislev counts on into Tevet", {8, 1, 5773}, 0x091E, {10, 1, 5773}},
        {"leap-cycle id finds the leap cycle", {8, 20, 5768}, 0x1915, {9, 21, 5768}},
        // Late in a cycle a section of the cycle's first year lies in the next cycle of its
        // kind, never back in this one, for both kinds alike.
        {"late in a leap cycle, a leap section of its first year is in the next leap cycle",
         {7, 5, 5769},
         0x1603,
         {6, 3, 5771}},
        {"late in a common cycle, a section of its first year is in the next cycle",
         {7, 5, 5770},
         0x0603,
         {6, 3, 5770}},
        {"late in a leap cycle, a leap section of its second year is ahead in it",
         {7, 5, 5769},
         0x1805,
         {8, 5, 5769}},
    };
    // Two traces: 0x091E from 5773 is 1 Kislev plus 29 days, which in a 29-day month lands on 1
    // Tevet. 0x1603 from 5 Tishrei 5769 wants 3 Elul of a leap cycle; the cycle begun in 5768 has
    // passed it, so the answer is 3 Elul 5771.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LessonTargetDay(c.id, c.from),
                  HebrewToFixed(c.expected.month, c.expected.day, c.expected.year));
    }
    ASSERT_TRUE(IsShortKislev(5773));
    // A joined lesson is read on the 29th of a short month: that is where its id goes.
    for (LessonId id : {0x081F, 0x091F, 0x181F, 0x191F, 0x491F}) {
        for (int year : {5768, 5773, 5780}) {
            const HebrewDate day = FixedToHebrew(LessonTargetDay(id, HebrewDate{1, 1, year}));
            // A round trip: the day found must be scheduled to read the same id. The mask drops
            // the marker 0x4000, so 0x491F is compared as 0x091F, and keeps the leap bit 0x1000.
            // The day may fall in a later year than the starting one, but not in an earlier one.
            EXPECT_EQ(ScheduleLessonId(day), id & 0x1FFF) << std::hex << id << " " << year;
            EXPECT_GE(day.year, year);
        }
    }
}

TEST_F(Navigation, GoToLessonFrom5768ShowsNineteenKislev5769) {
    StartOn(HebrewToFixed(8, 20, 5768));
    GoToLesson(window, 0x0913);
    EXPECT_EQ(gReader.day.fixedDay, GregorianToFixed(12, 16, 2008));
    EXPECT_EQ(gReader.day.hebrew, (HebrewDate{9, 19, 5769}));
    EXPECT_EQ(gReader.day.lessonId, 0x0913);
    EXPECT_EQ(ShownText(), LessonName(0x0913));
    EXPECT_TRUE(boxes.service.shown.empty());
}

TEST_F(Navigation, FailedGoToLessonLeavesTheCurrentDateAlone) {
    StartOn(HebrewToFixed(8, 20, 5768));
    const CurrentDay before = gReader.day;
    GoToLesson(window, 0x1913);  // the leap cycle of 5768: no lesson in this edition
    // The target, 19 Kislev 5768, can be worked out, but showing it fails; the day record has to
    // end as it was, with a single box reporting the failure.
    EXPECT_EQ(gReader.day.hebrew, before.hebrew);
    EXPECT_EQ(gReader.day.lessonId, before.lessonId);
    EXPECT_EQ(boxes.service.shown.size(), 1u);
}

TEST_F(Navigation, TodayWhileTodayIsShownReloadsFromTheTop) {
    StartOn(0);
    const FixedDay today = GregorianToFixed(11, 1, 2007);
    ASSERT_EQ(gReader.day.fixedDay, today);
    gReader.view->topRow = 4;
    gReader.view->markStart = 3;
    // A reload of the same day gives the same lesson id, so the buffer's address is what tells a
    // reload from a move that was skipped.
    const uint8_t* shownBytes = gReader.view->text.data();
    GoToDay(window, 0);
    EXPECT_EQ(gReader.day.fixedDay, today);
    EXPECT_EQ(gReader.day.lessonId, 0x0814);
    EXPECT_NE(gReader.view->text.data(), shownBytes);  // decoded again
    EXPECT_EQ(gReader.view->topRow, 0);
    EXPECT_EQ(gReader.view->markStart, 0);
    // Going to day 0 clears the flag that a move to a numbered day sets, which lets the reader
    // follow the clock afterwards.
    EXPECT_EQ(gReader.settings.flags & FlagChosenDay, 0u);
    EXPECT_EQ(gBookmarkChecks, 1);
}

// The clock's date moves on under a reader that shows `shown`, chosen or not: the reader follows
// only a day it did not choose and that the edition carries, by the road of the Today command.
TEST_F(Navigation, TheReaderFollowsTheClockOnlyToAnUnchosenDayTheEditionCarries) {
    const FixedDay lastCommon = HebrewToFixed(9, 18, 5768);  // the next day opens a leap cycle
    const FixedDay common = GregorianToFixed(11, 1, 2007);
    struct Case {
        const char* name;
        FixedDay shown;
        bool chosen;
        FixedDay clock;
        bool moves;
    };
    const Case cases[] = {
        {"unchosen, the next day", common, false, common + 1, true},
        {"unchosen, two days on (the machine slept)", common, false, common + 2, true},
        {"unchosen, the same day", common, false, common, false},
        {"chosen, the next day", common - 3, true, common + 1, false},
        {"unchosen, into a cycle the edition lacks", lastCommon, false, lastCommon + 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DestroyView(gReader.view);
        ResetReaderRecords();
        edition.Install();
        gReader.textWindow.hooks.updateBookmarkCheck = CountBookmarkCheck;
        const HebrewDate shownDate = FixedToHebrew(c.shown);
        SetFixedLocalDate(GregorianDate{11, 1, 2007});
        if (c.chosen) {
            StartOn(c.shown);
        } else {
            // An unchosen day has to come from the clock: the clock is set to the day wanted and
            // day 0 asked for, as naming the day would set FlagChosenDay.
            SetFixedLocalDate(FixedToGregorian(c.shown));
            StartOn(0);
        }
        ASSERT_EQ(gReader.day.fixedDay, c.shown);
        gBookmarkChecks = 0;
        const LessonId before = gReader.day.lessonId;
        SetFixedLocalDate(FixedToGregorian(c.clock));
        // Asked before following: once the reader has moved, its day equals the clock's and the
        // answer would change.
        EXPECT_EQ(ClockHasMovedOn(), c.moves);
        EXPECT_EQ(FollowTheClock(window), c.moves);
        EXPECT_EQ(gReader.day.fixedDay, c.moves ? c.clock : c.shown);
        // Following must not turn the day into a chosen one, or the next change of date would no
        // longer be followed.
        EXPECT_EQ((gReader.settings.flags & FlagChosenDay) != 0, c.chosen);
        if (c.moves) {
            EXPECT_EQ(gReader.day.lessonId, ScheduleLessonId(FixedToHebrew(c.clock)));
            EXPECT_EQ(ShownText(), LessonName(gReader.day.lessonId));
            uint8_t title[sizeof(CurrentDay::dateTitle)] = {};
            ASSERT_GT(FormatDateTitle(FixedToHebrew(c.clock), title), 0);
            EXPECT_STREQ(reinterpret_cast<const char*>(gReader.day.dateTitle),
                         reinterpret_cast<const char*>(title));
            EXPECT_EQ(gBookmarkChecks, 1);
        } else {
            EXPECT_EQ(gReader.day.hebrew, shownDate);
            EXPECT_EQ(gReader.day.lessonId, before);
            EXPECT_EQ(gBookmarkChecks, 0);
        }
        // Where the edition lacks the day, the reader stays put without a message, unlike GoToDay,
        // which reports the failure in a box.
        EXPECT_TRUE(boxes.service.shown.empty());
    }
}

}  // namespace
