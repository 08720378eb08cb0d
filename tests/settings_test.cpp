// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The settings: typed reads and their defaults, what the save writes and what it leaves, the
// out-of-memory stop (also while loading), and a hand-written hive file kept through a save.
#include "shell/settings.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "bookmarks/bookmarks.h"
#include "calendar/current_day.h"
#include "calendar/hebrew_calendar.h"
#include "edition_fixture.h"
#include "platform/app_loop.h"
#include "platform/clock.h"
#include "platform/headless/memory_registry.h"
#include "platform/headless/message_box.h"
#include "platform/headless/recording_window_host.h"
#include "platform/hive_file.h"
#include "platform/text_codec.h"
#include "resources/ui_bitmaps.h"
#include "state/reader_state.h"
#include "textview/lesson_view.h"
#include "textview/text_window.h"

namespace fs = std::filesystem;

namespace {

// Checks how settings are loaded, brought into range and saved, and that a save keeps stored
// values the load could not use. A test fills a registry, calls LoadSettings, changes the global
// reader as a run would, calls SaveSettings and compares the stored bytes. Saving also releases
// the view and the bookmarks and asks the program to quit, and it writes values only after a
// completed load. Tests that go through several runs therefore reset these states in between. Most
// use a registry in memory; the last ones also put real hive files on disk, and the message boxes
// are recorded instead of shown.
constexpr std::string_view kUserKey = SettingsKey;

// Takes ints so that characters and hex numbers can stand in one list without casts. Each is cut
// to its low 8 bits.
std::vector<uint8_t> Bytes(std::initializer_list<int> list) {
    std::vector<uint8_t> out;
    for (int b : list) out.push_back(static_cast<uint8_t>(b));
    return out;
}

// Writes each unit low byte first, as the registry stores text: "12" gives 31 00 32 00, followed
// by 00 00 unless `terminated` is false.
std::vector<uint8_t> Utf16(std::u16string_view s, bool terminated = true) {
    std::vector<uint8_t> out;
    for (char16_t u : s) {
        out.push_back(static_cast<uint8_t>(u));
        out.push_back(static_cast<uint8_t>(u >> 8));
    }
    if (terminated) out.insert(out.end(), {0, 0});
    return out;
}

std::vector<LessonId> ListOf(const BookmarkList& list) {
    std::vector<LessonId> ids;
    for (uint16_t i = 0; i < list.count; ++i) ids.push_back(BookmarkAt(list, i));
    return ids;
}

// Reads a dword stored low byte first. A missing value fails the test here, while one of the wrong
// size shows up only through the odd number returned, which the caller's comparison then rejects.
uint32_t NumberOf(const MemoryRegistryValue* v) {
    EXPECT_NE(v, nullptr);
    if (!v || v->data.size() != 4) return 0xDEADBEEF;
    // The top byte is made unsigned before the shift, so that a value of 0x80 or more does not run
    // into an int's sign bit.
    return v->data[0] | v->data[1] << 8 | v->data[2] << 16 |
           static_cast<uint32_t>(v->data[3]) << 24;
}

// Fresh process-wide records, an in-memory registry, recorded boxes, today fixed.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetReaderState();
        ClearResources();
        AddUiResources();
        SetFixedLocalDate(GregorianDate{12, 18, 2026});
    }
    void TearDown() override {
        SetFixedLocalDate(std::nullopt);
        ResetReaderState();
    }
    MemoryRegistry& Reg() { return registry_.service; }
    const MemoryRegistryValue* Stored(std::string_view name) {
        return Reg().FindValue(kUserKey, name);
    }
    // A registry as a previous run left it.
    void StoreAFullRun() {
        Reg().SetString(kUserKey, "FontName", u"Old Face");
        Reg().Set(kUserKey, "SearchString", kRegBinary, Bytes({'l', 'i', 'g', 'h', 't', 0}));
        Reg().SetNumber(kUserKey, "FontSize", 14);
        Reg().SetNumber(kUserKey, "FontAsciiBase", 224);
        Reg().SetNumber(kUserKey, "LastPosition", 12);
        Reg().SetNumber(kUserKey, "Flags", 0xC0 | FlagChosenDay);
        Reg().SetNumber(kUserKey, "Day", 739968);
        Reg().SetNumber(kUserKey, "Lesson", 0x1A08);
        Reg().Set(kUserKey, "Bookmarks", kRegBinary, Bytes({5, 7, 0x0C, 0x0B, 0, 0}));
    }
    ScopedService<MemoryRegistry> registry_;
    ScopedService<RecordingMessageBoxes> boxes_;
};

}  // namespace

TEST_F(SettingsTest, EmptyRegistryGivesTheDefaults) {
    LoadSettings();
    SetCurrentDay(0, 0);
    EXPECT_TRUE(SettingsLoaded());
    EXPECT_NE(gReader.settings.flags & FlagScrollBar, 0u);
    EXPECT_NE(gReader.settings.flags & FlagTapScroll, 0u);
    EXPECT_NE(gReader.settings.flags & FlagTapVertical, 0u);
    EXPECT_EQ(gReader.settings.flags & FlagChosenDay, 0u);
    EXPECT_EQ((gReader.settings.flags & PageStepModeMask) >> PageStepModeShift, 1u);
    EXPECT_EQ((gReader.settings.flags & TapStepModeMask) >> TapStepModeShift, 1u);
    EXPECT_EQ(gReader.settings.flags, kDefaultFlags);
    EXPECT_EQ(gReader.settings.font.fontAsciiBase, 97);
    EXPECT_EQ(gReader.settings.font.fontSize, 0);
    EXPECT_EQ(gReader.settings.font.fontName[0], 0);
    EXPECT_EQ(gReader.settings.searchString[0], 0);
    EXPECT_EQ(gReader.day.fixedDay, GregorianToFixed(12, 18, 2026));
    EXPECT_EQ(gReader.day.startLine, 0);
    EXPECT_EQ(gReader.bookmarks.count, 0);
    EXPECT_TRUE(boxes_.service.shown.empty());
    // The tree marks are loaded, 9 by 9.
    for (uint16_t id : {kBitmapTreeClosed, kBitmapTreeOpen, kBitmapTreeLesson}) {
        const MonoBitmap* mark = TreeMarkBitmap(id);
        ASSERT_NE(mark, nullptr);
        EXPECT_EQ(mark->width, 9);
        EXPECT_EQ(mark->height, 9);
        EXPECT_EQ(mark->stride, 2);
    }
}

// Tests start from this: a run's every record, its load, its quit request and its allocation
// count all go.
TEST_F(SettingsTest, ResetReaderStateStartsFromNothing) {
    StoreAFullRun();
    // From here on the test puts something into each record that the reset has to empty, since a
    // field still at its default would prove nothing.
    LoadSettings();
    SetCurrentDay(0, 0);
    gReader.device.fullScreen = 1;
    gReader.textWindow.barHeight = 9;
    gReader.view = std::make_unique<LessonView>();
    gReader.mainWindow.barHeight = 5;
    SetEditionKind(EditionKind::Leap);
    PostQuitRequest(3);
    // This plans a failure that no allocation has reached yet, so the reset has to drop the plan
    // as well as the count.
    FailCheckedAllocAt(2);
    ASSERT_TRUE(SettingsLoaded());
    // Makes sure there are bookmarks to lose; otherwise the check for an empty list would pass by
    // itself.
    ASSERT_GT(gReader.bookmarks.count, 0);
    // A copy of the whole registry, to compare value by value after a save that must write
    // nothing.
    const MemoryRegistry stored = Reg();

    ResetReaderState();
    EXPECT_FALSE(SettingsLoaded());
    EXPECT_FALSE(QuitRequested());
    EXPECT_EQ(CheckedAllocCalls(), 0);
    EXPECT_EQ(gReader.settings.flags, kDefaultFlags);
    EXPECT_EQ(gReader.settings.font.fontName[0], 0);
    EXPECT_EQ(gReader.settings.searchString[0], 0);
    EXPECT_EQ(gReader.device.fullScreen, 0);
    EXPECT_EQ(gReader.day.fixedDay, 0);
    EXPECT_EQ(gReader.day.lessonId, 0);
    EXPECT_EQ(gReader.bookmarks.count, 0);
    EXPECT_EQ(gReader.bookmarks.entries, nullptr);
    EXPECT_EQ(gReader.textWindow.barHeight, 0);
    EXPECT_EQ(gReader.view, nullptr);
    EXPECT_EQ(gReader.mainWindow.barHeight, 0);
    EXPECT_EQ(CurrentEditionKind(), EditionKind::Regular);
    void* block = CheckedAlloc(1);  // the planned failure went too
    EXPECT_NE(block, nullptr);
    std::free(block);
    // Nothing was loaded, so nothing is written over what is stored.
    SaveSettings();
    ASSERT_EQ(Reg().keys.size(), stored.keys.size());
    for (const MemoryRegistryValue& v : stored.keys[0].values) {
        ASSERT_NE(Stored(v.name), nullptr) << v.name;
        EXPECT_EQ(Stored(v.name)->data, v.data) << v.name;
    }
}

