// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The days read: marks keyed by the study day across a cycle's boundary and in a leap cycle, the
// stored bytes, the window of kept cycles, damaged values left alone, the standing of a cycle,
// "Next Unread", the read rule and the date bar's text.
#include "calendar/study_progress.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "calendar/hebrew_calendar.h"
#include "platform/clock.h"
#include "platform/headless/memory_registry.h"
#include "platform/headless/message_box.h"
#include "platform/hive_file.h"
#include "shell/reading_progress.h"
#include "shell/settings.h"
#include "state/reader_state.h"

namespace fs = std::filesystem;

namespace {

FixedDay Civil(int year, int month, int day) { return GregorianToFixed(month, day, year); }

// Known dates (checked against hebcal): the cycle of 5787 is a leap cycle of 385 days, that of
// 5788 a common one of 354.
const FixedDay k19Kislev5787 = Civil(2026, 11, 29);
const FixedDay k18Kislev5788 = Civil(2027, 12, 18);
const FixedDay k19Kislev5788 = Civil(2027, 12, 19);
const FixedDay k18Kislev5789 = Civil(2028, 12, 6);

class StudyProgressTest : public ::testing::Test {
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
    void Mark(std::initializer_list<FixedDay> days) {
        for (FixedDay d : days) ASSERT_TRUE(SetDayRead(&gReader.progress, d, true)) << d;
    }
    ScopedService<MemoryRegistry> registry_;
    ScopedService<RecordingMessageBoxes> boxes_;
};

}  // namespace

// Each day lands in the value of the cycle it belongs to, at its own bit, whatever the day on
// which it was read: the cycle's first and last day, across the boundary, in a leap cycle.
TEST_F(StudyProgressTest, MarksAreKeyedByTheStudyDayOfTheirCycle) {
    struct Case {
        const char* name;
        FixedDay day;
        const char* value;
        size_t size;  // bytes of the cycle's value
        size_t byte;  // where the day's bit is
        uint8_t bit;
    } cases[] = {
        {"first day of a leap cycle", k19Kislev5787, "Read 5787", 49, 0, 0x01},
        {"3 Tevet, the 15th day (30 days of Kislev)", Civil(2026, 12, 13), "Read 5787", 49, 1,
         0x40},
        {"18 Kislev, the leap cycle's 385th day", k18Kislev5788, "Read 5787", 49, 48, 0x01},
        {"19 Kislev begins the next cycle", k19Kislev5788, "Read 5788", 45, 0, 0x01},
        {"last day of a common cycle", k18Kislev5789, "Read 5788", 45, 44, 0x02},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetReaderState();
        Reg().keys.clear();
        Mark({c.day});
        // Read on another day: the mark stays with the lesson's own day.
        SetFixedLocalDate(FixedToGregorian(c.day + 2));
        ASSERT_TRUE(SaveStudyProgress(&gReader.progress, c.day + 2));
        const MemoryRegistryValue* v = Stored(c.value);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->type, kRegBinary);
        ASSERT_EQ(v->data.size(), c.size);
        for (size_t i = 0; i < v->data.size(); ++i) {
            EXPECT_EQ(v->data[i], i == c.byte ? c.bit : 0) << "byte " << i;
        }
        ASSERT_EQ(Reg().FindKey(SettingsKey)->values.size(), 1u);
        gReader.progress = StudyProgress{};
        LoadStudyProgress(&gReader.progress);
        EXPECT_TRUE(IsDayRead(gReader.progress, c.day));
        EXPECT_FALSE(IsDayRead(gReader.progress, c.day - 1));
        EXPECT_FALSE(IsDayRead(gReader.progress, c.day + 1));
    }
}

TEST_F(StudyProgressTest, CyclesHaveTheirCalendarLength) {
    EXPECT_EQ(CycleOfDay(Civil(2027, 4, 1)).first, k19Kislev5787);
    EXPECT_EQ(CycleOfDay(k18Kislev5788).year, 5787);
    EXPECT_EQ(CycleOfYear(5787).length, 385);
    EXPECT_EQ(CycleOfYear(5788).length, 354);
    EXPECT_EQ(CycleOfDay(k19Kislev5788).year, 5788);
    EXPECT_EQ(CycleYearOfName("Read 5787"), 5787);
    EXPECT_EQ(CycleYearOfName("read 5787"), 5787);  // the registry's names ignore case
    for (const char* other :
         {"Read", "Read ", "Read 05787", "Read 5787x", "Read 57870", "Ready 1", "Read -5"}) {
        EXPECT_EQ(CycleYearOfName(other), 0) << other;
    }
}

