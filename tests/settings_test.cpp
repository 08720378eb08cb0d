// The settings: typed reads and their defaults, what the save writes and what it leaves, the
// out-of-memory stop (also while loading), and a hand-written hive file kept through a save.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bookmarks/bookmarks.h"
#include "calendar/current_day.h"
#include "calendar/hebrew_calendar.h"
#include "platform/app_loop.h"
#include "platform/clock.h"
#include "platform/headless/memory_registry.h"
#include "platform/headless/message_box.h"
#include "platform/hive_file.h"
#include "resources/ui_bitmaps.h"
#include "shell/settings.h"
#include "textview/lesson_view.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kUserKey = SettingsKey;

std::vector<uint8_t> Bytes(std::initializer_list<int> list) {
    std::vector<uint8_t> out;
    for (int b : list) out.push_back(static_cast<uint8_t>(b));
    return out;
}

std::vector<uint8_t> Utf16(std::u16string_view s, bool terminated = true) {
    std::vector<uint8_t> out;
    for (char16_t u : s) {
        out.push_back(static_cast<uint8_t>(u));
        out.push_back(static_cast<uint8_t>(u >> 8));
    }
    if (terminated) out.insert(out.end(), {0, 0});
    return out;
}

uint32_t NumberOf(const MemoryRegistryValue* v) {
    EXPECT_NE(v, nullptr);
    if (!v || v->data.size() != 4) return 0xDEADBEEF;
    return v->data[0] | v->data[1] << 8 | v->data[2] << 16 | static_cast<uint32_t>(v->data[3]) << 24;
}

// Fresh process-wide records, an in-memory registry, recorded boxes, today fixed.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        gSettings = Settings{};
        gCurrentDay = CurrentDay{};
        gDeviceOptions = DeviceOptions{};
        gBookmarks = BookmarkList{};
        gLessonView.reset();
        ResetSettingsState();
        ResetQuitRequest();
        FailCheckedAllocAt(0);
        ClearResources();
        AddUiResources();
        SetFixedLocalDate(GregorianDate{12, 18, 2026});
    }
    void TearDown() override {
        FailCheckedAllocAt(0);
        SetFixedLocalDate(std::nullopt);
        gLessonView.reset();
        gBookmarks = BookmarkList{};
        ResetSettingsState();
        ResetQuitRequest();
    }
    MemoryRegistry& Reg() { return registry_.registry; }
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
    ScopedMemoryRegistry registry_;
    ScopedRecordingMessageBoxes boxes_;
};

}  // namespace

TEST_F(SettingsTest, EmptyRegistryGivesTheDefaults) {
    LoadSettings();
    SetCurrentDay(0, 0);
    EXPECT_TRUE(SettingsLoaded());
    EXPECT_NE(gSettings.flags & FlagScrollBar, 0u);
    EXPECT_NE(gSettings.flags & FlagTapScroll, 0u);
    EXPECT_NE(gSettings.flags & FlagTapVertical, 0u);
    EXPECT_EQ(gSettings.flags & FlagChosenDay, 0u);
    EXPECT_EQ((gSettings.flags & PageStepModeMask) >> PageStepModeShift, 1u);
    EXPECT_EQ((gSettings.flags & TapStepModeMask) >> TapStepModeShift, 1u);
    EXPECT_EQ(gSettings.flags, kDefaultFlags);
    EXPECT_EQ(gSettings.font.fontAsciiBase, 97);
    EXPECT_EQ(gSettings.font.fontSize, 0);
    EXPECT_EQ(gSettings.font.fontName[0], 0);
    EXPECT_EQ(gSettings.searchString[0], 0);
    EXPECT_EQ(gCurrentDay.fixedDay, GregorianToFixed(12, 18, 2026));
    EXPECT_EQ(gCurrentDay.startLine, 0);
    EXPECT_EQ(gBookmarks.count, 0);
    EXPECT_TRUE(boxes_.boxes.shown.empty());
    // The tree marks are loaded, 9 by 9.
    for (uint16_t id : {kBitmapTreeClosed, kBitmapTreeOpen, kBitmapTreeLesson}) {
        const MonoBitmap* mark = TreeMarkBitmap(id);
        ASSERT_NE(mark, nullptr);
        EXPECT_EQ(mark->width, 9);
        EXPECT_EQ(mark->height, 9);
        EXPECT_EQ(mark->stride, 2);
    }
}

TEST_F(SettingsTest, NumbersInTheirStoredForms) {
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
        {"bytes are the wrong form", kRegBinary, Bytes({1, 0, 0, 0}), -7},
        {"a short dword is the wrong form", kRegDword, Bytes({1, 0}), -7},
        {"an unknown type is the wrong form", 11, Bytes({1, 0, 0, 0}), -7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reg().Set(kUserKey, "N", c.type, c.data);
        EXPECT_EQ(ReadSettingNumber("n", -7), c.expected);
    }
    EXPECT_EQ(ReadSettingNumber("Missing", 33), 33);
    EXPECT_EQ(ReadDeviceOption("N", 5), 5);  // another key
}

