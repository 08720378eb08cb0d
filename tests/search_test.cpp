// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The search: the walk through the other lessons and back to the shown one, the day a found
// lesson is shown on, the mark, the heading banner and "Not Found!".
#include "textview/search.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <string_view>

#include "calendar/current_day.h"
#include "calendar/hebrew_calendar.h"
#include "edition_fixture.h"
#include "platform/clock.h"
#include "platform/headless/message_box.h"
#include "platform/headless/recording_window_host.h"
#include "shell/settings.h"
#include "state/reader_state.h"
#include "textview/lesson_view.h"
#include "textview/search_list.h"
#include "textview/text_window.h"
#include "window_fixture.h"

namespace {

// Drives the lesson search end to end against an edition built in memory and a window that records
// its drawing. The fixture tests put their state in the global gReader: Open installs an edition
// and shows a day, SetSearch stores the text and the match flag, and each SearchNext call goes on
// from the mark the last one left, so the order of calls within a test matters. Results are read
// back from gReader's day and view, from the recorded draw operations and from the recorded
// message boxes. The plain tests after the fixture check the helpers beneath: the day a lesson id
// falls on, the study-year order, heading detection and the banner's pixel layout.
FixedDay Day(int32_t month, int32_t day, int32_t year) { return HebrewToFixed(month, day, year); }

// Writes straight into the reader's settings, which is where SearchNext takes its text from. The
// text must be shorter than searchString.
void SetSearch(const char* text, bool matchCase) {
    // Clearing the whole array first supplies the terminator, because the copy below takes only
    // the strlen bytes. It also removes the tail of a longer earlier text.
    std::memset(gReader.settings.searchString, 0, sizeof gReader.settings.searchString);
    std::memcpy(gReader.settings.searchString, text, std::strlen(text));
    if (matchCase) {
        // Only the match-case bit is touched, so the other settings flags survive a change of
        // search text within a test.
        gReader.settings.flags |= FlagMatchCase;
    } else {
        gReader.settings.flags &= ~FlagMatchCase;
    }
}

// A plain global because the hook is a bare function without access to the fixture; SetUp sets it
// back to zero for each test.
int gBookmarkChecks = 0;
void CountBookmarkCheck() { ++gBookmarkChecks; }

class SearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetReaderRecords();
        // Installed after the records are reset, since the hook lives in the same gReader.
        gReader.textWindow.hooks.updateBookmarkCheck = CountBookmarkCheck;
        gBookmarkChecks = 0;
    }
    // gReader outlives the fixture, so its view is destroyed here, while the window and its
    // surface still exist. The edition goes after the view.
    void TearDown() override {
        DestroyView(gReader.view);
        edition.reset();
    }
    // Installs an edition of plain lessons with `special` ones, and shows `day`.
    void Open(std::map<LessonId, std::vector<uint8_t>> special, FixedDay day) {
        // Kept in a member because the edition's callback looks lessons up through `this` whenever
        // it is asked for one, long after the parameter is gone.
        special_ = std::move(special);
        edition = std::make_unique<FixtureEdition>([this](LessonId id) {
            auto it = special_.find(id);
            // An id outside the map gets a plain lesson, so the search text of a test must not
            // occur in plain lessons if only the special ones are to match.
            return it != special_.end() ? it->second : PlainLesson(id);
        });
        ShowDay(window, day);
        // A fatal assertion in a helper returns only from the helper; the calling test still runs
        // on.
        ASSERT_NE(gReader.view, nullptr);
    }
    // Gives the first byte-exact, case-sensitive occurrence in the shown lesson. A result of 0
    // means absent: it cannot be confused with a real place, as the first paragraph's characters
    // begin at offset 2.
    uint32_t OffsetOf(const char* text) const {
        const auto* bytes = gReader.view->text.data();
        // Adding the length on the left keeps the comparison inside the text and avoids an
        // unsigned underflow when the text is shorter than the needle.
        for (uint32_t i = 0; i + std::strlen(text) <= gReader.view->text.size; ++i) {
            if (std::memcmp(bytes + i, text, std::strlen(text)) == 0) return i;
        }
        return 0;
    }
    // Compares the whole text of a draw operation, so a word counts only if it was drawn as a run
    // of its own, as the marked hit is. Operations pile up until a test clears them.
    bool Drew(const std::u16string& text) {
        for (const DrawOp& op : window.OwnSurface()->ops) {
            if (op.text == text) return true;
        }
        return false;
    }

    std::map<LessonId, std::vector<uint8_t>> special_;
    std::unique_ptr<FixtureEdition> edition;
    RecordingWindowHost window{{240, 268}};
    ScopedService<RecordingMessageBoxes> boxes;
};

