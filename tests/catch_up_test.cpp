// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Catching up: skipped days and their stored values, the Catch Up list, the day a pace catches
// up on, and the year at a glance with its streaks and months.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calendar/hebrew_calendar.h"
#include "dialogs/catch_up_logic.h"
#include "platform/clock.h"
#include "platform/headless/memory_registry.h"
#include "platform/headless/message_box.h"
#include "platform/headless/scoped_service.h"
#include "platform/resources.h"
#include "resources/edition.h"
#include "resources/texts.h"
#include "shell/reading_progress.h"
#include "shell/settings.h"
#include "state/reader_state.h"

namespace {

FixedDay Civil(int year, int month, int day) { return GregorianToFixed(month, day, year); }
FixedDay Hebrew(int month, int day, int year) { return HebrewToFixed(month, day, year); }

constexpr int kKislev = 9, kTevet = 10, kShevat = 11;
const FixedDay k19Kislev5787 = Civil(2026, 11, 29);

class CatchUpTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetReaderState();
        SetFixedLocalDate(GregorianDate{12, 27, 2026});  // 17 Tevet 5787
    }
    void TearDown() override {
        SetFixedLocalDate(std::nullopt);
        ResetReaderState();
    }
    MemoryRegistry& Reg() { return registry_.service; }
    const MemoryRegistryValue* Stored(std::string_view name) {
        return Reg().FindValue(SettingsKey, name);
    }
    ScopedService<MemoryRegistry> registry_;
    ScopedService<RecordingMessageBoxes> boxes_;
};

std::vector<uint8_t> CycleBits(int32_t year, std::initializer_list<FixedDay> days) {
    const StudyCycle cycle = CycleOfYear(year);
    std::vector<uint8_t> bits(CycleBytes(cycle), 0);
    for (FixedDay d : days) {
        const int32_t i = d - cycle.first;
        bits[static_cast<size_t>(i / 8)] |= static_cast<uint8_t>(1u << (i % 8));
    }
    return bits;
}

std::u16string U16(int n) {
    const std::string text = std::to_string(n);
    return {text.begin(), text.end()};
}

}  // namespace

// A skip takes the day out of "behind" and "Next Unread" without marking it read; it is stored
// as "Skip <year>" in the read marks' form, and the settings' save writes only this run's
// skips over what another program stored meanwhile.
TEST_F(CatchUpTest, SkipLeavesBehindWithoutReading) {
    const FixedDay today = Civil(2026, 12, 27);
    Reg().Set(SettingsKey, "Read 5787", kRegBinary, CycleBits(5787, {today - 5}));
    Reg().Set(SettingsKey, "Skip 5787", kRegBinary, CycleBits(5787, {today - 5, today - 4}));
    LoadSettings();
    // A day read counts as read, whatever its skip says.
    EXPECT_FALSE(IsDaySkipped(gReader.progress, today - 5));
    EXPECT_EQ(DaysBehind(gReader.progress, today), 3);  // -3, -2, -1
    ASSERT_TRUE(SkipLessonDay(gReader, today - 3, true));
    ASSERT_TRUE(SkipLessonDay(gReader, today - 4, false));  // skipped before: behind again
    EXPECT_FALSE(IsDayRead(gReader.progress, today - 3));
    EXPECT_TRUE(IsDaySkipped(gReader.progress, today - 3));
    EXPECT_EQ(DaysBehind(gReader.progress, today), 3);  // -4, -2, -1
    EXPECT_EQ(NextUnreadTarget(gReader, today), today - 4);
    const CycleStanding s = StandingOf(gReader.progress, today, today);
    EXPECT_EQ(s.skipped, 1);
    EXPECT_EQ(s.missed, 3);
    EXPECT_EQ(s.read, 1);
    EXPECT_EQ(s.skippedDays, std::vector<FixedDay>{today - 3});

    // Meanwhile another program skipped a day of its own and read one.
    Reg().Set(SettingsKey, "Skip 5787", kRegBinary, CycleBits(5787, {today - 4, today - 10}));
    SaveSettings();
    const MemoryRegistryValue* skips = Stored("Skip 5787");
    ASSERT_NE(skips, nullptr);
    EXPECT_EQ(skips->type, kRegBinary);
    EXPECT_EQ(skips->data, CycleBits(5787, {today - 10, today - 3}));
    EXPECT_EQ(Stored("Read 5787")->data, CycleBits(5787, {today - 5}));
    EXPECT_EQ(Stored("Skip 5788"), nullptr);
}

