// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The built leap-cycle set and the three editions over both sets: every leap slot in its
// container, its own table of contents, which days each edition refuses, a lesson for every
// day in the complete edition, and the index, search and About that follow the edition.
#include <gtest/gtest.h>
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "bookmarks/bookmarks.h"
#include "built_edition.h"
#include "calendar/current_day.h"
#include "calendar/hebrew_calendar.h"
#include "calendar/study_progress.h"
#include "cli_run.h"
#include "clipboard/plain_text.h"
#include "content/edition_kind.h"
#include "content/lesson_store.h"
#include "content/section_index.h"
#include "dialogs/about_logic.h"
#include "dialogs/search_logic.h"
#include "dialogs/section_index_logic.h"
#include "platform/clock.h"
#include "platform/headless/message_box.h"
#include "platform/headless/recording_window_host.h"
#include "platform/registry.h"
#include "resources/edition.h"
#include "shell/settings.h"
#include "state/reader_state.h"
#include "textview/lesson_view.h"
#include "textview/navigation.h"
#include "textview/search.h"
#include "textview/search_list.h"
#include "textview/text_window.h"
#include "tools/cli/commands.h"
#include "tools/convert/edition_plan.h"
#include "tools/convert/sword_text.h"
#include "tools/pack/edition_source.h"
#include "window_fixture.h"