TEST_F(SearchTest, WalksIntoOtherLessonsAndAroundToTheShownOne) {
    // In a lesson id the low byte is the day, the next four bits the month, and 0x1000 marks the
    // leap cycle: 0x0814 is 20 Cheshvan and 0x0A05 is 5 Tevet.
    Open({{0x0814, LessonBytes({{0x81, 0, "a needle here"}, {0x81, 0, "needle again"}})},
          {0x0A05, LessonBytes({{0xCC, 0, "Heading"}, {0xC1, 0, "Sub"}, {0x81, 0, "the needle"}})}},
         Day(8, 20, 5768));
    SetSearch("needle", true);

    ASSERT_TRUE(SearchNext(&window));
    // Two bytes precede the first paragraph's characters, so "a " takes offsets 2 and 3 and the
    // needle starts at 4. The end is exclusive: 4 + 6 = 10.
    EXPECT_EQ(gReader.view->markStart, 4);
    EXPECT_EQ(gReader.view->markEnd, 10);
    ASSERT_TRUE(SearchNext(&window));
    EXPECT_EQ(gReader.view->markStart, OffsetOf("needle again"));
    EXPECT_EQ(gReader.day.lessonId, 0x0814);

    // Tevet 5768 lies in the leap cycle, so the common-cycle Tevet lesson is shown in 5769.
    window.OwnSurface()->ops.clear();
    ASSERT_TRUE(SearchNext(&window));
    EXPECT_EQ(gReader.day.fixedDay, Day(10, 5, 5769));
    EXPECT_EQ(gReader.day.lessonId, 0x0A05);
    EXPECT_EQ(gReader.view->markStart, OffsetOf("needle"));
    EXPECT_TRUE(Drew(u"Heading"));  // the banner
    EXPECT_TRUE(Drew(u"Sub"));
    EXPECT_TRUE(Drew(u"needle"));  // the mark

    // Back to Cheshvan 20: 5769 would be the leap cycle's day; the lesson's own day is in 5770.
    ASSERT_TRUE(SearchNext(&window));
    EXPECT_EQ(gReader.day.fixedDay, Day(8, 20, 5770));
    EXPECT_EQ(gReader.day.lessonId, 0x0814);
    EXPECT_EQ(gReader.view->markStart, 4);
    EXPECT_TRUE(boxes.service.shown.empty());
    // One check for each of the four successful searches, including the one that stayed within the
    // shown lesson.
    EXPECT_EQ(gBookmarkChecks, 4);
}

TEST_F(SearchTest, OnlyTheShownLessonHoldsItComesBackToItsFirstHit) {
    Open({{0x0814, LessonBytes({{0x81, 0, "xx needle"}, {0x81, 0, "needle"}})}}, Day(8, 20, 5768));
    SetSearch("needle", true);
    ASSERT_TRUE(SearchNext(&window));
    ASSERT_TRUE(SearchNext(&window));
    const uint16_t second = gReader.view->markStart;
    ASSERT_TRUE(SearchNext(&window));
    // "xx " takes offsets 2 to 4, so the first hit is at 5. The third search finds no other lesson
    // with the needle and wraps round.
    EXPECT_EQ(gReader.view->markStart, 5);
    EXPECT_LT(gReader.view->markStart, second);
    // Coming back without having shown another lesson keeps the day. In the test above, the same
    // lesson reached by way of Tevet moved on to 5770.
    EXPECT_EQ(gReader.day.fixedDay, Day(8, 20, 5768));
    EXPECT_TRUE(boxes.service.shown.empty());
}