// A skip value that is not a whole cycle stays as stored; no day of it can be skipped, and the
// days read of the cycle are untouched by it.
TEST_F(CatchUpTest, ADamagedSkipValueIsLeftAlone) {
    Reg().Set(SettingsKey, "Skip 5787", kRegBinary, {1, 2, 3});
    LoadSettings();
    EXPECT_TRUE(WasNotTaken("Skip 5787"));
    EXPECT_TRUE(IsSkipCycleDamaged(gReader.progress, k19Kislev5787 + 3));
    EXPECT_FALSE(IsCycleDamaged(gReader.progress, k19Kislev5787 + 3));
    EXPECT_FALSE(SkipLessonDay(gReader, k19Kislev5787 + 3, true));
    EXPECT_TRUE(MarkLessonRead(gReader, k19Kislev5787 + 3));
    SaveSettings();
    EXPECT_EQ(Stored("Skip 5787")->data, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_NE(Stored("Read 5787"), nullptr);
}

// The list holds the days behind and those skipped, in day order, each with its dates; days
// read and days before counting began are not in it.
TEST_F(CatchUpTest, CatchUpRows) {
    const FixedDay today = Civil(2026, 12, 27);
    // The complete edition, whose every day has a lesson and its range line.
    ClearResources();
    InstallTexts(BuiltTexts());
    InstallEditionTables(EditionKind::Complete, BuiltTexts()[0].common, BuiltTexts()[0].leap);
    ASSERT_TRUE(SetDayRead(&gReader.progress, today - 4, true));
    ASSERT_TRUE(SetDayRead(&gReader.progress, today - 2, true));
    ASSERT_TRUE(SetDaySkipped(&gReader.progress, today - 3, true));
    const std::vector<CatchUpRow> rows = CatchUpRows(gReader.progress, today);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].day, today - 3);
    EXPECT_TRUE(rows[0].skipped);
    EXPECT_EQ(rows[0].hebrew, u"14 Tevet, 5787");
    EXPECT_EQ(rows[0].civil, u"2026-12-24");
    EXPECT_EQ(rows[1].day, today - 1);
    EXPECT_FALSE(rows[1].skipped);
    EXPECT_EQ(rows[1].civil, u"2026-12-26");
    EXPECT_EQ(rows[1].range, u"Exodus 9:1\u201310:29");
    EXPECT_EQ(CatchUpRowName(rows[0]).rfind(u"14 Tevet, 5787, 2026-12-24, ", 0), 0u);
    EXPECT_TRUE(CatchUpRowName(rows[0]).ends_with(u", skipped"));
    // Nothing marked: counting begins today and nothing is listed.
    EXPECT_TRUE(CatchUpRows(StudyProgress{}, today).empty());
    ClearResources();
}