// The save keeps today's cycle and the 29 before it (and any later one); it removes older
// whole cycles, and never a damaged value.
TEST_F(StudyProgressTest, TheSaveKeepsTheLastThirtyCycles) {
    for (int year = 5750; year <= 5788; ++year) {
        Reg().Set(SettingsKey, CycleValueName(year), kRegBinary,
                  std::vector<uint8_t>(CycleBytes(CycleOfYear(year)), 0x01));
    }
    Reg().Set(SettingsKey, "Read 5740", kRegBinary, {1, 2, 3});  // not a whole cycle
    LoadStudyProgress(&gReader.progress);
    ASSERT_TRUE(SaveStudyProgress(&gReader.progress, Civil(2026, 12, 27)));
    for (int year = 5750; year <= 5788; ++year) {
        EXPECT_EQ(Stored(CycleValueName(year)) != nullptr, year >= 5758) << year;
    }
    EXPECT_NE(Stored("Read 5740"), nullptr);
    EXPECT_TRUE(IsDayRead(gReader.progress, CycleOfYear(5758).first));
    EXPECT_FALSE(IsDayRead(gReader.progress, CycleOfYear(5757).first));
}

// A value named as a cycle's that does not hold exactly that cycle's days is left as it
// stands through the reader's save, even when other days are marked; it is reported as not
// taken, and its days can be neither shown nor marked.
TEST_F(StudyProgressTest, ADamagedValueIsLeftAsItStands) {
    std::vector<uint8_t> padded(49, 0);
    padded[48] = 0x02;  // a 386th day
    struct Case {
        const char* name;
        const char* value;
        uint32_t type;
        std::vector<uint8_t> data;
        FixedDay inCycle;
    } cases[] = {
        {"one byte short", "Read 5787", kRegBinary, std::vector<uint8_t>(48, 0xFF), k19Kislev5787},
        {"one byte long", "Read 5788", kRegBinary, std::vector<uint8_t>(46, 0), k19Kislev5788},
        {"a bit past the last day", "Read 5787", kRegBinary, padded, k19Kislev5787},
        {"empty", "Read 5787", kRegBinary, {}, k19Kislev5787},
        {"a number", "Read 5787", kRegDword, {1, 0, 0, 0}, k19Kislev5787},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetReaderState();
        Reg().keys.clear();
        Reg().Set(SettingsKey, c.value, c.type, c.data);
        LoadSettings();
        EXPECT_TRUE(WasNotTaken(c.value));
        EXPECT_TRUE(IsCycleDamaged(gReader.progress, c.inCycle));
        EXPECT_FALSE(IsDayRead(gReader.progress, c.inCycle));
        EXPECT_FALSE(SetDayRead(&gReader.progress, c.inCycle + 3, true));
        EXPECT_FALSE(MarkLessonRead(gReader, c.inCycle + 3));
        // Another cycle is marked as usual.
        EXPECT_TRUE(MarkLessonRead(gReader, CycleOfYear(5786).first));
        SaveSettings();
        const MemoryRegistryValue* v = Stored(c.value);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->type, c.type);
        EXPECT_EQ(v->data, c.data);
        EXPECT_NE(Stored("Read 5786"), nullptr);
    }
}