TEST_F(SearchTest, NothingAnywhereSaysNotFoundAndChangesNothing) {
    Open({{0x0814, LessonBytes({{0x81, 0, "a needle here"}})}}, Day(8, 20, 5768));
    SetSearch("needle", true);
    // Sets a mark first, so the final check can tell a mark that was kept from one that was never
    // set.
    ASSERT_TRUE(SearchNext(&window));
    SetSearch("zebra", false);
    const CurrentDay before = gReader.day;
    const uint8_t* shown = gReader.view->text.data();
    EXPECT_FALSE(SearchNext(&window));
    ASSERT_EQ(boxes.service.shown.size(), 1u);
    EXPECT_EQ(boxes.service.shown[0].text, u"Not Found!");
    EXPECT_EQ(boxes.service.shown[0].caption, u"Dayleaf");
    EXPECT_EQ(boxes.service.shown[0].buttons, MbButtons::Ok);
    EXPECT_EQ(gReader.day.fixedDay, before.fixedDay);
    EXPECT_EQ(gReader.day.lessonId, before.lessonId);
    // The same buffer address shows that the walk through the other lessons did not replace the
    // text on show.
    EXPECT_EQ(gReader.view->text.data(), shown);
    EXPECT_EQ(gReader.view->markStart, 4);
}

TEST_F(SearchTest, EmptySearchTextDoesNothing) {
    Open({}, Day(8, 20, 5768));
    SetSearch("", false);
    EXPECT_FALSE(SearchNext(&window));
    // An empty text fails silently, without the "Not Found!" box that a fruitless walk brings up.
    EXPECT_TRUE(boxes.service.shown.empty());
}

TEST_F(SearchTest, InALeapCycleNoLessonIsFound) {
    // Every id of the walk keeps the leap-cycle bit, and this edition has none of those lessons.
    Open({{0x0A05, LessonBytes({{0x81, 0, "needle"}})}}, Day(10, 5, 5768));
    // The view itself exists, as Open asserts, but it holds no lesson: 5 Tevet 5768 asks for the
    // leap-cycle id 0x1A05, not 0x0A05.
    ASSERT_FALSE(gReader.view->text);
    // Drops whatever opening a day without a lesson may have reported, so that the count below
    // covers the search alone.
    boxes.service.shown.clear();
    SetSearch("needle", false);
    EXPECT_FALSE(SearchNext(&window));
    ASSERT_EQ(boxes.service.shown.size(), 1u);
    EXPECT_EQ(boxes.service.shown[0].text, u"Not Found!");
    EXPECT_EQ(gReader.day.fixedDay, Day(10, 5, 5768));
}

TEST_F(SearchTest, WalkFromAnIdOutsideTheCycleEnds) {
    // A stored "Lesson" value need not be a day of the walk; the search must still end.
    Open({{0x0A05, LessonBytes({{0x81, 0, "needle"}})}}, Day(8, 20, 5768));
    // Month 0 with day 0, month 15 with day 64, and a Kislev 19 carrying a bit above the
    // leap-cycle one. A walk that stopped only on meeting its starting id again would never end
    // from these.
    for (LessonId start : {LessonId{0x0000}, LessonId{0x0F40}, LessonId{0x4913}}) {
        SCOPED_TRACE(start);
        boxes.service.shown.clear();
        gReader.day.lessonId = start;
        SetSearch("absent", false);
        EXPECT_FALSE(SearchNext(&window));
        EXPECT_EQ(boxes.service.shown.size(), 1u);
        gReader.day.lessonId = start;
        SetSearch("needle", false);
        EXPECT_TRUE(SearchNext(&window));
        EXPECT_EQ(gReader.day.lessonId, 0x0A05);
        // The successful search moved the current day to the Tevet lesson; each round begins again
        // from 20 Cheshvan.
        SetCurrentDay(Day(8, 20, 5768), 1);
    }
}