namespace {

// Checks the built lesson containers and the code that chooses between the common and the leap
// cycle, from raw bytes up to the reader window, the index dialog and the command line. Install
// clears the resources before it installs the tables for one edition kind. The LeapSet fixture
// installs the leap set alone, while EditionReader installs both sets and lets a test change just
// the edition kind. Resources, the edition kind, gReader and the fixed local date are global, so
// tests set them before the calls under test and put them back afterwards. Decoded supplies the
// reference bytes that shown text is compared with.
void Install(EditionKind kind) {
    ClearResources();
    InstallEditionTables(kind, EditionResources(), LeapEditionResources());
}

// The first line of a lesson ("Genesis 1:1–3:24") and whether every paragraph is whole.
std::string FirstLine(const std::vector<uint8_t>& b, bool* wellFormed) {
    *wellFormed = false;
    // A paragraph is a style byte, a measure byte, text and a zero; a zero where a style byte
    // would stand ends the walk. For 81 00 'a' 00 00 00 00 the index goes from 0 to 4 and stops on
    // the zero there; 4 + 3 equals the size of 7 and the last two bytes are zero, so the lesson is
    // whole. Empty input fails the size test first, so the last bytes are not read.
    size_t i = 0;
    std::string first;
    while (i < b.size() && b[i] != 0) {
        // The text search begins at i + 2, which is inside the vector or at its end only if a
        // measure byte exists at i + 1. A cut-off paragraph returns with wellFormed still false
        // and whatever text was found before it.
        if (i + 1 >= b.size()) return first;
        const auto end = std::find(b.begin() + static_cast<long>(i) + 2, b.end(), 0);
        if (end == b.end()) return first;
        // A paragraph without text leaves the string empty, so the result is the first paragraph
        // that has text, not necessarily the first record.
        if (first.empty()) first.assign(b.begin() + static_cast<long>(i) + 2, end);
        i = static_cast<size_t>(end - b.begin()) + 1;
    }
    *wellFormed = i + 3 == b.size() && b[b.size() - 1] == 0 && b[b.size() - 2] == 0;
    return first;
}

// (book, chapter, verse) of a lesson's first line.
std::tuple<int, int, int> LessonStart(LessonId id) {
    // The verdict on the paragraphs is dropped here, since the caller that needs it runs FirstLine
    // itself. A book of -1 in the result is what the order test takes as a range that could not be
    // read.
    bool whole = false;
    return RangeStart(FirstLine(Decoded(id), &whole));
}

// Runs with the leap tables alone, so a common lesson has no container to come from. The reader
// state is reset on both sides of a test because it outlives the fixture object.
class LeapSet : public ::testing::Test {
protected:
    void SetUp() override {
        ResetReaderState();
        Install(EditionKind::Leap);
    }
    void TearDown() override {
        ClearResources();
        ResetReaderState();
    }
};

// Reads the packed bytes directly. The six-byte header holds three big-endian words: the size of
// the record area, the first day and the last day.
TEST_F(LeapSet, ContainersHoldTheRecordsOfTheLeapMonths) {
    EXPECT_EQ(LeapEditionResources().size(), 40u);  // 13 months of three, and the index
    for (int month = 1; month <= 13; ++month) {
        for (int part = 0; part < 3; ++part) {
            // Three containers per month follow one another from 1049 (month 1, part 0) to 1087
            // (month 13, part 2).
            const auto number = static_cast<uint16_t>(1046 + 3 * month + part);
            ResourceBlock block;
            ASSERT_TRUE(FindResource(ResourceType::RcData, number, &block)) << number;
            // Ten bytes are the header and the four-byte terminator, the least a container can
            // hold. The header words can be read only after this check.
            ASSERT_GE(block.size, 10u);
            EXPECT_EQ(block.size % 2, 0u) << number;
            const int lessons = LeapLessonCount(month);
            // The parts begin at days 1, 12 and 23. The first two end at 11 and 22; the third ends
            // with the month, but its header stops at 30 even where the month has a lesson 31.
            EXPECT_EQ(Be16(block.bytes + 2), 1 + 11 * part) << number;
            EXPECT_EQ(Be16(block.bytes + 4), part < 2 ? 11 + 11 * part : std::min(lessons, 30))
                << number;
            const size_t area = Be16(block.bytes);
            // The area must fit in the block before its records are counted.
            ASSERT_LE(6 + area, block.size);
            const ContainerRecords records = CountContainerRecords(block);
            // The third part counts real records, so a month of 31 lessons has 31 - 22 = 9 of
            // them, one more than its header range of 23 to 30 suggests.
            EXPECT_EQ(records.count, part < 2 ? 11 : lessons - 22) << number;
            EXPECT_EQ(records.terminatorAt + 4, 6 + area)
                << number << ": the terminator closes the area";
        }
    }
    ResourceBlock index;
    ASSERT_TRUE(FindResource(ResourceType::RcData, 32766, &index));
    EXPECT_EQ(Be16(index.bytes + 2), 1);
    EXPECT_EQ(Be16(index.bytes + 4), 255);
    EXPECT_FALSE(FindResource(ResourceType::RcData, 1001, nullptr)) << "no common container";
    EXPECT_FALSE(FindResource(ResourceType::RcData, 32767, nullptr)) << "no common index";
}

// Walks the schedule rather than the containers, so a lesson filed under the wrong day shows up as
// a break in the order of the text.
TEST_F(LeapSet, EverySlotLoadsInStudyOrderAndDay31JoinsTheLastTwoDays) {
    const Schedule schedule = LeapCycleSchedule();
    ASSERT_EQ(schedule.slots.size(), 385u);
    // Book -1 sorts before every real start, so the first slot passes the strict comparison. A
    // repeated portion would fail it, because equal starts are not less.
    std::tuple<int, int, int> previous{-1, 0, 0};
    for (LessonId id : schedule.slots) {
        const std::vector<uint8_t> bytes = Decoded(id);
        ASSERT_FALSE(bytes.empty()) << std::hex << id;
        bool whole = false;
        FirstLine(bytes, &whole);
        EXPECT_TRUE(whole) << std::hex << id;
        EXPECT_LT(bytes.size(), 45000u);
        const auto start = LessonStart(id);
        ASSERT_NE(std::get<0>(start), -1) << std::hex << id;
        EXPECT_LT(previous, start) << std::hex << id << ": the portions follow the text";
        previous = start;
    }
    // An id is 0x1000 for the leap cycle, the month in the next four bits and the day in the low
    // byte: 0x1913 is month 9, day 0x13 = 19. Books count from 0, so Genesis 1:1 is (0, 1, 1).
    EXPECT_EQ(LessonStart(0x1913), std::make_tuple(0, 1, 1)) << "19 Kislev opens with Genesis";
    // After the loop this still holds the start of the last slot, 18 Kislev.
    EXPECT_EQ(std::get<0>(previous), static_cast<int>(HebrewBooks().size()) - 1)
        << "18 Kislev holds the last book";
    // Months 8 and 9 can have 29 or 30 days. Their lesson 31 carries the text of days 29 and 30
    // together, for years in which the 30th does not occur.
    for (int month : {8, 9}) {
        const auto id = [&](int day) { return static_cast<LessonId>(0x1000 | month << 8 | day); };
        EXPECT_TRUE(JoinsTheTwoDays(Decoded(id(31)), Decoded(id(29)), Decoded(id(30)))) << month;
    }
    // 0x1D1E is month 13, day 30. The container for days 23 onwards exists, so the failure must be
    // NoRecord; NoResource would mean that the whole container was absent.
    LoadFailure failure{};
    EXPECT_FALSE(LoadLesson(0x1D1E, &failure)) << "Adar II has 29 days";
    EXPECT_EQ(failure, LoadFailure::NoRecord);
    EXPECT_FALSE(Decoded(0x1C1E).empty()) << "Adar I has 30";
}

// The ids gathered from the leap table stay in a local vector, so they can still be joined with
// the common ones after another edition has been installed further down.
TEST_F(LeapSet, ItsTableOfContentsReachesEveryLeapLessonInOrder) {
    const IndexParse index = ParseIndex(Decoded(LeapIndexLessonId));
    ASSERT_TRUE(index.ended);
    const std::vector<LessonId> ids = IndexLessons(index);
    EXPECT_EQ(ids.size(), 387u);  // 385 days and the two joined days 31
    EXPECT_TRUE(InCycleOrder(ids));
    for (LessonId id : ids) {
        EXPECT_NE(id & kLeapCycleBit, 0) << std::hex << id;
        EXPECT_FALSE(Decoded(id).empty()) << std::hex << id;
    }
    // Record 0 is a heading above the books, record 1 the first book and record 2 its first
    // lesson; the size check keeps these reads inside the vector.
    ASSERT_GE(index.records.size(), 3u);
    EXPECT_EQ(index.records[1].label, "Genesis");
    EXPECT_EQ(IndexNodeLesson(index.records[2].value), 0x1913);
    // The leap split puts sections on other days than the common one.
    Install(EditionKind::Complete);
    EXPECT_NE(Decoded(LeapIndexLessonId), Decoded(IndexLessonId));
    // The complete edition's two tables together reach each of its 744 lessons once.
    std::vector<LessonId> all = IndexLessons(ParseIndex(Decoded(IndexLessonId)));
    all.insert(all.end(), ids.begin(), ids.end());
    // Equal sizes of the set and the vector prove that no id occurs twice: 387 leap ids leave 357
    // common ones.
    EXPECT_EQ(std::set<LessonId>(all.begin(), all.end()).size(), 744u);
    EXPECT_EQ(all.size(), 744u);
}

// Round trip: the containers are unpacked one after another into a single source, formatted as
// text files and compared with the files the build read. A change to the packer or to the
// formatter alone breaks it.
TEST_F(LeapSet, UnpackingTheBuiltContainersGivesTheBuildSourcesBack) {
    EditionSource unpacked;
    std::string error;
    for (const ResourceEntry& e : LeapEditionResources()) {
        ASSERT_TRUE(UnpackContainer(e.number, std::span(e.bytes, e.size), &unpacked, &error))
            << error;
    }
    const std::vector<SourceFile> files = FormatEditionSources(unpacked);
    ASSERT_EQ(files.size(), 14u);  // 13 months and the index
    for (const SourceFile& f : files) {
        // Binary mode keeps the line ends as they are on disk, so the comparison is byte for byte
        // on every platform.
        std::ifstream in(std::filesystem::path(DAYLEAF_LEAP_EDITION_SOURCES) / f.name,
                         std::ios::binary);
        ASSERT_TRUE(in) << f.name;
        std::ostringstream text;
        text << in.rdbuf();
        // Comparing inside EXPECT_TRUE reports just the file name; EXPECT_EQ would print both
        // texts in full.
        EXPECT_TRUE(text.str() == f.text) << f.name << " differs";
    }
}

// Packs the complete set first, to show that the two failures below come from the one thing
// removed and not from the source as a whole.
TEST_F(LeapSet, APartialLeapSetDoesNotPack) {
    EditionSource whole;
    std::string error;
    for (const ResourceEntry& e : LeapEditionResources()) {
        ASSERT_TRUE(UnpackContainer(e.number, std::span(e.bytes, e.size), &whole, &error));
    }
    std::vector<PackedResource> packed;
    ASSERT_TRUE(PackEdition(whole, &packed, &error)) << error;
    ASSERT_EQ(packed.size(), 40u);
    // The index is packed after the 39 month containers.
    EXPECT_EQ(packed.back().number, 32766);

    // Each failing case works on its own copy, so the second one still has all its lessons and can
    // fail on the index alone. 0x1D05 is month 13, day 5; erase needs a valid position, so the
    // lesson has to be present in the copy.
    EditionSource missing = whole;
    missing.lessons.erase(std::find_if(missing.lessons.begin(), missing.lessons.end(),
                                       [](const SourceLesson& l) { return l.id == 0x1D05; }));
    EXPECT_FALSE(PackEdition(missing, &packed, &error));
    EXPECT_NE(error.find("lesson 0x1D05 is missing"), std::string::npos) << error;

    EditionSource noIndex = whole;
    noIndex.hasLeapIndex = false;
    EXPECT_FALSE(PackEdition(noIndex, &packed, &error));
    EXPECT_NE(error.find("no table of contents of the leap cycle"), std::string::npos) << error;
}

// Asks for each id of both sets under each edition kind, with the tables installed for that kind.
TEST(Editions, CompleteCarriesBothSetsAndEachSetOnlyItsOwn) {
    const auto commonIds = [] {
        std::vector<LessonId> ids;
        for (int month = 1; month <= 12; ++month) {
            for (int day = 1; day <= CommonLessonCount(month); ++day) {
                // Month times 256 plus day is the id without the leap bit, for example 9 * 256 +
                // 19 = 0x0913.
                ids.push_back(static_cast<LessonId>(month * 256 + day));
            }
        }
        return ids;
    }();
    std::vector<LessonId> leapIds = LeapCycleSchedule().slots;
    // The schedule has one slot per day of a full-length cycle, so the joined lessons 31 of months
    // 8 and 9 are not in it and are added by hand.
    leapIds.push_back(0x181F);
    leapIds.push_back(0x191F);
    // The two flags say whether lessons of that kind of cycle must load; where a flag is false,
    // the load must fail.
    struct Case {
        EditionKind kind;
        bool common;
        bool leap;
    } cases[] = {
        {EditionKind::Regular, true, false},
        {EditionKind::Leap, false, true},
        {EditionKind::Complete, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        Install(c.kind);
        for (LessonId id : commonIds) {
            LoadFailure failure{};
            ASSERT_EQ(static_cast<bool>(LoadLesson(id, &failure)), c.common) << std::hex << id;
            if (!c.common) {
                // NoResource shows that the container itself is absent, not merely a record inside
                // it.
                ASSERT_EQ(failure, LoadFailure::NoResource);
            }
        }
        for (LessonId id : leapIds) {
            LoadFailure failure{};
            ASSERT_EQ(static_cast<bool>(LoadLesson(id, &failure)), c.leap) << std::hex << id;
            if (!c.leap) {
                ASSERT_EQ(failure, LoadFailure::NoResource);
            }
        }
        EXPECT_EQ(static_cast<bool>(LoadLesson(IndexLessonId)), c.common);
        EXPECT_EQ(static_cast<bool>(LoadLesson(LeapIndexLessonId)), c.leap);
    }
    // There is no fixture here to put the global tables and the edition kind back, so the test
    // does it at its end.
    ClearResources();
    SetEditionKind(EditionKind::Regular);
}

// Goes from calendar date to lesson id to loaded text for the 730 days of two civil years, which
// hold both ends of a leap cycle.
TEST(Editions, EveryDayOfTheCompleteEditionHasItsLesson) {
    Install(EditionKind::Complete);
    // 19 Kislev 5787 to 18 Kislev 5788 is the leap cycle, and every day of 2026 and 2027.
    EXPECT_EQ(FixedToHebrew(GregorianToFixed(11, 29, 2026)), (HebrewDate{9, 19, 5787}));
    EXPECT_EQ(FixedToHebrew(GregorianToFixed(12, 18, 2027)), (HebrewDate{9, 18, 5788}));
    for (FixedDay f = GregorianToFixed(1, 1, 2026); f <= GregorianToFixed(12, 31, 2027); ++f) {
        const HebrewDate h = FixedToHebrew(f);
        const LessonId id = ScheduleLessonId(h);
        // Both ends are included: 33 days from 29 November to the end of 2026 and 352 days to 18
        // December 2027 make 385, the number of leap slots.
        const bool leapCycle =
            f >= GregorianToFixed(11, 29, 2026) && f <= GregorianToFixed(12, 18, 2027);
        ASSERT_EQ((id & kLeapCycleBit) != 0, leapCycle) << f;
        ASSERT_TRUE(EditionCarriesCycle(leapCycle));
        ASSERT_TRUE(LoadLesson(id)) << h.day << "/" << h.month << "/" << h.year;
    }
    ClearResources();
    SetEditionKind(EditionKind::Regular);
}

// Sets the edition kind without installing tables, so the names and the choice of index are shown
// to depend on the kind alone.
TEST(Editions, NamesAndTheIndexOfTheDay) {
    struct Case {
        EditionKind kind;
        std::u16string_view name;
        LessonId commonDayIndex;
        LessonId leapDayIndex;
    } cases[] = {
        {EditionKind::Regular, u"Dayleaf: Regular Year", IndexLessonId, IndexLessonId},
        {EditionKind::Leap, u"Dayleaf: Leap Year", LeapIndexLessonId, LeapIndexLessonId},
        {EditionKind::Complete, u"Dayleaf: Complete", IndexLessonId, LeapIndexLessonId},
    };
    for (const Case& c : cases) {
        SetEditionKind(c.kind);
        EXPECT_EQ(AboutProductLine(), c.name);
        // The argument says whether the day lies in a leap cycle. An edition with one set gives
        // its own index for both answers; the complete edition follows the day.
        EXPECT_EQ(EditionIndexFor(false), c.commonDayIndex);
        EXPECT_EQ(EditionIndexFor(true), c.leapDayIndex);
    }
    SetEditionKind(EditionKind::Regular);
}

// The reader over both installed sets, so that a refusal cannot come from a missing lesson.
class EditionReader : public ::testing::Test {
protected:
    void SetUp() override {
        ResetReaderRecords();
        Install(EditionKind::Complete);
    }
    void TearDown() override {
        // The view goes before the resources are cleared. Releasing the fixed date matters for the
        // command-line tests, which would otherwise leave their day to later tests.
        DestroyView(gReader.view);
        ClearResources();
        ResetReaderState();
        SetFixedLocalDate(std::nullopt);
    }
    // Drops the previous view and day, so that ShowDay begins as at start-up and nothing of an
    // earlier case remains. The assertion ends just this helper, not the calling test.
    void StartOn(FixedDay day) {
        DestroyView(gReader.view);
        gReader.day = CurrentDay{};
        ShowDay(window, day);
        ASSERT_NE(gReader.view, nullptr);
    }
    // Compares the text on view with a fresh decoding of the lesson. A missing view, a view
    // without text and a lesson that does not decode all count as not shown; the comparison covers
    // the decoded length.
    bool Shows(LessonId id) const {
        const std::vector<uint8_t> bytes = Decoded(id);
        return gReader.view && gReader.view->text && !bytes.empty() &&
               std::memcmp(gReader.view->text.data(), bytes.data(), bytes.size()) == 0;
    }

    RecordingWindowHost window;
    ScopedService<RecordingMessageBoxes> boxes;
};

// 18 Kislev 5787 ends a common cycle, 19 Kislev 5787 opens a leap one; 18 and 19 Kislev 5788
// the other way round.
TEST_F(EditionReader, EachEditionRefusesTheDaysOfTheCycleItDoesNotCarry) {
    struct Case {
        const char* name;
        EditionKind kind;
        GregorianDate day;
        bool refused;
    } cases[] = {
        {"regular, last common day", EditionKind::Regular, {11, 28, 2026}, false},
        {"regular, first leap day", EditionKind::Regular, {11, 29, 2026}, true},
        {"regular, last leap day", EditionKind::Regular, {12, 18, 2027}, true},
        {"regular, first common day", EditionKind::Regular, {12, 19, 2027}, false},
        {"leap, last common day", EditionKind::Leap, {11, 28, 2026}, true},
        {"leap, first leap day", EditionKind::Leap, {11, 29, 2026}, false},
        {"leap, last leap day", EditionKind::Leap, {12, 18, 2027}, false},
        {"leap, first common day", EditionKind::Leap, {12, 19, 2027}, true},
        {"complete, last common day", EditionKind::Complete, {11, 28, 2026}, false},
        {"complete, first leap day", EditionKind::Complete, {11, 29, 2026}, false},
        {"complete, last leap day", EditionKind::Complete, {12, 18, 2027}, false},
        {"complete, first common day", EditionKind::Complete, {12, 19, 2027}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetEditionKind(c.kind);
        boxes.service.shown.clear();
        const FixedDay day = GregorianToFixed(c.day.month, c.day.day, c.day.year);
        // A day every edition of the kind can show: inside a cycle it carries.
        const FixedDay home = c.kind == EditionKind::Leap ? GregorianToFixed(6, 1, 2027)
                                                          : GregorianToFixed(6, 1, 2026);

        // Start-up on the day itself: BuildView's refusal.
        StartOn(day);
        if (c.refused) {
            EXPECT_FALSE(gReader.view->text);
            ASSERT_EQ(boxes.service.shown.size(), 1u);
            EXPECT_EQ(boxes.service.shown[0].text, u"Resource not found");
            EXPECT_EQ(boxes.service.shown[0].caption, u"Error");
        } else {
            EXPECT_TRUE(Shows(gReader.day.lessonId));
            EXPECT_TRUE(boxes.service.shown.empty());
        }

        // Moving there: GoToDay's refusal keeps the previous day and its lesson.
        boxes.service.shown.clear();
        StartOn(home);
        ASSERT_TRUE(boxes.service.shown.empty());
        const LessonId before = gReader.day.lessonId;
        GoToDay(window, day);
        if (c.refused) {
            EXPECT_EQ(gReader.day.fixedDay, home);
            EXPECT_EQ(gReader.day.lessonId, before);
            EXPECT_TRUE(Shows(before));
            ASSERT_EQ(boxes.service.shown.size(), 1u);
            EXPECT_EQ(boxes.service.shown[0].text,
                      u"Could not access the\r\nThe lesson for the selected day");
            EXPECT_EQ(boxes.service.shown[0].caption, u"Error");
        } else {
            EXPECT_EQ(gReader.day.fixedDay, day);
            EXPECT_TRUE(Shows(gReader.day.lessonId));
            EXPECT_TRUE(boxes.service.shown.empty());
        }
    }
}

TEST_F(EditionReader, TheIndexOfALeapCycleLeadsToTheSectionInThisCycle) {
    const FixedDay today = GregorianToFixed(12, 18, 2026);  // 8 Tevet 5787
    const FixedDay cycleStart = GregorianToFixed(11, 29, 2026);
    const FixedDay cycleEnd = GregorianToFixed(12, 18, 2027);
    StartOn(today);
    ASSERT_EQ(gReader.day.lessonId, 0x1A08);
    AddBookmark(0x0913);  // made in a common cycle: Genesis there

    const LessonText records = LoadIndexRecords();
    const IndexParse shown = ParseIndex(records.span());
    ASSERT_TRUE(shown.ended);
    std::vector<LessonId> nodes;
    for (const IndexRecord& r : shown.records) {
        if (IsIndexLesson(r.value)) nodes.push_back(IndexNodeLesson(r.value));
    }
    ASSERT_GE(nodes.size(), 30u);
    // The bookmark branch lists the common bookmark, with its id; the tree below is the leap one.
    EXPECT_EQ(shown.records[0].label, "Bookmarks");
    EXPECT_EQ(shown.records[1].label,
              "Genesis 1:1\x96"
              "3:24");
    EXPECT_EQ(nodes[0], 0x0913);
    EXPECT_TRUE(std::all_of(nodes.begin() + 1, nodes.end(),
                            [](LessonId id) { return (id & kLeapCycleBit) != 0; }));
    EXPECT_EQ(ParseIndex(Decoded(LeapIndexLessonId)).records.size() + 2, shown.records.size());

    // Every lesson of the leap index goes to a day of this cycle from the first day of the
    // cycle's second Hebrew month on, where the forward year search meets no earlier year; a
    // joined day 31 to the next leap cycle that has the short month it is read in.
    for (size_t i = 1; i < nodes.size(); ++i) {
        StartOn(today);
        GoToLesson(window, nodes[i]);
        EXPECT_GE(gReader.day.fixedDay, cycleStart) << std::hex << nodes[i];
        if ((nodes[i] & 0x1F) != 31) {
            EXPECT_LE(gReader.day.fixedDay, cycleEnd) << std::hex << nodes[i];
        }
        EXPECT_EQ(gReader.day.lessonId, nodes[i]);
        EXPECT_TRUE(Shows(nodes[i])) << std::hex << nodes[i];
    }
    EXPECT_TRUE(boxes.service.shown.empty());

    // A common-cycle day shows the common index; the bookmark keeps its id there too.
    StartOn(GregorianToFixed(12, 19, 2027));
    const IndexParse common = ParseIndex(LoadIndexRecords().span());
    ASSERT_GE(common.records.size(), 3u);
    EXPECT_EQ(common.records.size(), ParseIndex(Decoded(IndexLessonId)).records.size() + 2);
    EXPECT_EQ(IndexNodeLesson(common.records[1].value), 0x0913);
}

// With an entry for every lesson, the dialog opens on the current day's own entry on every day
// of a cycle of each kind, and every bookmark, of either kind of cycle, is listed in its branch.
TEST_F(EditionReader, TheIndexOpensOnEachDaysEntryAndListsEveryBookmark) {
    FontChoice choice;
    RecordingWindowHost host;
    host.size = {240, 300};
    const auto shownEntry = [&](LessonId id) {
        IndexDialogState state;
        OpenIndex(&state, id, &choice);
        BuildTree(&state, &host, 0, LoadIndexRecords());
        bool shown = false;
        // A line with flags 0 ends the list. Finding the node is not enough: it must also carry
        // kNodeShown. Without a tree the answer is false.
        for (uint32_t i = 0; state.tree && state.tree->lines[i].flags != 0; ++i) {
            const TreeLine& l = state.tree->lines[i];
            shown = shown || (l.node == (id | kIndexLessonBit) && (l.flags & kNodeShown));
        }
        CloseIndex(&state);
        return shown;
    };
    // 19 Kislev 5787 opens a leap cycle, 19 Kislev 5788 a common one.
    for (FixedDay start : {GregorianToFixed(11, 29, 2026), GregorianToFixed(12, 19, 2027)}) {
        // Every third day is tried, 129 from each start. A common cycle is shorter than 385 days,
        // so its last days run on into the cycle after it.
        for (FixedDay day = start; day < start + 385; day += 3) {
            StartOn(day);
            EXPECT_TRUE(shownEntry(gReader.day.lessonId)) << std::hex << gReader.day.lessonId;
        }
    }

    std::vector<LessonId> all = IndexLessons(ParseIndex(Decoded(IndexLessonId)));
    const std::vector<LessonId> leap = IndexLessons(ParseIndex(Decoded(LeapIndexLessonId)));
    all.insert(all.end(), leap.begin(), leap.end());
    ASSERT_EQ(all.size(), 744u);
    // Added out of calendar order: the branch keeps the order of adding.
    std::reverse(all.begin(), all.begin() + 300);
    for (LessonId id : all) AddBookmark(id);
    for (FixedDay day : {GregorianToFixed(12, 18, 2026), GregorianToFixed(12, 19, 2027)}) {
        StartOn(day);
        const IndexParse shown = ParseIndex(LoadIndexRecords().span());
        ASSERT_GT(shown.records.size(), all.size());
        EXPECT_EQ(shown.records[0].label, "Bookmarks");
        for (size_t i = 0; i < all.size(); ++i) {
            // Row i of the branch is record i + 1, after the heading; the first record after the
            // last row is the heading of the index proper.
            const IndexRecord& r = shown.records[i + 1];
            EXPECT_EQ(r.value, all[i] | kIndexLessonBit) << i;
            EXPECT_EQ(r.level, 2) << i;
            EXPECT_FALSE(r.label.empty()) << i;
        }
        EXPECT_EQ(shown.records[all.size() + 1].label, "Torah");
    }
}

// The bookmark branch gathers lessons of many books: each row names its lesson as the lesson's
// own range line does, its book and span, or the whole range of a lesson that crosses books,
// whichever kind of cycle the bookmark was made in and whichever index is shown.
TEST_F(EditionReader, EveryBookmarkIsListedWithItsBook) {
    const struct {
        GregorianDate day;
        const char* what;
    } days[] = {
        {{12, 19, 2027}, "19 Kislev 5788, common: the first lesson"},
        {{1, 7, 2028}, "common, later in Genesis"},
        {{11, 29, 2026}, "19 Kislev 5787, leap: the first lesson"},
        {{12, 22, 2026}, "leap, Genesis 50 into Exodus"},
        {{3, 10, 2027}, "leap, 1 Adar II"},
        {{8, 11, 2027}, "leap, Joel, a book of a group"},
        {{10, 20, 2028}, "common, Ecclesiastes into Esther, across a group's end"},
        {{10, 21, 2028}, "common, Esther, the next day"},
    };
    // Filled in the order of the days, so that marked[i] and days[i] belong together in the checks
    // below.
    std::vector<LessonId> marked;
    for (const auto& d : days) {
        StartOn(GregorianToFixed(d.day.month, d.day.day, d.day.year));
        marked.push_back(gReader.day.lessonId);
        AddBookmark(gReader.day.lessonId);
    }
    // Guards the choice of days: if no marked lesson reached into Exodus, a label crossing two
    // books would go untested while the loop still passed.
    bool crossesBooks = false;
    for (FixedDay shownOn : {GregorianToFixed(12, 18, 2026), GregorianToFixed(12, 19, 2027)}) {
        StartOn(shownOn);
        const IndexParse shown = ParseIndex(LoadIndexRecords().span());
        ASSERT_GT(shown.records.size(), marked.size());
        EXPECT_EQ(shown.records[0].label, "Bookmarks");
        for (size_t i = 0; i < marked.size(); ++i) {
            SCOPED_TRACE(days[i].what);
            const IndexRecord& r = shown.records[i + 1];
            EXPECT_EQ(r.value, marked[i] | kIndexLessonBit);
            bool whole = false;
            const std::string range = FirstLine(Decoded(marked[i]), &whole);
            EXPECT_EQ(r.label, range);
            crossesBooks = crossesBooks || range.find("Exodus") != std::string::npos;
        }
    }
    EXPECT_TRUE(crossesBooks);
}

// The day is refused in this edition, so the view has no text, yet the index must still be
// available. With no bookmarks there is no branch in front and the records are equal one for one.
TEST_F(EditionReader, RegularShowsTheCommonIndexInALeapCycle) {
    SetEditionKind(EditionKind::Regular);
    StartOn(GregorianToFixed(12, 18, 2026));
    EXPECT_EQ(ParseIndex(LoadIndexRecords().span()).records,
              ParseIndex(Decoded(IndexLessonId)).records);
}

TEST_F(EditionReader, TheLeapEditionsSearchWalksTheLeapSet) {
    SetEditionKind(EditionKind::Leap);
    StartOn(GregorianToFixed(12, 18, 2026));  // 8 Tevet 5787, a leap cycle
    const char word[] = "Zerubbabel";
    std::memcpy(gReader.settings.searchString, word, sizeof word);
    std::set<LessonId> hits;
    for (int i = 0; i < 60; ++i) {
        ASSERT_TRUE(SearchNext(&window));
        hits.insert(gReader.day.lessonId);
        ASSERT_NE(gReader.day.lessonId & kLeapCycleBit, 0) << std::hex << gReader.day.lessonId;
    }
    EXPECT_GE(hits.size(), 3u);
}

// The complete edition reads the same verses in both kinds of cycle: the search walks the shown
// lesson's set, and each hit is shown on the nearest day from the current one whose lesson holds
// it, of either kind. From 8 Tevet 5787 Genesis 1 is next read on 19 Kislev 5788 (a common
// cycle), not on 19 Kislev 5790, where the leap set's lesson is next read.
TEST_F(EditionReader, TheCompleteEditionsSearchShowsEachHitOnItsNearestDay) {
    struct Case {
        const char* needle;
        GregorianDate from;
        const char* landmark;  // the hit whose day is checked
        FixedDay day;          // its day
        LessonId lesson;
    } cases[] = {
        {"In the beginning",
         {12, 18, 2026},
         "In the beginning, God",
         HebrewToFixed(9, 19, 5788),
         0x0913},
        {"Zerubbabel", {12, 18, 2026}, nullptr, 0, 0},
        {"famine", {12, 19, 2027}, nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.needle);
        StartOn(GregorianToFixed(c.from.month, c.from.day, c.from.year));
        std::memset(gReader.settings.searchString, 0, sizeof gReader.settings.searchString);
        std::memcpy(gReader.settings.searchString, c.needle, std::strlen(c.needle));
        const size_t length = std::strlen(c.needle);
        FixedDay previous = gReader.day.fixedDay;
        bool sawLandmark = false;
        for (int i = 0; i < 40 && !sawLandmark; ++i) {
            ASSERT_TRUE(SearchNext(&window));
            const FixedDay day = gReader.day.fixedDay;
            // The day shown is the day of the lesson shown, and the mark is on the text.
            ASSERT_EQ(gReader.day.lessonId, ScheduleLessonId(FixedToHebrew(day)));
            ASSERT_TRUE(Shows(gReader.day.lessonId)) << std::hex << gReader.day.lessonId;
            const uint8_t* mark = gReader.view->text.data() + gReader.view->markStart;
            ASSERT_EQ(strncasecmp(reinterpret_cast<const char*>(mark), c.needle, length), 0);
            // Never further than a cycle ahead: within a year of the day before.
            ASSERT_GE(day, previous);
            ASSERT_LE(day, previous + 385) << i;
            previous = day;
            if (c.landmark && std::strncmp(reinterpret_cast<const char*>(mark), c.landmark,
                                           std::strlen(c.landmark)) == 0) {
                sawLandmark = true;
                EXPECT_EQ(day, c.day);
                EXPECT_EQ(gReader.day.lessonId, c.lesson);
            }
        }
        EXPECT_EQ(sawLandmark, c.landmark != nullptr);
    }
}

// The listing of the complete edition gives each lesson the day of today's cycle that reads
// it, past or ahead, with its read mark, and going to a hit goes to that day; the regular
// edition keeps the next day each lesson is read on.
TEST_F(EditionReader, TheCompleteEditionsListingDatesEachHitInTodaysCycle) {
    const FixedDay today = GregorianToFixed(12, 18, 2026);  // 8 Tevet 5787
    const StudyCycle cycle = CycleOfDay(today);
    SetFixedLocalDate(GregorianDate{12, 18, 2026});
    StartOn(today);
    const auto needle = [](const char* text) {
        return std::span(reinterpret_cast<const uint8_t*>(text), std::strlen(text));
    };
    SearchList list;
    MakeSearchList(&list, needle("famine"), false);
    ASSERT_GE(list.lessons.size(), 10u);
    for (const ListedLesson& lesson : list.lessons) {
        EXPECT_TRUE(lesson.inTodaysCycle);
        EXPECT_GE(lesson.day, cycle.first);
        EXPECT_LT(lesson.day, cycle.first + cycle.length);
        EXPECT_EQ(ScheduleLessonId(FixedToHebrew(lesson.day)), lesson.id) << std::hex << lesson.id;
    }
    // Study-year order: Kislev 23 (past) first.
    const ListedLesson& first = list.lessons[0];
    EXPECT_EQ(first.day, HebrewToFixed(9, 23, 5787));
    EXPECT_NE(LessonRowText(first).find(u"2026-12-03 \u00B7 unread \u00B7 "), std::u16string::npos);
    ASSERT_TRUE(SetDayRead(&gReader.progress, first.day, true));
    EXPECT_NE(LessonRowText(first).find(u"2026-12-03 \u00B7 read \u00B7 "), std::u16string::npos);

    ASSERT_TRUE(GoToListedHit(window, first, first.hits[0], 6));
    EXPECT_EQ(gReader.day.fixedDay, first.day);
    EXPECT_NE(gReader.settings.flags & FlagChosenDay, 0u);
    EXPECT_EQ(gReader.view->markStart, first.hits[0].offset);

    SetEditionKind(EditionKind::Regular);
    SearchList regular;
    MakeSearchList(&regular, needle("famine"), false);
    ASSERT_FALSE(regular.lessons.empty());
    for (const ListedLesson& lesson : regular.lessons) {
        EXPECT_FALSE(lesson.inTodaysCycle);
        EXPECT_GE(lesson.day, cycle.first + cycle.length) << "the next common cycle";
        EXPECT_EQ(lesson.id & kLeapCycleBit, 0);
    }
    EXPECT_EQ(LessonRowText(regular.lessons[0]).find(u"read"), std::u16string::npos);
}

// Both sets are installed, so a refusal must come from the edition kind. The reason has to name
// the kind of cycle, its first and last day and the edition.
TEST_F(EditionReader, CliLessonFollowsTheEdition) {
    struct Case {
        EditionKind kind;
        const char* date;
        LessonId id;  // 0: refused
        const char* reason;
    } cases[] = {
        {EditionKind::Complete, "2026-12-18", 0x1A08, ""},
        {EditionKind::Complete, "2027-12-19", 0x0913, ""},
        {EditionKind::Leap, "2026-12-18", 0x1A08, ""},
        {EditionKind::Leap, "2027-12-19", 0,
         "without a leap month (19 Kislev 5788 to 18 Kislev "
         "5789), and this edition (Dayleaf: Leap Year)"},
        {EditionKind::Regular, "2026-12-18", 0,
         "with a leap month (19 Kislev 5787 to 18 Kislev "
         "5788), and this edition (Dayleaf: Regular Year)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.date) + " " + std::to_string(static_cast<int>(c.kind)));
        SetEditionKind(c.kind);
        const CommandRun run = RunCommand(RunLessonCommand, {c.date});
        // A refusal gives status 3, writes nothing to standard output and puts its reason on the
        // error stream, so a script does not take the message for a lesson.
        if (c.id == 0) {
            EXPECT_EQ(run.status, 3);
            EXPECT_TRUE(run.out.empty());
            EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
            continue;
        }
        EXPECT_EQ(run.status, 0) << run.err;
        // The expected text is built from the id in the table, not from the date, so a wrong step
        // from date to lesson shows up as a different text.
        const LessonText text = LoadLesson(c.id);
        ASSERT_TRUE(text);
        EXPECT_EQ(run.out, PlainTextToTerminal(LessonToPlainText(text.span(), LineEnd::Lf)));
    }
}

TEST_F(EditionReader, CliIndexAndSearchTakeTodaysKindOfCycle) {
    SetFixedLocalDate(GregorianDate{12, 18, 2026});
    const CommandRun leap = RunCommand(RunIndexCommand, {});
    SetFixedLocalDate(GregorianDate{12, 19, 2027});
    const CommandRun common = RunCommand(RunIndexCommand, {});
    ASSERT_EQ(leap.status, 0);
    ASSERT_EQ(common.status, 0);
    EXPECT_NE(leap.out, common.out) << "the two sets begin their sections on other days";
    EXPECT_NE(leap.out.find("Genesis"), std::string::npos);

    // Each lesson on its day of today's cycle, with its read mark from the user's file.
    const std::string hive = ::testing::TempDir() + "leap_edition_search.reg";
    {
        std::ofstream out(hive, std::ios::binary | std::ios::trunc);
        out << "Windows Registry Editor Version 5.00\n\n"
               "[HKEY_CURRENT_USER\\Quillmark\\Dayleaf-English]\n\"Read 5787\"=hex:01";
        for (uint32_t i = 1; i < CycleBytes(CycleOfYear(5787)); ++i) out << ",00";
        out << "\n";
    }
    const char* savedPath = std::getenv("DAYLEAF_REGISTRY");
    const std::string saved = savedPath ? savedPath : "";
    Registry* savedRegistry = InstalledRegistry();
    setenv("DAYLEAF_REGISTRY", hive.c_str(), 1);
    SetFixedLocalDate(GregorianDate{12, 18, 2026});
    const CommandRun search = RunCommand(RunSearchCommand, {"beginning"});
    const CommandRun famine = RunCommand(RunSearchCommand, {"famine"});
    InstallRegistry(savedRegistry);
    if (savedPath) {
        setenv("DAYLEAF_REGISTRY", saved.c_str(), 1);
    } else {
        unsetenv("DAYLEAF_REGISTRY");
    }
    std::filesystem::remove(hive);
    ASSERT_EQ(search.status, 0) << search.err;
    // Genesis 1:1 opens the cycle of 5787, a leap cycle, on 19 Kislev 5787 (2026-11-29, read).
    EXPECT_EQ(search.out.rfind("19 Kislev, 5787\t2026-11-29\t0x1913\tread\n", 0), 0u)
        << search.out.substr(0, 200);
    EXPECT_NE(search.out.find("\n8 Cheshvan, 5788\t2027-11-08\t0x1808\tunread\n"),
              std::string::npos);
    EXPECT_EQ(search.out.find("\t0x0"), std::string::npos) << "one set only";
    EXPECT_EQ(famine.out.rfind("23 Kislev, 5787\t2026-12-03\t0x1917\tunread\n", 0), 0u)
        << famine.out.substr(0, 200);
    EXPECT_EQ(famine.out.find(", 5790\t"), std::string::npos) << famine.out;
}

}  // namespace