// How a cycle stands: days counted from the first day ever marked (or the cycle's first day
// when marks began earlier), read, missed before today, the streak across a cycle's boundary.
TEST_F(StudyProgressTest, StandingOfACycle) {
    const FixedDay today = Civil(2026, 12, 27);  // 17 Tevet 5787, day 29 of its cycle
    struct Case {
        const char* name;
        std::vector<FixedDay> read;
        int counted, readCount, missed, streak, behind;
        FixedDay firstUnread;
    } cases[] = {
        {"nothing marked yet: nothing is behind", {}, 1, 0, 0, 0, 0, today},
        {"marks began two days ago, today unread", {today - 2, today - 1}, 3, 2, 0, 2, 0, today},
        {"a gap after the first mark",
         {today - 5, today - 3, today - 1, today},
         6,
         4,
         2,
         2,
         2,
         today - 4},
        {"marks from the last cycle count the whole of this one",
         {k19Kislev5787 - 1, today},
         29,
         1,
         28,
         1,
         28,
         k19Kislev5787},
        {"a streak across the cycle's boundary",
         [] {
             std::vector<FixedDay> days;
             for (FixedDay d = k19Kislev5787 - 3; d <= Civil(2026, 12, 27); ++d) days.push_back(d);
             return days;
         }(),
         29, 29, 0, 32, 0, 0},
        {"only a later day marked: counting begins today", {today + 4}, 1, 0, 0, 0, 0, today},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gReader.progress = StudyProgress{};
        for (FixedDay d : c.read) ASSERT_TRUE(SetDayRead(&gReader.progress, d, true));
        const CycleStanding s = StandingOf(gReader.progress, today, today);
        EXPECT_EQ(s.cycle.year, 5787);
        EXPECT_EQ(s.counted, c.counted);
        EXPECT_EQ(s.read, c.readCount);
        EXPECT_EQ(s.missed, c.missed);
        EXPECT_EQ(static_cast<int>(s.missedDays.size()), c.missed);
        EXPECT_EQ(s.streak, c.streak);
        EXPECT_EQ(DaysBehind(gReader.progress, today), c.behind);
        EXPECT_EQ(NextUnreadTarget(gReader, today), c.firstUnread);
    }
    // A cycle that is over counts to its last day.
    gReader.progress = StudyProgress{};
    ASSERT_TRUE(SetDayRead(&gReader.progress, CycleOfYear(5786).first, true));
    const CycleStanding past = StandingOf(gReader.progress, k19Kislev5787 - 1, today);
    EXPECT_EQ(past.counted, CycleOfYear(5786).length);
    EXPECT_EQ(past.missed, CycleOfYear(5786).length - 1);
}

// The read rule: the end of the lesson on screen for the dwell marks the shown lesson's study
// day once; a glance that leaves before, a lesson whose end is never shown, a change of lesson
// in between and the rule turned off do not.
TEST_F(StudyProgressTest, TheReadRule) {
    const FixedDay day = Civil(2026, 12, 13);
    struct Step {
        int64_t atMs;
        FixedDay day;
        LessonId lesson;
        bool endShown;
    };
    struct Case {
        const char* name;
        bool automatic;
        std::vector<Step> steps;
        bool read;
    } cases[] = {
        {"End held for the dwell", true, {{0, day, 1, true}, {kReadDwellMs, day, 1, true}}, true},
        {"a glance at the end",
         true,
         {{0, day, 1, true}, {kReadDwellMs - 1, day, 1, false}, {kReadDwellMs + 5, day, 1, false}},
         false},
        {"the end shown twice, neither long enough",
         true,
         {{0, day, 1, true},
          {2000, day, 1, false},
          {2500, day, 1, true},
          {kReadDwellMs + 100, day, 1, true}},
         false},
        {"never at the end", true, {{0, day, 1, false}, {60000, day, 1, false}}, false},
        {"another lesson in between",
         true,
         {{0, day, 1, true}, {2000, day + 1, 2, true}, {kReadDwellMs + 1, day, 1, true}},
         false},
        {"the rule turned off", false, {{0, day, 1, true}, {60000, day, 1, true}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gReader.progress = StudyProgress{};
        gReader.progress.automatic = c.automatic;
        for (const Step& s : c.steps) {
            ObserveReading(&gReader.progress, s.day, s.lesson, s.endShown, s.atMs);
        }
        EXPECT_EQ(IsDayRead(gReader.progress, day), c.read);
        EXPECT_FALSE(IsDayRead(gReader.progress, day + 1));
    }
    // While the end is on screen the rule asks to look again when the dwell is over.
    gReader.progress = StudyProgress{};
    EXPECT_EQ(ObserveReading(&gReader.progress, day, 1, true, 100).checkInMs, kReadDwellMs);
    EXPECT_EQ(ObserveReading(&gReader.progress, day, 1, true, 1100).checkInMs, kReadDwellMs - 1000);
    EXPECT_TRUE(ObserveReading(&gReader.progress, day, 1, true, 100 + kReadDwellMs).marked);
}

// "&Mark as Read" marks the current day's lesson and clears it again; cleared by hand, it is
// not marked again by the rule while it stays on screen.
TEST_F(StudyProgressTest, MarkAsReadToggles) {
    SetCurrentDay(Civil(2026, 12, 13), 1);
    ToggleLessonRead(gReader);
    EXPECT_TRUE(IsDayRead(gReader.progress, gReader.day.fixedDay));
    ObserveReading(&gReader.progress, gReader.day.fixedDay, gReader.day.lessonId, true, 0);
    ToggleLessonRead(gReader);
    EXPECT_FALSE(IsDayRead(gReader.progress, gReader.day.fixedDay));
    ObserveReading(&gReader.progress, gReader.day.fixedDay, gReader.day.lessonId, true,
                   10 * kReadDwellMs);
    EXPECT_FALSE(IsDayRead(gReader.progress, gReader.day.fixedDay));
    EXPECT_TRUE(boxes_.service.shown.empty());
    // In a cycle that cannot be read the command says so and changes nothing.
    gReader.progress.damaged.push_back("Read 5787");
    ToggleLessonRead(gReader);
    ASSERT_EQ(boxes_.service.shown.size(), 1u);
    EXPECT_EQ(boxes_.service.shown[0].text, kMarksDamagedText);
    EXPECT_FALSE(IsDayRead(gReader.progress, gReader.day.fixedDay));
}

TEST_F(StudyProgressTest, TheDateBarSaysHowFarBehind) {
    const uint8_t title[] = "8 Tevet, 5787";
    const int32_t length = sizeof title - 1;
    struct Case {
        int32_t behind;
        int32_t capacity;
        const char* text;
    } cases[] = {
        {0, 52, "8 Tevet, 5787"},
        {3, 52, "8 Tevet, 5787 \xB7 3 behind"},
        {385, 52, "8 Tevet, 5787 \xB7 385 behind"},
        {3, 20, "8 Tevet, 5787"},  // no room: the date alone
    };
    for (const Case& c : cases) {
        uint8_t out[64];
        const int32_t n = FormatStandingTitle(title, length, c.behind, out, c.capacity);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(out), static_cast<size_t>(n)), c.text);
        EXPECT_EQ(out[n], 0);
    }
    uint8_t out[8];
    EXPECT_EQ(FormatStandingTitle(title, 0, 3, out, sizeof out), 0);
}