TEST_F(SettingsTest, NumbersInTheirStoredForms) {
    // Only a dword of exactly four bytes is read as a number. Any other type is read as 16-bit
    // units up to the first 0, each worked in as value * 10 + (unit - 48) without a check: "1a"
    // gives 10 + 49 = 59 and "-1" gives -30 + 1 = -29. The -7 is the default passed in and marks a
    // value that could not be read.
    struct Case {
        const char* name;
        uint32_t type;
        std::vector<uint8_t> data;
        int32_t expected;
    } cases[] = {
        {"dword", kRegDword, Bytes({0x40, 0, 0x14, 0xD1}), static_cast<int32_t>(0xD1140040)},
        {"digits as text", kRegSz, Utf16(u"192"), 192},
        {"digits without a terminator", kRegSz, Utf16(u"12", false), 12},
        {"digits up to the first 0 unit", kRegSz, Bytes({'7', 0, 0, 0, '9', 0}), 7},
        {"an odd last byte is not a unit", kRegSz, Bytes({'4', 0, '2'}), 4},
        {"empty text", kRegSz, Utf16(u""), 0},
        {"letters accumulate unchecked", kRegSz, Utf16(u"1a"), 1 * 10 + ('a' - 48)},
        {"a sign is just another unit", kRegSz, Utf16(u"-1"), ('-' - 48) * 10 + 1},
        {"bytes are read as digits too", kRegBinary, Utf16(u"740336"), 740336},
        {"so are hex(0) and unknown types", 11, Utf16(u"42"), 42},
        {"four bytes of binary are no dword", kRegBinary, Bytes({1, 0, 0, 0}), 1 - 48},
        {"a short dword cannot be read", kRegDword, Bytes({1, 0}), -7},
        {"nor a long one", kRegDword, Bytes({1, 0, 0, 0, 0, 0, 0, 0}), -7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reg().Set(kUserKey, "N", c.type, c.data);
        // The value was stored as "N" and is asked for as "n", so each case also checks that names
        // are compared without regard to case.
        EXPECT_EQ(ReadSettingNumber("n", -7), c.expected);
    }
    Reg().Set(kUserKey, "N", kRegNone, {});
    // An empty value is still a value: it gives 0, while a missing one gives the default.
    EXPECT_EQ(ReadSettingNumber("n", -7), 0);  // there, and holding no digit
    EXPECT_EQ(ReadSettingNumber("Missing", 33), 33);
    EXPECT_EQ(ReadDeviceOption("N", 5), 5);  // another key
}

// Text and bytes are the value's bytes whatever type it was stored with.
TEST_F(SettingsTest, TheStoredTypeIsNotExamined) {
    struct Case {
        const char* name;
        uint32_t type;
        std::vector<uint8_t> data;
        // The bytes read includes a string's terminator, while the text read ends before it.
        std::vector<uint8_t> bytes;  // what a bytes read gives
        std::u16string text;         // what a text read gives
    } cases[] = {
        {"a dword", kRegDword, Bytes({0x41, 0, 0x42, 0}), Bytes({0x41, 0, 0x42, 0}), u"AB"},
        {"a string", kRegSz, Utf16(u"ab"), Bytes({'a', 0, 'b', 0, 0, 0}), u"ab"},
        {"hex(0)", kRegNone, Bytes({0x13, 0x09, 0x0A, 0x0A}), Bytes({0x13, 0x09, 0x0A, 0x0A}),
         u"\u0913\u0A0A"},
        {"an unknown type", 0x2A, Bytes({'x', 0}), Bytes({'x', 0}), u"x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reg().Set(kUserKey, "V", c.type, c.data);
        const SettingBytes bytes = ReadSettingBytes("V");
        ASSERT_TRUE(bytes);
        EXPECT_EQ(std::vector<uint8_t>(bytes.bytes.get(), bytes.bytes.get() + bytes.size), c.bytes);
        // Starts at a length no case has, so a read that forgets to set it is noticed.
        uint32_t length = 99;
        const CheckedPtr<uint8_t> blob = ReadSettingBlob("V", nullptr, &length);
        ASSERT_NE(blob, nullptr);
        EXPECT_EQ(std::vector<uint8_t>(blob.get(), blob.get() + length), c.bytes);
        const CheckedPtr<char16_t> text = ReadSettingText("V");
        ASSERT_NE(text, nullptr);
        // The string is built up to a terminator. The dword case holds only the units for "AB", so
        // the read has to supply the terminator itself.
        EXPECT_EQ(std::u16string(text.get()), c.text);
    }
}

// The stored lists and texts come back whatever their type, and a name whose 31st unit starts a
// surrogate pair is cut before the pair.
TEST_F(SettingsTest, LoadTakesValuesOfAnyType) {
    Reg().Set(kUserKey, "Bookmarks", kRegNone, Bytes({0x13, 0x09, 0x0A, 0x0A, 0, 0}));
    Reg().Set(kUserKey, "Day", kRegBinary, Utf16(u"740336"));
    // The search text is read as single bytes, and the second byte of a UTF-16 "t" is 0, so the
    // text ends after one letter.
    Reg().SetString(kUserKey, "SearchString", u"text");  // UTF-16: 't', then a 0 byte
    // 30 letters and a pair make 32 units. The field keeps 31, which would cut the pair in half,
    // so the name ends at 30.
    std::u16string name(30, u'a');
    name += u"\U0001F600";
    Reg().SetString(kUserKey, "FontName", name);
    // The digits are decimal: 2323 = 9 * 256 + 19, which is 0x0913.
    Reg().Set(kUserKey, "Lesson", kRegBinary, Utf16(u"2323"));  // 0x0913
    LoadSettings();
    EXPECT_EQ(ListOf(gReader.bookmarks), (std::vector<LessonId>{0x0913, 0x0A0A}));
    EXPECT_EQ(gReader.day.fixedDay, 740336);
    EXPECT_EQ(gReader.day.lessonId, 0x0913);
    EXPECT_STREQ(reinterpret_cast<const char*>(gReader.settings.searchString), "t");
    EXPECT_EQ(std::u16string(gReader.settings.font.fontName), std::u16string(30, u'a'));
}

TEST_F(SettingsTest, LoadCutsAndMasksAsStored) {
    Reg().SetNumber(kUserKey, "Flags", 0);
    // Storing under the same name replaces both the type and the data, so the number 0 above must
    // not show through.
    Reg().SetString(kUserKey, "Flags", u"192");
    // Only the low 16 bits are kept, here and for the lesson: 0x12345 becomes 0x2345 and 0x10705
    // becomes 0x0705.
    Reg().SetNumber(kUserKey, "LastPosition", 0x12345);
    Reg().SetNumber(kUserKey, "Lesson", 0x10705);
    Reg().SetNumber(kUserKey, "Day", 739968);
    Reg().SetString(kUserKey, "FontName", u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghij");  // 36
    std::vector<uint8_t> search(40, 'x');
    Reg().Set(kUserKey, "SearchString", kRegBinary, search);  // no terminator, 40 bytes
    LoadSettings();
    EXPECT_EQ(gReader.settings.flags, 192u);
    EXPECT_EQ(gReader.day.startLine, 0x2345);
    EXPECT_EQ(gReader.day.lessonId, 0x0705);
    // The name had 36 letters and 31 are kept: the 26 capitals and five more, with the last unit
    // left for the terminator.
    EXPECT_EQ(std::u16string(gReader.settings.font.fontName), u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcde");
    // The 40 stored bytes have no terminator. The load keeps 33 and has to end them itself, or
    // this string would run on past the field.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(gReader.settings.searchString)),
              std::string(33, 'x'));
    // The stored day comes back with its Hebrew date and title.
    EXPECT_EQ(gReader.day.fixedDay, 739968);
    EXPECT_EQ(gReader.day.hebrew, FixedToHebrew(739968));
    EXPECT_STREQ(reinterpret_cast<const char*>(gReader.day.dateTitle), "8 Tevet, 5787");
    EXPECT_EQ(gReader.day.dateTitleLength, 13);
}

TEST_F(SettingsTest, SaveWritesWhatTheRunHolds) {
    LoadSettings();
    SetCurrentDay(0, 0);
    std::u16string face = u"Serif";
    std::copy(face.begin(), face.end(), gReader.settings.font.fontName);
    gReader.settings.font.fontSize = 16;
    std::memcpy(gReader.settings.searchString, "light", 6);
    gReader.view = std::make_unique<LessonView>();
    gReader.view->topRow = 7;
    AddBookmark(0x0705);
    AddBookmark(0x0B0C);
    Reg().writes = 0;
    const int flushesBefore = Reg().flushes;
    SaveSettings();
    EXPECT_EQ(Stored("FontName")->data, Utf16(u"Serif"));  // (5 + 1) x 2 bytes
    EXPECT_EQ(Stored("FontName")->type, kRegSz);
    EXPECT_EQ(Stored("SearchString")->data, Bytes({'l', 'i', 'g', 'h', 't', 0}));
    EXPECT_EQ(Stored("SearchString")->type, kRegBinary);
    EXPECT_EQ(NumberOf(Stored("FontSize")), 16u);
    EXPECT_EQ(NumberOf(Stored("LastPosition")), 7u);
    // What the run left as the load gave it is not written at all.
    EXPECT_EQ(Reg().FindValue(SettingsKey, "FontAsciiBase"), nullptr);
    EXPECT_EQ(Reg().FindValue(SettingsKey, "Flags"), nullptr);
    EXPECT_EQ(NumberOf(Stored("Day")), static_cast<uint32_t>(GregorianToFixed(12, 18, 2026)));
    EXPECT_EQ(NumberOf(Stored("Lesson")), gReader.day.lessonId);
    EXPECT_EQ(Stored("Bookmarks")->data, Bytes({5, 7, 0x0C, 0x0B, 0, 0}));
    EXPECT_GT(Reg().flushes, flushesBefore);
    // Released and ended.
    EXPECT_EQ(gReader.view, nullptr);
    EXPECT_EQ(TreeMarkBitmap(kBitmapTreeClosed), nullptr);
    EXPECT_EQ(gReader.bookmarks.entries, nullptr);
    EXPECT_TRUE(QuitRequested());
    EXPECT_EQ(QuitExitCode(), 0);
    // The device options are only ever read.
    EXPECT_EQ(Reg().FindKey(DeviceKey), nullptr);
}

TEST_F(SettingsTest, EmptyOrZeroFieldsLeaveTheStoredValues) {
    StoreAFullRun();
    LoadSettings();
    // Makes sure the stored values arrived, so that the clearing below really changes something.
    ASSERT_EQ(gReader.settings.font.fontSize, 14);
    // The run clears the search, the font and the size, and goes to today (no view built).
    gReader.settings.searchString[0] = 0;
    gReader.settings.font.fontName[0] = 0;
    gReader.settings.font.fontSize = 0;
    gReader.settings.font.fontAsciiBase = 0;
    gReader.day.fixedDay = 0;
    gReader.day.lessonId = 0;
    SaveSettings();
    // An empty or zero field counts as nothing to save and the old value stays. The day is the
    // exception, since 0 there has a meaning of its own: no day is kept.
    EXPECT_EQ(Stored("SearchString")->data, Bytes({'l', 'i', 'g', 'h', 't', 0}));
    EXPECT_EQ(Stored("FontName")->data, Utf16(u"Old Face"));
    EXPECT_EQ(NumberOf(Stored("FontSize")), 14u);
    EXPECT_EQ(NumberOf(Stored("FontAsciiBase")), 224u);
    EXPECT_EQ(NumberOf(Stored("LastPosition")), 12u);  // no view: the position stays
    EXPECT_EQ(NumberOf(Stored("Lesson")), 0x1A08u);    // 0 is not written
    EXPECT_EQ(NumberOf(Stored("Day")), 0u);            // written even when 0

    // Loaded again, the old values come back.
    gReader.settings = Settings{};
    ResetQuitRequest();
    LoadSettings();
    EXPECT_EQ(gReader.settings.font.fontSize, 14);
    EXPECT_EQ(std::u16string(gReader.settings.font.fontName), u"Old Face");
    EXPECT_STREQ(reinterpret_cast<const char*>(gReader.settings.searchString), "light");
}

TEST_F(SettingsTest, ProgramPathIsWrittenAtLoad) {
    LoadSettings();
    char self[4096];
    // readlink adds no terminator, so the text is taken with the length it returns.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self);
    ASSERT_GT(n, 0);
    std::u16string expected;
    ASSERT_TRUE(Utf8ToUtf16(std::string_view(self, static_cast<size_t>(n)), &expected));
    EXPECT_EQ(Stored("Program Path")->data, Utf16(expected));
    EXPECT_EQ(Stored("Program Path")->type, kRegSz);
    EXPECT_EQ(Reg().flushes, 1);  // reaches the store at start-up
}

TEST_F(SettingsTest, DeviceOptionsInTheirOrderWithDefaults) {
    const std::string_view device = DeviceKey;
    Reg().SetNumber(device, "FullScreen", 1);
    // A device option may be stored as digits in text as well, through the same reading of
    // numbers.
    Reg().SetString(device, "SurroundingGutter", u"4");
    // The default of this option is 1, so storing 0 shows that a stored value is used. The last
    // check covers the default itself.
    Reg().SetNumber(device, "AllowSipInHebrewSearch", 0);
    LoadDeviceOptions();
    EXPECT_EQ(gReader.device.ignoreActivate, 0);
    EXPECT_EQ(gReader.device.fullScreen, 1);
    EXPECT_EQ(gReader.device.allowSipInHebrewSearch, 0);
    EXPECT_EQ(gReader.device.menuBarOnBottom, 0);
    EXPECT_EQ(gReader.device.surroundingGutter, 4);
    // The record still holds the stored values and the registry their source. Both are emptied, or
    // the default would not be seen.
    gReader.device = DeviceOptions{};
    Reg().keys.clear();
    LoadDeviceOptions();
    EXPECT_EQ(gReader.device.allowSipInHebrewSearch, 1);
}

TEST_F(SettingsTest, CheckedAllocStopsWithTheMessageAndTheSave) {
    StoreAFullRun();
    LoadSettings();
    gReader.settings.font.fontSize = 20;
    FailCheckedAllocAt(2);
    void* first = CheckedAlloc(16);
    ASSERT_NE(first, nullptr);
    std::free(first);
    EXPECT_FALSE(QuitRequested());
    EXPECT_EQ(CheckedAlloc(16), nullptr);
    ASSERT_EQ(boxes_.service.shown.size(), 1u);
    const RecordedMessageBox& box = boxes_.service.shown[0];
    EXPECT_EQ(box.text, u"There is not enough memory, aborting");
    EXPECT_EQ(box.caption, u"Error");
    EXPECT_EQ(box.icon, MbIcon::Stop);
    EXPECT_EQ(box.buttons, MbButtons::Ok);
    EXPECT_EQ(box.owner, MbOwner::None);
    EXPECT_TRUE(QuitRequested());
    EXPECT_EQ(NumberOf(Stored("FontSize")), 20u);  // the save ran
    // The window's destruction saves a second time: nothing is lost, the bookmarks above all.
    SaveSettings();
    EXPECT_EQ(Stored("Bookmarks")->data, Bytes({5, 7, 0x0C, 0x0B, 0, 0}));
    EXPECT_EQ(NumberOf(Stored("FontSize")), 20u);
}

// Memory running out at any allocation of the load must not write defaults over what is stored.
TEST_F(SettingsTest, StopWhileLoadingKeepsTheStoredValues) {
    StoreAFullRun();
    const int before = CheckedAllocCalls();
    LoadSettings();
    const int calls = CheckedAllocCalls() - before;
    ASSERT_GE(calls, 4);
    const MemoryRegistry stored = Reg();  // with "Program Path" as the load writes it
    for (int n = 1; n <= calls; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n));
        gReader.settings = Settings{};
        gReader.day = CurrentDay{};
        gReader.bookmarks = BookmarkList{};
        ResetSettingsState();
        ResetQuitRequest();
        boxes_.service.shown.clear();
        Reg() = stored;
        FailCheckedAllocAt(n);
        LoadSettings();
        EXPECT_EQ(boxes_.service.shown.size(), 1u);
        EXPECT_TRUE(QuitRequested());
        EXPECT_FALSE(SettingsLoaded());
        SaveSettings();  // the window goes too
        ASSERT_EQ(Reg().keys.size(), stored.keys.size());
        for (const MemoryRegistryValue& v : stored.keys[0].values) {
            const MemoryRegistryValue* now = Stored(v.name);
            ASSERT_NE(now, nullptr) << v.name;
            EXPECT_EQ(now->data, v.data) << v.name;
        }
        EXPECT_EQ(Reg().keys[0].values.size(), stored.keys[0].values.size());
    }
}

TEST_F(SettingsTest, SaveWithoutALoadWritesNothing) {
    StoreAFullRun();
    Reg().writes = 0;
    SaveSettings();
    EXPECT_EQ(Reg().writes, 0);
    // Ending the program does not depend on the load: the save skips the writing but still asks
    // for the quit.
    EXPECT_TRUE(QuitRequested());
}

// A store that cannot read one value, as a store may fail to hand over one it holds.
class UnreadableValue final : public Registry {
public:
    // Keeps a reference, so the wrapped registry has to outlive this one.
    UnreadableValue(Registry& inner, std::string name) : inner_(inner), name_(std::move(name)) {}
    std::unique_ptr<RegistryKey> OpenKey(std::string_view path) override {
        std::unique_ptr<RegistryKey> key = inner_.OpenKey(path);
        // Only opened keys are wrapped. Created keys are handed out as they are, so writing and
        // deleting behave as usual.
        return key ? std::make_unique<Key>(std::move(key), name_) : nullptr;
    }
    std::unique_ptr<RegistryKey> CreateKey(std::string_view path) override {
        return inner_.CreateKey(path);
    }
    bool Flush() override { return inner_.Flush(); }

private:
    class Key final : public RegistryKey {
    public:
        Key(std::unique_ptr<RegistryKey> inner, std::string name)
            : inner_(std::move(inner)), name_(std::move(name)) {}
        bool QueryValue(std::string_view name, uint32_t* type, uint32_t* size) const override {
            return inner_->QueryValue(name, type, size);
        }
        bool ReadValue(std::string_view name, std::span<uint8_t> buffer,
                       uint32_t* size) const override {
            // The query still reports the value with its type and size, and only the read fails.
            // That is what makes it a value that is there but cannot be read, and not a missing
            // one.
            return !RegistryNamesEqual(name, name_) && inner_->ReadValue(name, buffer, size);
        }
        bool SetValue(std::string_view name, uint32_t type,
                      std::span<const uint8_t> data) override {
            return inner_->SetValue(name, type, data);
        }
        std::vector<std::string> ValueNames() const override { return inner_->ValueNames(); }
        bool DeleteValue(std::string_view name) override { return inner_->DeleteValue(name); }

    private:
        std::unique_ptr<RegistryKey> inner_;
        std::string name_;
    };
    Registry& inner_;
    std::string name_;
};

// A value the load found but could not take as stored stays as it stands through the save,
// unless the run chose a value of its own for it.
TEST_F(SettingsTest, SaveLeavesWhatTheLoadCouldNotTake) {
    // Eight bytes under a dword's type: the load cannot take them and falls back to the default
    // flags, while the save has to leave all eight in place.
    const std::vector<uint8_t> longFlags = Bytes({0x40, 0, 0x14, 0xD1, 0, 0, 0, 0});
    const std::vector<uint8_t> hugeHeight = Bytes({0xFF, 0xFF, 0xFF, 0x7F});
    const std::vector<uint8_t> noDay = Bytes({0xFF, 0xFF, 0xFF, 0xFF});
    struct Case {
        const char* name;
        const char* value;
        uint32_t type;
        std::vector<uint8_t> data;
        // A plain function pointer is enough because the lambdas capture nothing and change the
        // global reader.
        void (*choose)();              // the run's own choice; null: none
        std::vector<uint8_t> written;  // what the choice stores
    } cases[] = {
        {"a dword of two bytes", "FontAsciiBase", kRegDword, Bytes({0xE0, 0}), nullptr, {}},
        {"a dword of eight bytes", "Flags", kRegDword, longFlags, nullptr, {}},
        {"options changed in the run", "Flags", kRegDword, longFlags,
         [] { gReader.settings.flags |= FlagMatchCase; }, Bytes({0x60, 0, 0x14, 0xD1})},
        {"a position of three bytes", "LastPosition", kRegDword, Bytes({5, 0, 0}), nullptr, {}},
        {"scrolled in the run", "LastPosition", kRegDword, Bytes({5, 0, 0}),
         [] { gReader.view->topRow = 9; }, Bytes({9, 0, 0, 0})},
        {"a font height out of range", "FontSize", kRegDword, hugeHeight, nullptr, {}},
        {"a height chosen in the run", "FontSize", kRegDword, hugeHeight,
         [] { gReader.settings.font.fontSize = 18; }, Bytes({18, 0, 0, 0})},
        {"a day beyond the calendar", "Day", kRegDword, noDay, nullptr, {}},
        {"a day of two bytes", "Day", kRegDword, Bytes({0xEE, 0x4B}), nullptr, {}},
        {"a day chosen in the run", "Day", kRegDword, noDay, [] { SetCurrentDay(739968, 1); },
         Bytes({0x80, 0x4A, 0x0B, 0})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gReader.settings = Settings{};
        gReader.day = CurrentDay{};
        gReader.bookmarks = BookmarkList{};
        ResetSettingsState();
        ResetQuitRequest();
        Reg().keys.clear();
        // A complete run is stored and then one value replaced, so the value under test is the
        // only one the load cannot take.
        StoreAFullRun();
        Reg().Set(kUserKey, c.value, c.type, c.data);
        LoadSettings();
        SetCurrentDay(0, 0);
        gReader.view = std::make_unique<LessonView>();  // the view built at start-up
        // As at start-up, the view begins where the load put the reader. A top row equal to the
        // loaded position means the user has not scrolled, and the save can leave the stored
        // value.
        gReader.view->topRow = static_cast<uint16_t>(gReader.day.startLine);
        if (c.choose) c.choose();
        SaveSettings();
        const MemoryRegistryValue* after = Stored(c.value);
        ASSERT_NE(after, nullptr);
        if (c.choose) {
            // The day chosen here, 739968, is also today's date in this fixture. Without the
            // choice the same number is in the record and is not written, so the choice itself
            // decides. Its bytes are 0x0B4A80, low byte first.
            EXPECT_EQ(after->data, c.written);
            EXPECT_EQ(after->type, kRegDword);
        } else {
            EXPECT_EQ(after->data, c.data);
            EXPECT_EQ(after->type, c.type);
            // The lesson goes with the day it belongs to.
            if (std::string_view(c.value) == "Day") {
                // Day and lesson are kept or replaced together, since a lesson id next to another
                // day's number would open the wrong text.
                EXPECT_EQ(NumberOf(Stored("Lesson")), 0x1A08u);
            }
        }
    }
}

// A list the load could not read stays through a run that leaves the bookmarks, and one that
// adds a bookmark adds it to the list as the store holds it then, never in place of it.
TEST_F(SettingsTest, BookmarksThatCouldNotBeReadStayAndAreAddedTo) {
    StoreAFullRun();
    UnreadableValue store(Reg(), "Bookmarks");
    InstallRegistry(&store);
    LoadSettings();
    EXPECT_EQ(gReader.bookmarks.count, 0);
    SaveSettings();
    EXPECT_EQ(Stored("Bookmarks")->data, Bytes({5, 7, 0x0C, 0x0B, 0, 0}));

    ResetSettingsState();
    ResetQuitRequest();
    LoadSettings();
    AddBookmark(0x0102);
    SaveSettings();
    InstallRegistry(&Reg());
    EXPECT_EQ(Stored("Bookmarks")->data, Bytes({5, 7, 0x0C, 0x0B, 2, 1, 0, 0}));
}

// A chosen day that is no day of the calendar leaves nothing to reopen: today opens.
TEST_F(SettingsTest, AChosenDayThatIsNoDayOpensOnToday) {
    ASSERT_EQ(kLastCalendarDay, GregorianToFixed(12, 31, 9999));
    const FixedDay today = GregorianToFixed(12, 18, 2026);
    struct Case {
        const char* name;
        // Unsigned, so that the negative numbers can be written as their dwords: 0xFFFFFFFF is
        // read as -1.
        std::optional<uint32_t> day;
        FixedDay opens;
    } cases[] = {
        {"no day stored", std::nullopt, today},
        {"day 0", 0, today},
        {"dword ffffffff", 0xFFFFFFFF, today},
        {"the day after 9999", kLastCalendarDay + 1, today},
        {"the largest number", 0x7FFFFFFF, today},
        {"the smallest number", 0x80000000, today},
        {"1 January of year 1", 1, 1},
        {"31 December 9999", kLastCalendarDay, kLastCalendarDay},
        {"a day of 5787", 739900, 739900},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gReader.settings = Settings{};
        gReader.day = CurrentDay{};
        ResetSettingsState();
        Reg().keys.clear();
        // These flags have the chosen-day bit set, so the load tries to reopen the stored day in
        // every case.
        Reg().SetNumber(kUserKey, "Flags", 0xD1140044);
        if (c.day) Reg().SetNumber(kUserKey, "Day", *c.day);
        LoadSettings();
        SetCurrentDay(0, 0);
        EXPECT_EQ(gReader.day.fixedDay, c.opens);
        if (c.opens == today) {
            // A refused day also loses its flag; otherwise today would be treated as a day the
            // user chose.
            EXPECT_EQ(gReader.settings.flags & FlagChosenDay, 0u);
            EXPECT_STREQ(reinterpret_cast<const char*>(gReader.day.dateTitle), "8 Tevet, 5787");
            EXPECT_EQ(gReader.day.lessonId, ScheduleLessonId(FixedToHebrew(today)));
        } else {
            EXPECT_NE(gReader.settings.flags & FlagChosenDay, 0u);
            // No lesson was stored with it: the day's own.
            EXPECT_EQ(gReader.day.lessonId, ScheduleLessonId(FixedToHebrew(c.opens)));
        }
    }
    // A stored lesson stays with its day, as it was stored.
    Reg().SetNumber(kUserKey, "Lesson", 0x0101);
    gReader.day = CurrentDay{};
    LoadSettings();
    SetCurrentDay(0, 0);
    EXPECT_EQ(gReader.day.fixedDay, 739900);
    EXPECT_EQ(gReader.day.lessonId, 0x0101);
}

TEST_F(SettingsTest, StoredNumbersAreBroughtIntoTheirRanges) {
    struct Case {
        const char* name;
        std::string_view key;
        const char* value;
        uint32_t stored;
        // The pointers stay valid through the loop: the records are assigned new contents in place
        // inside the global reader.
        int32_t* field;
        // A negative font height is allowed and has the same limit on its own side. The letter
        // base ends at 0xFFFF - 25 = 65510, so that the last of the 26 letters, 65510 + 25 =
        // 65535, still fits in 16 bits.
        int32_t expected;
    } cases[] = {
        {"font height 0x7fffffff", SettingsKey, "FontSize", 0x7FFFFFFF,
         &gReader.settings.font.fontSize, kMaxFontSize},
        {"font height 0x80000000", SettingsKey, "FontSize", 0x80000000,
         &gReader.settings.font.fontSize, -kMaxFontSize},
        {"font height just above", SettingsKey, "FontSize", kMaxFontSize + 1,
         &gReader.settings.font.fontSize, kMaxFontSize},
        {"letter height just below", SettingsKey, "FontSize",
         static_cast<uint32_t>(-kMaxFontSize - 1), &gReader.settings.font.fontSize, -kMaxFontSize},
        {"the largest height", SettingsKey, "FontSize", kMaxFontSize,
         &gReader.settings.font.fontSize, kMaxFontSize},
        {"a usual height", SettingsKey, "FontSize", 14, &gReader.settings.font.fontSize, 14},
        {"letters past 16 bits", SettingsKey, "FontAsciiBase", 0x7FFFFFFF,
         &gReader.settings.font.fontAsciiBase, 0xFFFF - 25},
        {"the last 26 letters", SettingsKey, "FontAsciiBase", 0xFFFF - 25,
         &gReader.settings.font.fontAsciiBase, 0xFFFF - 25},
        {"a negative letter", SettingsKey, "FontAsciiBase", 0xFFFFFFFF,
         &gReader.settings.font.fontAsciiBase, 0},
        {"Hebrew alef", SettingsKey, "FontAsciiBase", 1488, &gReader.settings.font.fontAsciiBase,
         1488},
        {"gutter 0x7fffffff", DeviceKey, "SurroundingGutter", 0x7FFFFFFF,
         &gReader.device.surroundingGutter, kMaxSurroundingGutter},
        {"gutter 0x80000000", DeviceKey, "SurroundingGutter", 0x80000000,
         &gReader.device.surroundingGutter, 0},
        {"gutter just above", DeviceKey, "SurroundingGutter", kMaxSurroundingGutter + 1,
         &gReader.device.surroundingGutter, kMaxSurroundingGutter},
        {"a usual gutter", DeviceKey, "SurroundingGutter", 6, &gReader.device.surroundingGutter, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gReader.settings = Settings{};
        gReader.device = DeviceOptions{};
        ResetSettingsState();
        Reg().keys.clear();
        Reg().SetNumber(c.key, c.value, c.stored);
        // Both loads run in every case because the table mixes values of the device key and the
        // settings key.
        LoadDeviceOptions();
        LoadSettings();
        EXPECT_EQ(*c.field, c.expected);
    }
    // Digits as text are brought in the same way.
    Reg().SetString(kUserKey, "FontSize", u"99999999999");  // past 32 bits
    LoadSettings();
    // Where a number past 32 bits ends up is left open; the height only has to be inside the
    // limits.
    EXPECT_GE(gReader.settings.font.fontSize, -kMaxFontSize);
    EXPECT_LE(gReader.settings.font.fontSize, kMaxFontSize);
}

// The window's place is read whole or not at all, and written only when the run's window gave
// it: a run that never had one leaves the stored place, even one the load could not take.
TEST_F(SettingsTest, WindowPlaceIsWrittenOnlyFromTheRunsWindow) {
    const char* names[] = {"WindowLeft", "WindowTop", "WindowWidth", "WindowHeight",
                           "WindowMaximized"};
    // The left edge may be negative, as on a screen to the left of the main one, and is stored as
    // the dword with the same bits.
    const uint32_t stored[] = {static_cast<uint32_t>(-1500), 40, 700, 600, 1};
    for (size_t i = 0; i < std::size(names); ++i) Reg().SetNumber(kUserKey, names[i], stored[i]);
    LoadSettings();
    const WindowPlacement& w = gReader.settings.window;
    EXPECT_EQ(w.left, -1500);
    EXPECT_EQ(w.top, 40);
    EXPECT_EQ(w.width, 700);
    EXPECT_EQ(w.height, 600);
    EXPECT_EQ(w.maximized, 1);
    // A loaded place is only a wish for where to open. The mark that the run's own window gave the
    // place stays off until it does.
    EXPECT_FALSE(w.known);

    // A top beyond any screen's coordinates: no place at all, and the save keeps it.
    Reg().SetNumber(kUserKey, "WindowTop", 0x00100000);
    gReader.settings = Settings{};
    ResetSettingsState();
    LoadSettings();
    // One bad number drops the whole place, so the good width is not taken either.
    EXPECT_EQ(gReader.settings.window.width, 0);
    SaveSettings();
    EXPECT_EQ(NumberOf(Stored("WindowTop")), 0x00100000u);
    EXPECT_EQ(NumberOf(Stored("WindowWidth")), 700u);

    // The run's window moved: every value of its place is written.
    ResetSettingsState();
    ResetQuitRequest();
    LoadSettings();
    // The last field marks the place as the run's own, which is what lets the save write it.
    gReader.settings.window = {10, 0, 500, 400, 0, true};
    SaveSettings();
    // The zeroes count here: a top of 0 and a window that is not maximized are written, whereas a
    // font size of 0 would leave the old value.
    const uint32_t written[] = {10, 0, 500, 400, 0};
    for (size_t i = 0; i < std::size(names); ++i) {
        EXPECT_EQ(NumberOf(Stored(names[i])), written[i]) << names[i];
    }
}

// The largest numbers a hive can hold still give a page with text inside its margin.
TEST_F(SettingsTest, StoredExtremesStillGiveAPage) {
    for (uint32_t extreme : {0x7FFFFFFFu, 0x80000000u}) {
        SCOPED_TRACE(extreme);
        // The edition and the window are made anew for each number and end with the loop's body.
        FixtureEdition edition;
        RecordingWindowHost window{{600, 500}};
        gReader.settings = Settings{};
        gReader.day = CurrentDay{};
        gReader.device = DeviceOptions{};
        gReader.textWindow = TextWindow{};
        // Set after the record is emptied, so the page has to fit below a bar and not just inside
        // the window.
        gReader.textWindow.barHeight = 26;
        ResetSettingsState();
        Reg().keys.clear();
        Reg().SetNumber(DeviceKey, "SurroundingGutter", extreme);
        Reg().SetNumber(kUserKey, "FontSize", extreme);
        LoadDeviceOptions();
        LoadSettings();
        SetCurrentDay(HebrewToFixed(8, 20, 5768), 1);  // a common cycle
        BuildView(window);
        ResizeView(window, 600, 500);
        ASSERT_NE(gReader.view, nullptr);
        // The painting has to run for real, as the number of drawn rows is only known after it.
        PaintWindow(nullptr, window);
        const ViewArea& area = gReader.view->area;
        EXPECT_GE(area.left, 0);
        EXPECT_GE(area.top, 0);
        EXPECT_GT(area.width, 0);
        EXPECT_GT(area.height, 0);
        // The sum is made in 64 bits, so an area of extreme size fails the check instead of
        // overflowing in it.
        EXPECT_LE(int64_t{area.left} + area.width, 600);
        EXPECT_LE(int64_t{area.top} + area.height, 500);
        EXPECT_GT(gReader.view->rowCount, 0);
        EXPECT_GT(gReader.view->drawnRows, 0);
        // The view has to go before the window it draws on, which ends with this round.
        DestroyView(gReader.view);
    }
}

// A save the store cannot keep is told in a box that names the file and the reason and asks
// whether to try again; No ends the run without it.
TEST_F(SettingsTest, FailedSaveAsksWhetherToTryAgain) {
    struct Case {
        const char* path;
        MbButtons buttons;
        size_t boxes;
    } cases[] = {
        // A folder that cannot be made: asked, tried again, asked again.
        {"/proc/dayleaf/registry.reg", MbButtons::YesNo, 2},
        // A folder that is a regular file, so that the file could not be read either: trying
        // again cannot help, and the box only tells.
        {"/dev/null/registry.reg", MbButtons::Ok, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ResetSettingsState();
        ResetQuitRequest();
        boxes_.service.shown.clear();
        HiveFileRegistry file(c.path, HiveFileMode::ReadWrite, nullptr);
        InstallRegistry(&file);
        LoadSettings();
        EXPECT_TRUE(boxes_.service.shown.empty());  // the start is not held up by it
        gReader.settings.font.fontSize = 18;
        boxes_.service.answers = {MbResult::Yes, MbResult::No};
        SaveSettings();
        InstallRegistry(&Reg());
        ASSERT_FALSE(file.lastFailure().empty());
        std::u16string path, reason;
        ASSERT_TRUE(Utf8ToUtf16(c.path, &path));
        ASSERT_TRUE(Utf8ToUtf16(file.lastFailure(), &reason));
        ASSERT_EQ(boxes_.service.shown.size(), c.boxes);
        for (const RecordedMessageBox& box : boxes_.service.shown) {
            EXPECT_EQ(box.caption, u"Dayleaf");
            EXPECT_EQ(box.buttons, c.buttons);
            EXPECT_EQ(box.icon, MbIcon::Exclamation);
            EXPECT_EQ(box.owner, MbOwner::MainWindow);
            EXPECT_NE(box.text.find(path), std::u16string::npos);
            EXPECT_NE(box.text.find(reason), std::u16string::npos);
            EXPECT_EQ(box.text.find(u"Try again?") != std::u16string::npos,
                      c.buttons == MbButtons::YesNo);
        }
        EXPECT_TRUE(QuitRequested());
        EXPECT_EQ(QuitExitCode(), 0);
    }
}

namespace {

// Binary, so the text is compared byte for byte as it is on disk.
std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A hive file with the given text in a folder of its own, removed with the folder at the end
// (also when an assertion ends the test early).
struct HiveOnDisk {
    explicit HiveOnDisk(const std::string& text) {
        // An array and not a pointer to a literal, because mkdtemp writes the chosen name over the
        // X's. If it fails, `dir` stays empty, and the tests check for that before they go on.
        char pattern[] = "/tmp/dayleaf-settings-XXXXXX";
        if (mkdtemp(pattern)) dir = pattern;
        path = (dir / "registry.reg").string();
        std::ofstream out(path, std::ios::binary);
        out << text;
    }
    ~HiveOnDisk() {
        // The error is taken into a variable that nobody reads, because an exception must not
        // leave a destructor.
        std::error_code ignored;
        if (!dir.empty()) fs::remove_all(dir, ignored);
    }
    fs::path dir;
    std::string path;
};

// Answers the first box after giving the disk room again: the file must still be whole then.
class RoomAgainOnTheBox final : public MessageBoxService {
public:
    RoomAgainOnTheBox(std::string path, rlimit room) : path_(std::move(path)), room_(room) {}
    MbResult Show(MbOwner, std::u16string_view, std::u16string_view, MbIcon, MbButtons) override {
        fileAtTheBox.push_back(FileText(path_));
        setrlimit(RLIMIT_FSIZE, &room_);
        return fileAtTheBox.size() == 1 ? MbResult::Yes : MbResult::No;
    }
    std::vector<std::string> fileAtTheBox;

private:
    std::string path_;
    rlimit room_;
};

}  // namespace

TEST_F(SettingsTest, FailedSaveKeepsThePreviousFileAndTryingAgainSaves) {
    const HiveOnDisk hive(
        "Windows Registry Editor Version 5.00\n\n"
        "[HKEY_CURRENT_USER\\Quillmark\\Dayleaf-English]\n"
        "\"Bookmarks\"=hex:05,07,00,00\n");
    ASSERT_FALSE(hive.dir.empty());
    const fs::path& dir = hive.dir;
    const std::string& path = hive.path;
    HiveFileRegistry file(path, HiveFileMode::ReadWrite, nullptr);
    InstallRegistry(&file);
    LoadSettings();
    const std::string before = FileText(path);
    gReader.settings.font.fontSize = 18;

    // The disk holds no more than the file as it is: the new one cannot be written.
    rlimit room;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &room), 0);
    rlimit full = room;
    full.rlim_cur = before.size();
    RoomAgainOnTheBox answers(path, room);
    InstallMessageBoxService(&answers);
    void (*previousHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
    SaveSettings();
    setrlimit(RLIMIT_FSIZE, &room);
    std::signal(SIGXFSZ, previousHandler);
    InstallMessageBoxService(&boxes_.service);
    InstallRegistry(&Reg());

    ASSERT_EQ(answers.fileAtTheBox.size(), 1u);
    EXPECT_EQ(answers.fileAtTheBox[0], before);
    const std::string after = FileText(path);
    EXPECT_NE(after.find("\"FontSize\"=dword:00000012"), std::string::npos) << after;
    EXPECT_NE(after.find("\"Bookmarks\"=hex:05,07,00,00"), std::string::npos) << after;
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir)) ++files;
    EXPECT_EQ(files, 1u);  // no temporary file left beside it
    EXPECT_TRUE(QuitRequested());
}

// The values that once lost a user's bookmarks: a list stored as hex(0) and a day stored as
// UTF-16 digits in bytes are read, and the save leaves the list as it was written.
TEST_F(SettingsTest, ValuesOfAnotherTypeSurviveARun) {
    const HiveOnDisk hive(
        "Windows Registry Editor Version 5.00\n\n"
        "[HKEY_CURRENT_USER\\Quillmark\\Dayleaf-English]\n"
        "\"Bookmarks\"=hex(0):13,09,0a,0a,00,00\n"
        "\"Day\"=hex:37,00,34,00,30,00,33,00,33,00,36,00,00,00\n");
    ASSERT_FALSE(hive.dir.empty());
    const std::string& path = hive.path;
    HiveFileRegistry file(path, HiveFileMode::ReadWrite, nullptr);
    InstallRegistry(&file);
    LoadSettings();
    EXPECT_EQ(gReader.day.fixedDay, 740336);
    EXPECT_EQ(ListOf(gReader.bookmarks), (std::vector<LessonId>{0x0913, 0x0A0A}));
    SetCurrentDay(0, 0);
    SaveSettings();
    InstallRegistry(&Reg());
    const std::string after = FileText(path);
    EXPECT_NE(after.find("\"Bookmarks\"=hex(0):13,09,0a,0a,00,00\n"), std::string::npos) << after;
    EXPECT_EQ(after.find("\"Bookmarks\"=hex:00,00"), std::string::npos) << after;
}

// The hive file through a whole run: a hand-written file keeps its device section, comments and
// spacing; a "Flags" written as text reads as its digits, and stays so while the run leaves it.
TEST_F(SettingsTest, HandWrittenHiveSurvivesARun) {
    const std::string device =
        "[HKEY_CURRENT_USER\\software\\Quillmark]\n"
        "; written by hand\n"
        "\"IgnoreActivate\"=dword:00000000\n"
        "\"FullScreen\" = dword:1\n"
        "\"AllowSipInHebrewSearch\"=dword:00000001\n"
        "\"MenuBarOnBottom\"=dword:00000001\n"
        "\"SurroundingGutter\"=dword:00000006\n";
    const std::string mine =
        "[HKEY_CURRENT_USER\\Quillmark\\Dayleaf-English]\n"
        "\"Flags\"=\"192\"\n"
        "  ; my own note\n"
        "\"Bookmarks\"=hex:05,07,\\\n"
        "    0c,0b,00,00\n";
    const HiveOnDisk hive("Windows Registry Editor Version 5.00\n\n" + device + "\n" + mine);
    ASSERT_FALSE(hive.dir.empty());
    const std::string& path = hive.path;
    {
        HiveFileRegistry file(path, HiveFileMode::ReadWrite, nullptr);
        Registry* previous = InstalledRegistry();
        InstallRegistry(&file);
        LoadDeviceOptions();
        LoadSettings();
        EXPECT_EQ(gReader.device.fullScreen, 1);
        EXPECT_EQ(gReader.device.menuBarOnBottom, 1);
        EXPECT_EQ(gReader.device.surroundingGutter, 6);
        EXPECT_EQ(gReader.settings.flags, 192u);
        EXPECT_EQ(gReader.bookmarks.count, 2);
        AddBookmark(0x0102);
        SaveSettings();
        InstallRegistry(previous);
    }
    const std::string after = FileText(path);
    EXPECT_EQ(after.rfind("Windows Registry Editor Version 5.00\n\n" + device + "\n", 0), 0u)
        << after;
    EXPECT_NE(after.find("  ; my own note\n"), std::string::npos) << after;
    EXPECT_NE(after.find("\"Flags\"=\"192\"\n"), std::string::npos) << after;
    EXPECT_NE(after.find("\"Bookmarks\"=hex:05,07,0c,0b,02,01,00,00\n"), std::string::npos)
        << after;
    EXPECT_NE(after.find("\"Program Path\"=\""), std::string::npos) << after;
}

TEST_F(SettingsTest, ReadingColumnIs38EmFromAnEmptyHiveAndKeepsAStoredMeasure) {
    // The record's own default and the load's differ: 38 is given only when a load finds nothing
    // stored, so a stored 0 can still mean the full width.
    EXPECT_EQ(Settings{}.readingColumn, 0);  // the record alone: the full width
    struct Case {
        const char* name;
        std::optional<int32_t> stored;
        int32_t loaded;
    } cases[] = {
        {"nothing stored", std::nullopt, 38},
        {"the full width chosen", 0, 0},
        {"a wider measure", 60, 60},
        {"past the widest", 5000, kMaxReadingColumn},
        {"negative", -4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // This empties the reader but not the registry, so the value saved by the previous case is
        // still there until the next case stores its own.
        ResetReaderState();
        // The first case runs on the empty hive; the others store their value.
        if (c.stored) Reg().SetNumber(kUserKey, "ReadingColumn", static_cast<uint32_t>(*c.stored));
        LoadSettings();
        EXPECT_EQ(gReader.settings.readingColumn, c.loaded);
        gReader.settings.readingColumn = 24;
        SaveSettings();
        // The first case shows that the value is created when none was stored, the others that it
        // is replaced.
        EXPECT_EQ(NumberOf(Stored("ReadingColumn")), 24u);
    }
}

// When the day begins and the place are text values: a value that cannot be read loads as the
// default, is reported, and stays stored until the run chooses another; an unchanged value
// writes nothing; a place cleared in the run is stored as empty text.
TEST_F(SettingsTest, DayRuleAndPlaceAreStoredAsText) {
    struct Case {
        const char* name;
        std::optional<std::u16string> stored;
        int32_t loaded;
        bool notTaken;
        std::optional<int32_t> chosen;
        std::optional<std::u16string> saved;  // nullopt: no value written
    };
    const Case cases[] = {
        {"DayBegins", std::nullopt, 0, false, std::nullopt, std::nullopt},
        {"DayBegins", u"sunset", 1, false, std::nullopt, u"sunset"},
        {"DayBegins", u"Nightfall", 2, false, std::nullopt, u"Nightfall"},
        {"DayBegins", u"dusk", 0, true, std::nullopt, u"dusk"},
        {"DayBegins", u"dusk", 0, true, 2, u"nightfall"},
        {"DayBegins", u"sunset", 1, false, 0, u"midnight"},
        {"DayBegins", u"three-stars", 3, false, std::nullopt, u"three-stars"},
        {"DayBegins", u"sunset", 1, false, 6, u"sunset+72"},
        {"DayBegins", u"sunset+60", 0, true, std::nullopt, u"sunset+60"},
        {"Latitude", u"31.5", 31'500'000, false, std::nullopt, u"31.5"},
        {"Latitude", u"north", kNoCoordinate, true, std::nullopt, u"north"},
        {"Latitude", u"91", kNoCoordinate, true, std::nullopt, u"91"},
        {"Latitude", u"", kNoCoordinate, false, std::nullopt, u""},
        {"Latitude", std::nullopt, kNoCoordinate, false, -12'250'000, u"-12.25"},
        {"Longitude", u"-179.999", -179'999'000, false, kNoCoordinate, u""},
        {"Longitude", u"35.2,", kNoCoordinate, true, std::nullopt, u"35.2,"},
    };
    const auto field = [](std::string_view name) -> int32_t& {
        if (name == "Latitude") return gReader.settings.latitude;
        return gReader.settings.longitude;
    };
    for (const Case& c : cases) {
        ResetReaderState();
        Reg().keys.clear();
        if (c.stored) Reg().SetString(kUserKey, c.name, *c.stored);
        LoadSettings();
        const std::string label =
            std::string(c.name) + " " +
            (c.stored ? std::string(c.stored->begin(), c.stored->end()) : "-");
        const bool rule = std::string_view(c.name) == "DayBegins";
        EXPECT_EQ(rule ? static_cast<int32_t>(gReader.settings.dayBegins) : field(c.name), c.loaded)
            << label;
        EXPECT_EQ(WasNotTaken(c.name), c.notTaken) << label;
        if (c.chosen && rule) gReader.settings.dayBegins = static_cast<DayBegins>(*c.chosen);
        if (c.chosen && !rule) field(c.name) = *c.chosen;
        SaveSettings();
        const MemoryRegistryValue* value = Stored(c.name);
        if (!c.saved) {
            EXPECT_EQ(value, nullptr) << label;
            continue;
        }
        ASSERT_NE(value, nullptr) << label;
        EXPECT_EQ(value->type, kRegSz) << label;
        EXPECT_EQ(value->data, Utf16(*c.saved)) << label;
    }
}

// The theme is stored by name: a known name loads (in any case), an unknown one gives Light and
// stays stored until the run chooses another; an unchanged theme writes nothing.
TEST_F(SettingsTest, ThemeIsStoredByItsName) {
    struct Case {
        std::optional<std::u16string> stored;
        Theme loaded;
        std::optional<Theme> chosen;
        std::optional<std::u16string> saved;  // nullopt: no value written
    };
    // "night" is no known theme. It loads as Light without being replaced by it, and gives way
    // only when another theme is picked. "System" shows that an unchanged name keeps its spelling.
    const Case cases[] = {
        {std::nullopt, Theme::Light, std::nullopt, std::nullopt},
        {std::nullopt, Theme::Light, Theme::Dark, u"dark"},
        {u"sepia", Theme::Sepia, std::nullopt, u"sepia"},
        {u"System", Theme::System, std::nullopt, u"System"},
        {u"night", Theme::Light, std::nullopt, u"night"},
        {u"night", Theme::Light, Theme::Sepia, u"sepia"},
        {u"dark", Theme::Dark, Theme::Light, u"light"},
    };
    for (const Case& c : cases) {
        ResetReaderState();
        Reg().keys.clear();
        if (c.stored) Reg().SetString(kUserKey, "Theme", *c.stored);
        LoadSettings();
        SetCurrentDay(0, 0);
        const std::string label = c.stored ? std::string(c.stored->begin(), c.stored->end()) : "-";
        // The fallback is an ordinary theme to the rest of the program; only the save has to know
        // that the stored name was not taken.
        EXPECT_EQ(gReader.settings.theme, c.loaded) << label;
        if (c.chosen) gReader.settings.theme = *c.chosen;
        SaveSettings();
        const MemoryRegistryValue* value = Stored("Theme");
        if (!c.saved) {
            EXPECT_EQ(value, nullptr) << label;
            continue;
        }
        ASSERT_NE(value, nullptr) << label;
        EXPECT_EQ(value->type, kRegSz);
        EXPECT_EQ(value->data, Utf16(*c.saved)) << label;
    }
}

// The read-aloud voice is kept by name: an unchanged voice writes nothing, a choice of the
// engine's own voice writes an empty name, a name too long for any engine stays stored.
TEST_F(SettingsTest, SpeechVoiceIsKeptByNameAndRateAndVolumeInTheirRanges) {
    // As many letters as the field has units, so there is no room left for the terminator. This is
    // the shortest name that is too long.
    const std::u16string tooLong(kVoiceNameUnits, u'v');
    struct Case {
        const char* name;
        std::optional<std::u16string> stored;
        std::u16string loaded;
        std::optional<std::u16string> chosen;
        std::optional<std::u16string> saved;  // nullopt: no value written
    };
    const Case cases[] = {
        {"nothing stored, nothing chosen", std::nullopt, u"", std::nullopt, std::nullopt},
        {"a voice chosen", std::nullopt, u"", u"kal16", u"kal16"},
        {"a stored voice", u"slt", u"slt", std::nullopt, u"slt"},
        {"the engine's own chosen again", u"slt", u"slt", u"", u""},
        {"a name too long stays", tooLong, u"", std::nullopt, tooLong},
        {"a name too long gives way to a choice", tooLong, u"", u"awb", u"awb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetReaderState();
        Reg().keys.clear();
        if (c.stored) Reg().SetString(kUserKey, "SpeechVoice", *c.stored);
        LoadSettings();
        EXPECT_EQ(std::u16string(gReader.settings.speechVoice), c.loaded);
        if (c.chosen) {
            // The whole field is cleared before the copy, which brings no terminator. Otherwise a
            // shorter name would keep the tail of the old one, and an empty choice would change
            // nothing.
            std::fill(std::begin(gReader.settings.speechVoice),
                      std::end(gReader.settings.speechVoice), u'\0');
            std::copy(c.chosen->begin(), c.chosen->end(), gReader.settings.speechVoice);
        }
        SaveSettings();
        const MemoryRegistryValue* value = Stored("SpeechVoice");
        if (!c.saved) {
            EXPECT_EQ(value, nullptr);
            continue;
        }
        ASSERT_NE(value, nullptr);
        // An empty name is stored as a terminator alone. That is different from no value, which is
        // what an untouched setting leaves.
        EXPECT_EQ(value->data, Utf16(*c.saved));
    }

    struct Number {
        const char* name;
        std::optional<int32_t> stored;
        int32_t loaded;
    };
    // The rate runs to the same limit on both sides of 0, whereas the volume stops at 0 and 100. A
    // stored volume of 0 is kept as silence and is not taken for a missing value.
    const Number rates[] = {{"no rate", std::nullopt, 0},
                            {"slower", -4, -4},
                            {"past the fastest", 25, kMaxSpeechRate},
                            {"past the slowest", -11, -kMaxSpeechRate}};
    const Number volumes[] = {{"no volume", std::nullopt, kDefaultSpeechVolume},
                              {"quiet", 0, 0},
                              {"below nothing", -5, 0},
                              {"past full", 300, 100}};
    // Each row pairs a value's name with its table and a pointer to the field, so that one loop
    // serves both numbers.
    for (const auto& [name, table, field] :
         {std::tuple{"SpeechRate", std::span<const Number>(rates), &Settings::speechRate},
          std::tuple{"SpeechVolume", std::span<const Number>(volumes), &Settings::speechVolume}}) {
        for (const Number& c : table) {
            SCOPED_TRACE(c.name);
            ResetReaderState();
            // The previous case saved a 7 under this name, which the cases with nothing stored
            // must not find.
            Reg().keys.clear();
            if (c.stored) Reg().SetNumber(kUserKey, name, static_cast<uint32_t>(*c.stored));
            LoadSettings();
            EXPECT_EQ(gReader.settings.*field, c.loaded);
            gReader.settings.*field = 7;
            SaveSettings();
            EXPECT_EQ(NumberOf(Stored(name)), 7u);
        }
    }
}

// While the reader runs, another program saves the same file (the terminal companion marks a
// day, a second reader keeps its bookmark, a hand edit or a synced copy arrives). The reader's
// save applies only its own changes to the file as it then stands.
TEST_F(SettingsTest, SaveKeepsWhatOthersStoredMeanwhile) {
    const std::string kHead =
        "Windows Registry Editor Version 5.00\n\n"
        "[HKEY_CURRENT_USER\\Quillmark\\Dayleaf-English]\n";
    const FixedDay kToday = GregorianToFixed(12, 18, 2026);
    const FixedDay kMarked = GregorianToFixed(12, 10, 2026);
    struct Case {
        const char* name;
        std::string before;  // the file at the start
        bool yesterdayRead;  // marked in it too
        // Another writer's save while the run goes on, made through the same registry calls
        // as its own program makes them.
        void (*elsewhere)(FixedDay marked, FixedDay today);
        void (*run)(FixedDay today);  // what this run changes
        std::vector<FixedDay> read;   // marked read after the save
        std::vector<LessonId> bookmarks;
        uint32_t flags;
        std::vector<std::string> absent;  // lines the save must not write
    } cases[] = {
        {"a day marked elsewhere, then today marked here",
         "",
         false,
         [](FixedDay day, FixedDay today) {
             StudyProgress cli;  // as dayleaf-cli mark does it
             LoadStudyProgress(&cli);
             SetDayRead(&cli, day, true);
             SaveStudyProgress(&cli, today);
         },
         [](FixedDay today) { SetDayRead(&gReader.progress, today, true); },
         {kMarked, kToday},
         {},
         kDefaultFlags,
         {}},
        {"a day unmarked here stays unmarked, another marked elsewhere stays",
         "",
         true,
         [](FixedDay day, FixedDay today) {
             StudyProgress cli;
             LoadStudyProgress(&cli);
             SetDayRead(&cli, day, true);
             SaveStudyProgress(&cli, today);
         },
         [](FixedDay today) { SetDayRead(&gReader.progress, today - 1, false); },
         {kMarked},
         {},
         kDefaultFlags,
         {}},
        {"two readers each keep a bookmark",
         "\"Bookmarks\"=hex:05,07,00,00\n",
         false,
         [](FixedDay, FixedDay) {
             BookmarkList other;  // the other reader's list, kept aside from this run's
             std::swap(other, gReader.bookmarks);
             LoadBookmarks();
             AddBookmark(0x0A0A);
             RemoveBookmark(0x0705);
             SaveBookmarks();
             std::swap(other, gReader.bookmarks);
         },
         [](FixedDay) { AddBookmark(0x0913); },
         {},
         {0x0A0A, 0x0913},
         kDefaultFlags,
         {}},
        {"untouched bookmarks are not written over ones that arrived",
         "",
         false,
         [](FixedDay, FixedDay) {
             const uint8_t list[] = {0x05, 0x07, 0x0C, 0x0B, 0, 0};
             WriteSettingBlob("Bookmarks", list, sizeof list);
         },
         [](FixedDay) {},
         {},
         {0x0705, 0x0B0C},
         kDefaultFlags,
         {"\"Bookmarks\"=hex:00,00", "\"Flags\"", "\"FontAsciiBase\"", "\"ReadingColumn\""}},
        {"option bits: each writer's own",
         "\"Flags\"=dword:d1140040\n",
         false,
         [](FixedDay, FixedDay) { WriteSettingNumber("Flags", kDefaultFlags & ~FlagTapScroll); },
         [](FixedDay) { gReader.settings.flags |= FlagMatchCase; },
         {},
         {},
         (kDefaultFlags & ~FlagTapScroll) | FlagMatchCase,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetReaderState();
        ResetQuitRequest();
        const HiveOnDisk hive(kHead + c.before);
        ASSERT_FALSE(hive.dir.empty());
        if (c.yesterdayRead) {
            HiveFileRegistry earlier(hive.path, HiveFileMode::ReadWrite, nullptr);
            InstallRegistry(&earlier);
            StudyProgress progress;
            SetDayRead(&progress, kToday - 1, true);
            SaveStudyProgress(&progress, kToday);
            ASSERT_TRUE(earlier.Flush());
        }
        HiveFileRegistry file(hive.path, HiveFileMode::ReadWrite, nullptr);
        InstallRegistry(&file);
        LoadSettings();
        SetCurrentDay(0, 0);
        {
            HiveFileRegistry other(hive.path, HiveFileMode::ReadWrite, nullptr);
            InstallRegistry(&other);
            c.elsewhere(kMarked, kToday);
            ASSERT_TRUE(other.Flush());
            InstallRegistry(&file);
        }
        c.run(kToday);
        SaveSettings();

        const std::string after = FileText(hive.path);
        HiveFileRegistry back(hive.path, HiveFileMode::ReadOnly, nullptr);
        InstallRegistry(&back);
        StudyProgress progress;
        LoadStudyProgress(&progress);
        for (FixedDay d = kMarked - 3; d <= kToday; ++d) {
            EXPECT_EQ(IsDayRead(progress, d),
                      std::find(c.read.begin(), c.read.end(), d) != c.read.end())
                << "day " << d - kToday << "\n"
                << after;
        }
        gReader.bookmarks = BookmarkList{};
        LoadBookmarks();
        EXPECT_EQ(ListOf(gReader.bookmarks), c.bookmarks) << after;
        EXPECT_EQ(static_cast<uint32_t>(ReadSettingNumber("Flags", kDefaultFlags)), c.flags)
            << after;
        for (const std::string& line : c.absent) {
            EXPECT_EQ(after.find(line), std::string::npos) << line << "\n" << after;
        }
        InstallRegistry(&Reg());
    }
}

// A settings path that can never be written (a folder): a run that changed nothing quits
// without a box; one that changed something says so in a box that offers no retry; once a
// signal has asked for the end, no box comes and standard error names what was not saved.
TEST_F(SettingsTest, UnusableFileAsksOnlyWhenSomethingIsLost) {
    struct Case {
        const char* name;
        bool change;
        bool unattended;
        size_t boxes;
        bool told;  // standard error names the unsaved values
    } cases[] = {
        {"nothing changed", false, false, 0, false},
        {"a change", true, false, 1, false},
        {"a change, ended by a signal", true, true, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetReaderState();
        ResetQuitRequest();
        boxes_.service.shown.clear();
        const HiveOnDisk hive("");
        ASSERT_FALSE(hive.dir.empty());
        fs::remove(hive.path);
        fs::create_directory(hive.path);
        HiveFileRegistry file(hive.path, HiveFileMode::ReadWrite, nullptr);
        ASSERT_FALSE(file.saveBlocked().empty());
        InstallRegistry(&file);
        LoadSettings();
        if (c.change) gReader.settings.font.fontSize = 18;
        if (c.unattended) {
            EXPECT_FALSE(SaveWithoutAsking());
        }
        testing::internal::CaptureStderr();
        SaveSettings();
        const std::string err = testing::internal::GetCapturedStderr();
        InstallRegistry(&Reg());
        EXPECT_EQ(boxes_.service.shown.size(), c.boxes);
        if (c.boxes > 0) {
            EXPECT_EQ(boxes_.service.shown[0].buttons, MbButtons::Ok);
        }
        EXPECT_EQ(err.find("\"FontSize\"") != std::string::npos, c.told) << err;
        EXPECT_TRUE(QuitRequested());
        EXPECT_TRUE(fs::is_directory(hive.path));
    }
}