// The day each pace catches up on, counted from 20 Tevet with the whole cycle behind: every day
// the reader reads `pace` lessons, the day's own among them, so the gain is pace - 1 a day and
// Tevet's 29 days are crossed into Shevat.
TEST_F(CatchUpTest, CaughtUpDayForEachPace) {
    const FixedDay today = Hebrew(kTevet, 20, 5787);
    struct Case {
        const char* name;
        std::vector<FixedDay> read, skipped;
        FixedDay atTwo, atThree, atFour;
    } cases[] = {
        {"30 behind and today unread",
         {k19Kislev5787},
         {},
         Hebrew(kShevat, 20, 5787),
         Hebrew(kShevat, 5, 5787),
         Hebrew(kTevet, 29, 5787)},
        {"today already read",
         {k19Kislev5787, today},
         {},
         Hebrew(kShevat, 19, 5787),
         Hebrew(kShevat, 5, 5787),
         Hebrew(kTevet, 29, 5787)},
        {"ten days skipped",
         {k19Kislev5787},
         {Hebrew(kKislev, 20, 5787), Hebrew(kKislev, 21, 5787), Hebrew(kKislev, 22, 5787),
          Hebrew(kKislev, 23, 5787), Hebrew(kKislev, 24, 5787), Hebrew(kKislev, 25, 5787),
          Hebrew(kKislev, 26, 5787), Hebrew(kKislev, 27, 5787), Hebrew(kKislev, 28, 5787),
          Hebrew(kKislev, 29, 5787)},
         Hebrew(kShevat, 10, 5787),
         Hebrew(kTevet, 29, 5787),
         Hebrew(kTevet, 26, 5787)},
        {"the days ahead read already need no reading",
         {k19Kislev5787, Hebrew(kTevet, 21, 5787), Hebrew(kTevet, 22, 5787),
          Hebrew(kTevet, 23, 5787), Hebrew(kTevet, 24, 5787)},
         {},
         Hebrew(kShevat, 16, 5787),
         Hebrew(kShevat, 3, 5787),
         Hebrew(kTevet, 28, 5787)},
        {"one behind: tomorrow's lesson waits for tomorrow", {today - 2}, {}, today, today, today},
        {"nothing behind", {}, {}, today, today, today},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gReader.progress = StudyProgress{};
        for (FixedDay d : c.read) ASSERT_TRUE(SetDayRead(&gReader.progress, d, true));
        for (FixedDay d : c.skipped) ASSERT_TRUE(SetDaySkipped(&gReader.progress, d, true));
        EXPECT_EQ(CaughtUpDay(gReader.progress, today, 2), c.atTwo);
        EXPECT_EQ(CaughtUpDay(gReader.progress, today, 3), c.atThree);
        EXPECT_EQ(CaughtUpDay(gReader.progress, today, 4), c.atFour);
    }
    EXPECT_EQ(CaughtUpDay(gReader.progress, today, 1), 0);
    gReader.progress = StudyProgress{};
    ASSERT_TRUE(SetDayRead(&gReader.progress, k19Kislev5787, true));
    EXPECT_EQ(CaughtUpText(gReader.progress, today, 2),
              u"At two lessons a day you are caught up on 20 Shevat.");
    EXPECT_EQ(CaughtUpText(gReader.progress, today, 4),
              u"At four lessons a day you are caught up on 29 Tevet.");
    EXPECT_EQ(CaughtUpText(StudyProgress{}, today, 3), u"Nothing is behind: you are caught up.");
    // Behind late in the cycle, the day falls in the next Hebrew year, which is named.
    gReader.progress = StudyProgress{};
    const FixedDay elul = Hebrew(6, 20, 5787);
    ASSERT_TRUE(SetDayRead(&gReader.progress, elul - 40, true));
    EXPECT_EQ(CaughtUpText(gReader.progress, elul, 2),
              u"At two lessons a day you are caught up on 29 Tishrei, 5788.");
}