TEST_F(SearchTest, MatchCaseDecidesWhichWordsMatch) {
    Open({{0x0814, LessonBytes({{0x81, 0, "DAY day Day"}})}}, Day(8, 20, 5768));
    struct Case {
        const char* name;
        const char* needle;
        bool matchCase;
        uint16_t hits[3];  // successive marks; 0: the walk comes back to the first
    } cases[] = {
        {"folded: DAY finds every spelling", "DAY", false, {2, 6, 10}},
        {"exact: only DAY", "DAY", true, {2, 2, 2}},
        {"exact lower case", "Day", true, {10, 10, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without a mark the next search starts at the top of the lesson instead of after the
        // previous case's last hit.
        gReader.view->markStart = gReader.view->markEnd = 0;
        SetSearch(c.needle, c.matchCase);
        for (uint16_t expected : c.hits) {
            ASSERT_TRUE(SearchNext(&window));
            EXPECT_EQ(gReader.view->markStart, expected);
        }
    }
}

// A listing keeps where each hit and its line lie; the line is read from the lesson when it is
// shown, and only while the text searched is the one shown.
TEST_F(SearchTest, AListedHitsLineIsReadFromItsLessonWhileItsTextIsShown) {
    Open({{0x0A05, LessonBytes({{0xCC, 0, "Tevet 5"}, {0x81, 0, "a needle and a NEEDLE"}})},
          {0x081F, LessonBytes({{0x81, 0, "joined needle"}})}},
         Day(8, 20, 5768));
    // The days in a listing depend on today's date, so it is pinned before the list is made.
    SetFixedLocalDate(GregorianDate{11, 1, 2007});
    SearchList list;
    const std::span<const uint8_t> needle{reinterpret_cast<const uint8_t*>("needle"), 6};
    MakeSearchList(&list, needle, false);
    ASSERT_EQ(list.lessons.size(), 2u);
    ASSERT_EQ(list.lessons[0].hits.size(), 2u);
    struct Case {
        size_t lesson, hit;
        std::string_view line, found;
    } cases[] = {{0, 0, "a needle and a NEEDLE", "needle"},
                 {0, 1, "a needle and a NEEDLE", "NEEDLE"},
                 {1, 0, "joined needle", "needle"}};
    for (const Case& c : cases) {
        const ListedLesson& lesson = list.lessons[c.lesson];
        const HitContext& hit = lesson.hits[c.hit];
        const std::string_view line = HitLine(list, lesson, hit);
        EXPECT_EQ(line, c.line);
        // hitBegin and hitEnd count from the start of the line, not of the lesson, and hitEnd is
        // exclusive.
        EXPECT_EQ(line.substr(hit.hitBegin, hit.hitEnd - hit.hitBegin), c.found);
    }
    EXPECT_TRUE(SearchListMatches(list, needle, false));
    // Another text: the same ids hold other bytes, so the listing is not that text's.
    const int32_t shown = gReader.settings.text;
    gReader.settings.text = shown + 1;
    EXPECT_FALSE(SearchListMatches(list, needle, false));
    EXPECT_TRUE(HitLine(list, list.lessons[0], list.lessons[0].hits[0]).empty());
    gReader.settings.text = shown;
    // The mismatch did not spoil the listing: with the first text back, its stored places can be
    // read again.
    EXPECT_EQ(HitLine(list, list.lessons[1], list.lessons[1].hits[0]), "joined needle");
    // The pinned date is not part of the fixture's TearDown, so the test lifts it itself.
    SetFixedLocalDate(std::nullopt);
}

// Going to a listed hit: the day as a chosen day, the mark on the hit; a hit whose text is no
// longer where it was found leaves the day shown and unmarked.
TEST_F(SearchTest, GoingToAListedHitMarksItOnItsDay) {
    Open({{0x0A05, LessonBytes({{0xCC, 0, "Tevet 5"}, {0x81, 0, "a needle and a NEEDLE"}})},
          {0x081F, LessonBytes({{0x81, 0, "joined needle"}})}},
         Day(8, 20, 5768));
    SetFixedLocalDate(GregorianDate{11, 1, 2007});  // 20 Cheshvan 5768
    SearchList list;
    MakeSearchList(&list, {reinterpret_cast<const uint8_t*>("needle"), 6}, false);
    // The date can be released already, as each listed lesson carries the day worked out for it.
    SetFixedLocalDate(std::nullopt);
    ASSERT_EQ(list.lessons.size(), 2u);
    // Tevet first in the study year from 19 Kislev; 5768 is a leap cycle's, so the next common
    // Tevet 5 is in 5769. The day-31 lesson of Cheshvan is read on a 29th of a 29-day Cheshvan.
    const ListedLesson& tevet = list.lessons[0];
    EXPECT_EQ(tevet.id, 0x0A05);
    EXPECT_EQ(tevet.day, Day(10, 5, 5769));
    EXPECT_EQ(tevet.rangeLine, "Tevet 5");
    ASSERT_EQ(tevet.hits.size(), 2u);
    const ListedLesson& joined = list.lessons[1];
    EXPECT_EQ(joined.id, 0x081F);
    EXPECT_EQ(FixedToHebrew(joined.day).day, 29);
    EXPECT_EQ(HebrewMonthLength(8, FixedToHebrew(joined.day).year), 29);

    window.OwnSurface()->ops.clear();
    ASSERT_TRUE(GoToListedHit(window, tevet, tevet.hits[1], 6));
    EXPECT_EQ(gReader.day.fixedDay, tevet.day);
    EXPECT_NE(gReader.settings.flags & FlagChosenDay, 0u);
    EXPECT_EQ(gReader.view->markStart, OffsetOf("NEEDLE"));
    EXPECT_EQ(gReader.view->markEnd, OffsetOf("NEEDLE") + 6);
    EXPECT_TRUE(Drew(u"Tevet 5"));  // the banner

    // One byte further on, the six bytes no longer spell the needle, which stands in for a lesson
    // whose text has shifted.
    HitContext moved = joined.hits[0];
    moved.offset += 1;
    ASSERT_FALSE(GoToListedHit(window, joined, moved, 6));
    EXPECT_EQ(gReader.day.fixedDay, joined.day);
    EXPECT_EQ(gReader.day.lessonId, 0x081F);
    // The mark left on the Tevet hit is not carried over to the newly shown lesson, and the
    // failure brings up no message box.
    EXPECT_EQ(gReader.view->markStart, 0);
    EXPECT_TRUE(boxes.service.shown.empty());
}

// The Hebrew year changes at month 7, so month 1 and month 3 share a year while month 9 belongs to
// the next. The cycle changes at 19 Kislev instead, which is why 20 Kislev 5768 already has a
// leap-cycle id.
TEST(DayOfFoundLesson, YearOfTheFoundDay) {
    struct Case {
        const char* name;
        HebrewDate current;
        LessonId id;
        HebrewDate expected;
    } cases[] = {
        {"Nisan hit from 5 Sivan stays in the year", {3, 5, 5767}, 0x010A, {1, 10, 5767}},
        {"Kislev 20 from 5 Sivan: next common year", {3, 5, 5767}, 0x0914, {9, 20, 5769}},
        {"Kislev 20 from 5 Sivan, leap cycle id", {3, 5, 5767}, 0x1914, {9, 20, 5768}},
        {"later in the same half of the year", {8, 20, 5768}, 0x081A, {8, 26, 5768}},
        {"Tevet from Cheshvan skips the leap cycle", {8, 20, 5768}, 0x0A05, {10, 5, 5769}},
        {"day 31 of Cheshvan lands on a short Cheshvan's 29th",
         {3, 5, 5766},
         0x081F,
         {8, 29, 5768}},
        {"day 31 of Cheshvan, short month in the first year", {3, 5, 5767}, 0x081F, {8, 29, 5768}},
        {"day 31 of Kislev waits for a short Kislev in a common cycle",
         {3, 5, 5766},
         0x091F,
         {9, 29, 5773}},
        {"day 30 of Kislev needs a 30-day Kislev", {3, 5, 5772}, 0x091E, {9, 30, 5775}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FixedDay day = DayOfFoundLesson(c.id, c.current);
        EXPECT_EQ(FixedToHebrew(day), c.expected);
        // The way back must give the same id. For day 31 this shows that the 29th of a short month
        // is scheduled as the joined lesson, not as day 29.
        EXPECT_EQ(ScheduleLessonId(FixedToHebrew(day)), c.id);
    }
}

// Each month counts as 30 days whatever its real length, starting with Kislev: 1 Nisan follows
// five months, so 10 Nisan is 5 * 30 + 10 = 160. Kislev 1 to 18 closes the year after thirteen
// months, so its days get 390 added: 18 + 390 = 408.
TEST(StudyYearPosition, OrdersTheStudyYearFromNineteenKislev) {
    EXPECT_EQ(StudyYearPosition(9, 19), 19);
    EXPECT_EQ(StudyYearPosition(10, 1), 31);
    EXPECT_EQ(StudyYearPosition(13, 1), 121);
    EXPECT_EQ(StudyYearPosition(1, 10), 160);
    EXPECT_EQ(StudyYearPosition(8, 30), 390);
    EXPECT_EQ(StudyYearPosition(9, 1), 391);
    EXPECT_EQ(StudyYearPosition(9, 18), 408);
}

TEST(FindHeadings, HeadingFirstAndSubheadingAtTheStart) {
    struct Case {
        const char* name;
        std::vector<FixtureParagraph> paragraphs;
        std::string heading, subheading;
    } cases[] = {
        {"heading and subheading",
         {{0xCC, 0, "Head"}, {0xC1, 0, "Sub"}, {0x81, 0, "b"}},
         "Head",
         "Sub"},
        {"heading alone", {{0xCC, 0, "Head"}, {0x81, 0, "b"}}, "Head", ""},
        {"subheading first", {{0xC1, 0, "Sub"}, {0x81, 0, "b"}}, "", "Sub"},
        {"centred paragraph after body is no subheading",
         {{0x81, 0, "b"}, {0xC1, 0, "Sub"}},
         "",
         ""},
        {"style must be exactly 0xCC", {{0xCD, 0, "Head"}, {0xC1, 0, "Sub"}}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> bytes = LessonBytes(c.paragraphs);
        // The result points into `bytes`, which must stay alive while the headings are read.
        const Headings h = FindHeadings(bytes);
        // `first` is null when there is no heading. The start of the lesson stands in for it, so
        // the string is built from a valid pointer with length 0 and comes out empty.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(h.heading.first ? h.heading.first
                                                                            : bytes.data()),
                              h.heading.length),
                  c.heading);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(h.subheading.first ? h.subheading.first
                                                                               : bytes.data()),
                              h.subheading.length),
                  c.subheading);
    }
}