TEST_F(SettingsTest, LoadCutsAndMasksAsStored) {
    Reg().SetNumber(kUserKey, "Flags", 0);
    Reg().SetString(kUserKey, "Flags", u"192");
    Reg().SetNumber(kUserKey, "LastPosition", 0x12345);
    Reg().SetNumber(kUserKey, "Lesson", 0x10705);
    Reg().SetNumber(kUserKey, "Day", 739968);
    Reg().SetString(kUserKey, "FontName", u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghij");  // 36
    std::vector<uint8_t> search(40, 'x');
    Reg().Set(kUserKey, "SearchString", kRegBinary, search);  // no terminator, 40 bytes
    LoadSettings();
    EXPECT_EQ(gSettings.flags, 192u);
    EXPECT_EQ(gCurrentDay.startLine, 0x2345);
    EXPECT_EQ(gCurrentDay.lessonId, 0x0705);
    EXPECT_EQ(std::u16string(gSettings.font.fontName), u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcde");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(gSettings.searchString)),
              std::string(33, 'x'));
    // The stored day comes back with its Hebrew date and title.
    EXPECT_EQ(gCurrentDay.fixedDay, 739968);
    EXPECT_EQ(gCurrentDay.hebrew, FixedToHebrew(739968));
    EXPECT_STREQ(reinterpret_cast<const char*>(gCurrentDay.dateTitle), "8 Tevet, 5787");
    EXPECT_EQ(gCurrentDay.dateTitleLength, 13);
}

TEST_F(SettingsTest, WrongFormsAndOddValuesGiveDefaults) {
    Reg().SetString(kUserKey, "SearchString", u"text");  // a string, not bytes
    Reg().SetNumber(kUserKey, "FontName", 5);             // a number, not a string
    Reg().Set(kUserKey, "Bookmarks", kRegSz, Utf16(u"ab"));
    Reg().SetNumber(kUserKey, "Day", 0x7FFFFFFF);  // beyond any calendar day
    // A name whose 31st unit starts a surrogate pair is cut before the pair.
    std::u16string name(30, u'a');
    name += u"\U0001F600";
    Reg().SetString(kUserKey, "FontName", name);
    LoadSettings();
    EXPECT_EQ(gSettings.searchString[0], 0);
    EXPECT_EQ(std::u16string(gSettings.font.fontName), std::u16string(30, u'a'));
    EXPECT_EQ(gBookmarks.count, 0);
    EXPECT_EQ(gCurrentDay.fixedDay, 0);
}

TEST_F(SettingsTest, SaveWritesWhatTheRunHolds) {
    LoadSettings();
    SetCurrentDay(0, 0);
    std::u16string face = u"Serif";
    std::copy(face.begin(), face.end(), gSettings.font.fontName);
    gSettings.font.fontSize = 16;
    std::memcpy(gSettings.searchString, "light", 6);
    gLessonView = std::make_unique<LessonView>();
    gLessonView->topRow = 7;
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
    EXPECT_EQ(NumberOf(Stored("FontAsciiBase")), 97u);
    EXPECT_EQ(NumberOf(Stored("LastPosition")), 7u);
    EXPECT_EQ(NumberOf(Stored("Flags")), kDefaultFlags);
    EXPECT_EQ(NumberOf(Stored("Day")), static_cast<uint32_t>(GregorianToFixed(12, 18, 2026)));
    EXPECT_EQ(NumberOf(Stored("Lesson")), gCurrentDay.lessonId);
    EXPECT_EQ(Stored("Bookmarks")->data, Bytes({5, 7, 0x0C, 0x0B, 0, 0}));
    EXPECT_GT(Reg().flushes, flushesBefore);
    // Released and ended.
    EXPECT_EQ(gLessonView, nullptr);
    EXPECT_EQ(TreeMarkBitmap(kBitmapTreeClosed), nullptr);
    EXPECT_EQ(gBookmarks.entries, nullptr);
    EXPECT_TRUE(QuitRequested());
    EXPECT_EQ(QuitExitCode(), 0);
    // The device options are only ever read.
    EXPECT_EQ(Reg().FindKey(DeviceKey), nullptr);
}

TEST_F(SettingsTest, EmptyOrZeroFieldsLeaveTheStoredValues) {
    StoreAFullRun();
    LoadSettings();
    ASSERT_EQ(gSettings.font.fontSize, 14);
    // The run clears the search, the font and the size, and goes to today (no view built).
    gSettings.searchString[0] = 0;
    gSettings.font.fontName[0] = 0;
    gSettings.font.fontSize = 0;
    gSettings.font.fontAsciiBase = 0;
    gCurrentDay.fixedDay = 0;
    gCurrentDay.lessonId = 0;
    SaveSettings();
    EXPECT_EQ(Stored("SearchString")->data, Bytes({'l', 'i', 'g', 'h', 't', 0}));
    EXPECT_EQ(Stored("FontName")->data, Utf16(u"Old Face"));
    EXPECT_EQ(NumberOf(Stored("FontSize")), 14u);
    EXPECT_EQ(NumberOf(Stored("FontAsciiBase")), 224u);
    EXPECT_EQ(NumberOf(Stored("LastPosition")), 12u);  // no view: the position stays
    EXPECT_EQ(NumberOf(Stored("Lesson")), 0x1A08u);     // 0 is not written
    EXPECT_EQ(NumberOf(Stored("Day")), 0u);              // written even when 0

    // Loaded again, the old values come back.
    gSettings = Settings{};
    ResetQuitRequest();
    LoadSettings();
    EXPECT_EQ(gSettings.font.fontSize, 14);
    EXPECT_EQ(std::u16string(gSettings.font.fontName), u"Old Face");
    EXPECT_STREQ(reinterpret_cast<const char*>(gSettings.searchString), "light");
}

TEST_F(SettingsTest, ProgramPathIsWrittenAtLoad) {
    LoadSettings();
    char self[4096];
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
    Reg().SetString(device, "SurroundingGutter", u"4");
    Reg().SetNumber(device, "AllowSipInHebrewSearch", 0);
    LoadDeviceOptions();
    EXPECT_EQ(gDeviceOptions.ignoreActivate, 0);
    EXPECT_EQ(gDeviceOptions.fullScreen, 1);
    EXPECT_EQ(gDeviceOptions.allowSipInHebrewSearch, 0);
    EXPECT_EQ(gDeviceOptions.menuBarOnBottom, 0);
    EXPECT_EQ(gDeviceOptions.surroundingGutter, 4);
    gDeviceOptions = DeviceOptions{};
    Reg().keys.clear();
    LoadDeviceOptions();
    EXPECT_EQ(gDeviceOptions.allowSipInHebrewSearch, 1);
}

TEST_F(SettingsTest, CheckedAllocStopsWithTheMessageAndTheSave) {
    StoreAFullRun();
    LoadSettings();
    gSettings.font.fontSize = 20;
    FailCheckedAllocAt(2);
    void* first = CheckedAlloc(16);
    ASSERT_NE(first, nullptr);
    std::free(first);
    EXPECT_FALSE(QuitRequested());
    EXPECT_EQ(CheckedAlloc(16), nullptr);
    ASSERT_EQ(boxes_.boxes.shown.size(), 1u);
    const RecordedMessageBox& box = boxes_.boxes.shown[0];
    EXPECT_EQ(box.text, u"There is not enough memory, aborting");
    EXPECT_EQ(box.caption, u"Error");
    EXPECT_EQ(box.icon, MbIcon::Stop);
    EXPECT_EQ(box.buttons, MbButtons::Ok);
    EXPECT_FALSE(box.owned);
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
        gSettings = Settings{};
        gCurrentDay = CurrentDay{};
        gBookmarks = BookmarkList{};
        ResetSettingsState();
        ResetQuitRequest();
        boxes_.boxes.shown.clear();
        Reg() = stored;
        FailCheckedAllocAt(n);
        LoadSettings();
        EXPECT_EQ(boxes_.boxes.shown.size(), 1u);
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
    EXPECT_TRUE(QuitRequested());
}

// The hive file through a whole run: a hand-written file keeps its device section, comments and
// spacing; a "Flags" written as text reads as its digits.
TEST_F(SettingsTest, HandWrittenHiveSurvivesARun) {
    char pattern[] = "/tmp/dayleaf-settings-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path dir = pattern;
    const std::string path = (dir / "registry.reg").string();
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
    const std::string original = "Windows Registry Editor Version 5.00\n\n" + device + "\n" + mine;
    {
        std::ofstream out(path, std::ios::binary);
        out << original;
    }
    {
        HiveFileRegistry file(path, HiveFileMode::ReadWrite, nullptr);
        Registry* previous = InstalledRegistry();
        InstallRegistry(&file);
        LoadDeviceOptions();
        LoadSettings();
        EXPECT_EQ(gDeviceOptions.fullScreen, 1);
        EXPECT_EQ(gDeviceOptions.menuBarOnBottom, 1);
        EXPECT_EQ(gDeviceOptions.surroundingGutter, 6);
        EXPECT_EQ(gSettings.flags, 192u);
        EXPECT_EQ(gBookmarks.count, 2);
        AddBookmark(0x0102);
        SaveSettings();
        InstallRegistry(previous);
    }
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string after = text.str();
    EXPECT_EQ(after.rfind("Windows Registry Editor Version 5.00\n\n" + device + "\n", 0), 0u)
        << after;
    EXPECT_NE(after.find("  ; my own note\n"), std::string::npos) << after;
    EXPECT_NE(after.find("\"Flags\"=dword:000000c0\n"), std::string::npos) << after;
    EXPECT_NE(after.find("\"Bookmarks\"=hex:05,07,0c,0b,02,01,00,00\n"), std::string::npos)
        << after;
    EXPECT_NE(after.find("\"Program Path\"=\""), std::string::npos) << after;
    fs::remove_all(dir);
}