// The year at a glance over a table of histories: each day's standing, the longest run read
// within the cycle, the current streak (which runs on from the last cycle) and the days read
// per month, Kislev at both ends.
TEST_F(CatchUpTest, YearFigures) {
    const FixedDay today = Hebrew(kShevat, 10, 5787);
    const auto run = [](FixedDay from, FixedDay to) {
        std::vector<FixedDay> days;
        for (FixedDay d = from; d <= to; ++d) days.push_back(d);
        return days;
    };
    struct Case {
        const char* name;
        std::vector<FixedDay> read, skipped;
        int longest, current;
        int kislevRead, tevetRead, shevatRead;
    } cases[] = {
        {"nothing read", {}, {}, 0, 0, 0, 0, 0},
        {"a run across the end of Tevet",
         run(Hebrew(kTevet, 25, 5787), Hebrew(kShevat, 3, 5787)),
         {},
         8,
         0,
         0,
         5,
         3},
        {"the current streak begins in the last cycle, the longest only in this",
         run(k19Kislev5787 - 5, today),
         {},
         Hebrew(kShevat, 10, 5787) - k19Kislev5787 + 1,
         Hebrew(kShevat, 10, 5787) - k19Kislev5787 + 6,
         12,
         29,
         10},
        {"a skipped day breaks the run",
         run(Hebrew(kTevet, 1, 5787), Hebrew(kTevet, 10, 5787)),
         {Hebrew(kTevet, 5, 5787)},
         10,
         0,
         0,
         10,
         0},
        {"two runs, the longer first",
         [&] {
             std::vector<FixedDay> d = run(Hebrew(kKislev, 20, 5787), Hebrew(kKislev, 27, 5787));
             for (FixedDay x : run(today - 2, today)) d.push_back(x);
             return d;
         }(),
         {Hebrew(kTevet, 1, 5787)},
         8,
         3,
         8,
         0,
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gReader.progress = StudyProgress{};
        for (FixedDay d : c.read) ASSERT_TRUE(SetDayRead(&gReader.progress, d, true));
        for (FixedDay d : c.skipped) ASSERT_TRUE(SetDaySkipped(&gReader.progress, d, true));
        const CycleYear y = YearOf(gReader.progress, today, today);
        EXPECT_EQ(y.standing.cycle.year, 5787);
        EXPECT_EQ(y.longestStreak, c.longest);
        EXPECT_EQ(y.currentStreak, c.current);
        // A leap cycle: Kislev, Tevet, Shevat, Adar I, Adar II, Nisan ... Cheshvan, Kislev.
        ASSERT_EQ(y.months.size(), 14u);
        EXPECT_STREQ(y.months[0].name, "Kislev");
        EXPECT_EQ(y.months[0].days, 12);
        EXPECT_STREQ(y.months[3].name, "Adar I");
        EXPECT_STREQ(y.months[13].name, "Kislev");
        EXPECT_EQ(y.months[13].days, 18);
        int days = 0;
        for (const CycleMonth& m : y.months) days += m.days;
        EXPECT_EQ(days, y.standing.cycle.length);
        ASSERT_EQ(y.days.size(), static_cast<size_t>(y.standing.cycle.length));
        EXPECT_EQ(y.months[0].read, c.kislevRead);
        EXPECT_EQ(y.months[1].read, c.tevetRead);
        EXPECT_EQ(y.months[2].read, c.shevatRead);
        // Each day's standing agrees with the marks.
        for (size_t i = 0; i < y.days.size(); ++i) {
            const FixedDay d = y.standing.cycle.first + static_cast<int32_t>(i);
            const DayStanding s = y.days[i];
            EXPECT_EQ(s == DayStanding::Read, IsDayRead(gReader.progress, d)) << i;
            EXPECT_EQ(s == DayStanding::Skipped, IsDaySkipped(gReader.progress, d)) << i;
            if (d > today && s != DayStanding::Read) {
                EXPECT_EQ(s, DayStanding::Ahead) << i;
            }
            if (s == DayStanding::Missed) {
                EXPECT_TRUE(d < today && d >= y.standing.countFrom) << i;
            }
            EXPECT_EQ(s, StandingOfDay(gReader.progress, d, today)) << i;
        }
        const std::vector<std::u16string> lines = YearFigureLines(y);
        ASSERT_EQ(lines.size(), 3u + 14u);
        EXPECT_EQ(lines[2],
                  u"Current streak " + U16(c.current) + u", longest streak " + U16(c.longest));
    }
    EXPECT_EQ(YearDayName(today, DayStanding::Missed), u"10 Shevat, 5787, 2027-01-18: missed");
}

// The states keep apart from each other and from the cells' paper in every theme.
TEST_F(CatchUpTest, YearColoursInEveryTheme) {
    const DayStanding shown[] = {DayStanding::Read, DayStanding::Skipped, DayStanding::Missed,
                                 DayStanding::Today};
    for (int t = 0; t < kThemeCount; ++t) {
        for (const bool desktopDark : {false, true}) {
            const Palette& p = PaletteOf(static_cast<Theme>(t), desktopDark);
            for (const DayStanding a : shown) {
                EXPECT_GE(ContrastRatio(YearDayColour(p, a), p.paper), 1.4)
                    << "theme " << t << ", standing " << static_cast<int>(a);
                for (const DayStanding b : shown) {
                    if (a != b) {
                        EXPECT_NE(YearDayColour(p, a), YearDayColour(p, b));
                    }
                }
            }
        }
    }
}