// On a hive file: a cycle the window drops is gone from the file after the save, and a value
// another program wrote meanwhile stays.
TEST_F(StudyProgressTest, RemovalsReachTheHiveFile) {
    const fs::path dir =
        fs::temp_directory_path() / ("dayleaf-progress-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string path = (dir / "registry.reg").string();
    {
        std::ofstream out(path);
        out << "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Quillmark\\Dayleaf-"
               "English]\n\"Read 5700\"=hex:"
            << "01";
        for (uint32_t i = 1; i < CycleBytes(CycleOfYear(5700)); ++i) out << ",00";
        out << "\n\"Read 5787\"=hex:02";
        for (uint32_t i = 1; i < 49; ++i) out << ",00";
        out << "\n";
    }
    {
        HiveFileRegistry file(path, HiveFileMode::ReadWrite, nullptr);
        InstallRegistry(&file);
        LoadStudyProgress(&gReader.progress);
        EXPECT_TRUE(IsDayRead(gReader.progress, k19Kislev5787 + 1));
        ASSERT_TRUE(SetDayRead(&gReader.progress, k19Kislev5787 + 2, true));
        {
            std::ifstream in(path);
            std::stringstream text;
            text << in.rdbuf();
            std::ofstream out(path);
            out << text.str() << "\"Other\"=dword:00000007\n";
        }
        ASSERT_TRUE(SaveStudyProgress(&gReader.progress, Civil(2026, 12, 27)));
        ASSERT_TRUE(FlushRegistry());
        InstallRegistry(&registry_.service);
    }
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str().find("Read 5700"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("\"Read 5787\"=hex:06,00"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("\"Other\"=dword:00000007"), std::string::npos) << text.str();
    fs::remove_all(dir);
}

// A lesson read in a cycle whose value cannot be read: the rule marks nothing and says so once.
TEST_F(StudyProgressTest, TheRuleTellsOnceWhenItCannotMark) {
    gReader.progress.damaged.push_back("Read 5787");
    const FixedDay day = Civil(2026, 12, 13);
    ReadObservation seen = ObserveReading(&gReader.progress, day, 1, true, 0);
    seen = ObserveReading(&gReader.progress, day, 1, true, kReadDwellMs);
    EXPECT_FALSE(seen.marked);
    EXPECT_TRUE(seen.refused);
    EXPECT_FALSE(IsDayRead(gReader.progress, day));
}