// The banner's boxes and texts for a view of area 0, 26, 240 x 224 with a 14-pixel small font.
std::vector<DrawOp> BannerOps(const std::vector<FixtureParagraph>& paragraphs) {
    static RecordingSurface surface;
    // The surface is shared by all calls, so the operations of an earlier banner are dropped
    // first.
    surface.ops.clear();
    const Rect rect{0, 26, 240, 250};
    std::unique_ptr<LessonView> view = CreateView(&surface, &rect, FontChoice{}, 100);
    std::vector<uint8_t> bytes = LessonBytes(paragraphs);
    LessonText text;
    text.bytes.reset(new uint8_t[bytes.size()]);
    std::memcpy(text.bytes.get(), bytes.data(), bytes.size());
    text.size = static_cast<uint32_t>(bytes.size());
    EXPECT_EQ(LayoutText(view.get(), &text, OldText::Release), ViewStatus::Ok);
    // Keeps drawing done by the layout out of the result, which must hold the banner alone.
    surface.ops.clear();
    DrawHeadingBanner(*view);
    // Copied before the view is destroyed, so nothing drawn on the way out can get in.
    std::vector<DrawOp> ops = surface.ops;
    DestroyView(view);
    return ops;
}

TEST(HeadingBanner, FramedBoxAtTheBottomOfTheArea) {
    const std::vector<DrawOp> ops = BannerOps({{0xCC, 0, "Heading"}, {0xC1, 0, "Sub"}});
    std::vector<std::pair<Rect, Colour>> frames;
    const DrawOp* yellow = nullptr;
    std::vector<const DrawOp*> texts;
    for (const DrawOp& op : ops) {
        if (op.kind == DrawOpKind::Frame) frames.push_back({op.rect, op.colour});
        if (op.kind == DrawOpKind::Fill && op.colour == kYellow) yellow = &op;
        if (op.kind == DrawOpKind::TextCentred) texts.push_back(&op);
    }
    // w = 42 + 2 * (14 + 4) = 78, centred; top = 250 - 2 * 14 - 12.
    const std::vector<std::pair<Rect, Colour>> expected = {
        {{81, 210, 159, 248}, kRed},  {{82, 211, 158, 247}, kRed},  {{83, 212, 157, 246}, kWhite},
        {{84, 213, 156, 245}, kBlue}, {{85, 214, 155, 244}, kBlue},
    };
    EXPECT_EQ(frames, expected);
    ASSERT_NE(yellow, nullptr);
    EXPECT_EQ(yellow->rect, (Rect{86, 215, 154, 243}));
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0]->text, u"Heading");
    // "Heading" is 7 * 6 = 42 pixels wide, centred on 120: 99 to 141. "Sub" is 18 wide, 111 to
    // 129, one line lower.
    EXPECT_EQ(texts[0]->rect, (Rect{99, 215, 141, 229}));
    EXPECT_EQ(texts[0]->colour, kRed);
    EXPECT_EQ(texts[0]->background, kYellow);
    EXPECT_EQ(texts[1]->text, u"Sub");
    EXPECT_EQ(texts[1]->rect, (Rect{111, 229, 129, 243}));
}

TEST(HeadingBanner, WideHeadingStartsLeftOfTheInnerBox) {
    // 39 characters of 6 pixels: 234, more than the 230 pixels inside the rings.
    const std::vector<DrawOp> ops = BannerOps({{0xCC, 0, std::string(39, 'H')}});
    const DrawOp* text = nullptr;
    for (const DrawOp& op : ops) {
        if (op.kind == DrawOpKind::TextCentred) text = &op;
    }
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->rect.left, 3);  // inner left 5, half the excess of 4 to the left
    // A single line takes 14 pixels instead of 28, so the box starts at 224 and its text five
    // rings further down, at 229.
    EXPECT_EQ(text->rect.top, 250 - 14 - 12 + 5);
}

TEST(HeadingBanner, NoHeadingsNoBanner) {
    // The centred paragraph comes after body text and so is no subheading; with neither text
    // present not even an empty box is drawn.
    EXPECT_TRUE(BannerOps({{0x81, 0, "Body"}, {0xC1, 0, "Centred"}}).empty());
}

}  // namespace
