// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The main window's tables: keys, shortcut combinations, scroll-bar steps, the "/today" switch,
// and the single-instance decisions and socket folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "qt/window/main_window.h"
#include "qt/window/single_instance.h"
#include "shell/commands.h"
#include "shell/settings.h"

namespace {

// Checks the main window's tables and decisions by calling their functions directly, without
// opening a window. Menu, bar and shortcuts are tied together by command ids, with 0 standing for
// a separator or for no command, so the tests compare the tables with each other as well as with
// fixed values. A key goes either to ShortcutCommand or to DecideKey, and the cases keep the two
// apart. The later tests follow a second start of the program: the request it sends, the answer to
// it, and the socket path built from a display key and a folder closed to other users.
struct KeyCase {
    const char* name;
    int vk;
    // In order: the top row, the largest top row and the number of rows shown. A page is the last
    // less one, so 8 rows give a step of 7.
    ViewRows rows;
    uint32_t flags;
    bool search;
    KeyActionKind kind;
    // Rows for Scroll and days for DayStep, negative towards the start; 0 for the other kinds.
    int32_t amount;
};

TEST(KeyTable, EveryKeyActsAsTheTableSays) {
    // The mode bits are cleared before 2 is put in, or the default mode could mix with it. Half of
    // 9 rows is rounded down to 4.
    const uint32_t halfPage = (kDefaultFlags & ~PageStepModeMask) | (2u << PageStepModeShift);
    const KeyCase cases[] = {
        {"page down is a page less one row",
         VkPageDown,
         {0, 30, 8},
         kDefaultFlags,
         false,
         KeyActionKind::Scroll,
         7},
        {"page up goes back the same step",
         VkPageUp,
         {10, 30, 8},
         kDefaultFlags,
         false,
         KeyActionKind::Scroll,
         -7},
        {"page step mode 2 gives half a page",
         VkPageDown,
         {0, 30, 9},
         halfPage,
         false,
         KeyActionKind::Scroll,
         4},
        {"home goes to the top",
         VkHome,
         {12, 30, 8},
         kDefaultFlags,
         false,
         KeyActionKind::Scroll,
         -12},
        {"home at the top acts as page up",
         VkHome,
         {0, 30, 8},
         kDefaultFlags,
         false,
         KeyActionKind::Scroll,
         -7},
        {"end moves on by maxTopRow",
         VkEnd,
         {5, 30, 8},
         kDefaultFlags,
         false,
         KeyActionKind::Scroll,
         30},
        {"end with everything shown acts as page down",
         VkEnd,
         {0, 0, 8},
         kDefaultFlags,
         false,
         KeyActionKind::Scroll,
         7},
        {"left is the previous day",
         VkLeft,
         {3, 30, 8},
         kDefaultFlags,
         false,
         KeyActionKind::DayStep,
         -1},
        {"right is the next day",
         VkRight,
         {3, 30, 8},
         kDefaultFlags,
         false,
         KeyActionKind::DayStep,
         1},
        {"up is one row back", VkUp, {3, 30, 8}, kDefaultFlags, false, KeyActionKind::Scroll, -1},
        {"down is one row on", VkDown, {3, 30, 8}, kDefaultFlags, false, KeyActionKind::Scroll, 1},
        {"return searches again", VkReturn, {}, kDefaultFlags, true, KeyActionKind::SearchNext, 0},
        {"return without search text does nothing but is taken",
         VkReturn,
         {},
         kDefaultFlags,
         false,
         KeyActionKind::Handled,
         0},
        {"other keys are not taken", 'X', {}, kDefaultFlags, true, KeyActionKind::None, 0},
    };
    for (const KeyCase& c : cases) {
        // The amounts are not clamped to the view: End at row 5 of 30 gives 30, not 25, and Home
        // at row 0 gives -7. Whatever applies them has to allow for that.
        const KeyAction a = DecideKey(c.vk, c.rows, c.flags, c.search);
        EXPECT_EQ(a.kind, c.kind) << c.name;
        EXPECT_EQ(a.amount, c.amount) << c.name;
    }
}

TEST(KeyTable, ShortcutLabelsWorkAndLeaveTheTableKeys) {
    struct Case {
        int vk;
        bool ctrl, alt, shift;
        // 0 means that the combination is no shortcut. Modifiers must match exactly: Ctrl+R and
        // Ctrl+Shift+R are different commands, and F11 with Ctrl is none.
        uint16_t command;
    };
    const Case cases[] = {
        {'F', true, false, false, CmdFont},
        {'I', true, false, false, CmdIndex},
        {'D', true, false, false, CmdCalendar},
        {VkHome, true, false, false, CmdToday},
        {VkHome, false, false, false, 0},  // plain Home stays with the key table
        {VkF3, false, true, false, CmdSearch},
        {VkF3, false, false, false, CmdSearchAgain},
        {VkF3, false, false, true, 0},
        {'C', true, false, false, CmdCopy},
        {'E', true, false, false, CmdAppendClipboard},
        {'Q', true, false, false, CmdExit},
        {'Q', false, false, false, 0},
        {'B', true, false, false, CmdBookmark},
        {'B', false, false, false, 0},
        {VkComma, true, false, false, CmdPreferences},
        {VkComma, false, false, false, 0},
        {VkRight, true, false, false, 0},
        {'R', true, false, true, CmdReadAloud},
        {'R', true, false, false, CmdMarkRead},
        {'U', true, false, false, CmdNextUnread},
        {'R', false, false, true, 0},
        {'P', true, false, true, CmdPauseReading},
        {'P', true, false, false, 0},
        {VkLeft, true, false, true, CmdSentenceBack},
        {VkLeft, false, false, true, 0},
        {VkDown, true, false, true, CmdParagraphNext},
        {VkDown, false, false, true, 0},     // the window's own: it extends a verse selection
        {VkEscape, false, false, false, 0},  // the window's own: it stops a reading
        {VkF11, false, false, false, CmdFullScreen},
        {VkF11, true, false, false, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShortcutCommand(c.vk, c.ctrl, c.alt, c.shift), c.command)
            << "vk " << c.vk << " ctrl " << c.ctrl << " alt " << c.alt;
    }
    // Every label of the menu has its combination.
    for (const MenuItem& item : GoMenuItems()) {
        if (item.shortcut.empty()) continue;
        const std::u16string label(item.shortcut);
        const bool ctrl = label.starts_with(u"Ctrl+");
        const bool alt = label.starts_with(u"Alt+");
        // Takes the label apart from the left, so Shift has to come after Ctrl or Alt.
        // "Ctrl+Shift+R" loses 5 characters, then the 6 of "Shift+", and leaves "R".
        std::u16string key = label.substr(ctrl ? 5 : alt ? 4 : 0);
        const bool shift = key.starts_with(u"Shift+");
        if (shift) key = key.substr(6);
        // A capital letter is its own key code, hence the last branch. A key with a longer name
        // needs a branch here: "F11" in a menu label would otherwise be looked up as the letter F.
        const int vk = key == u"Home"    ? VkHome
                       : key == u"F3"    ? VkF3
                       : key == u","     ? VkComma
                       : key == u"Left"  ? VkLeft
                       : key == u"Right" ? VkRight
                       : key == u"Up"    ? VkUp
                       : key == u"Down"  ? VkDown
                                         : static_cast<int>(key[0]);
        EXPECT_EQ(ShortcutCommand(vk, ctrl, alt, shift), item.id) << CommandName(item.id);
    }
}

namespace {

// The letter after "&", in lower case; 0 without one.
char16_t Mnemonic(std::u16string_view text) {
    const size_t at = text.find(u'&');
    // An "&" at the very end has no letter after it, and the second test keeps the index below
    // inside the text.
    if (at == std::u16string_view::npos || at + 1 >= text.size()) return 0;
    const char16_t c = text[at + 1];
    // Only A to Z are folded, so that "&Read" and "p&rint" would count as the same letter; other
    // characters come back unchanged.
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

}  // namespace

TEST(GoMenu, ReadAloudIsACheckItemOfItsOwnLetterBeforeExit) {
    const std::span<const MenuItem> items = GoMenuItems();
    // One past the last index stands for "not found", which the ASSERT_LT after the loop turns
    // into a failure before the value is used as an index.
    size_t at = items.size();
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].id == CmdReadAloud) at = i;
    }
    ASSERT_LT(at, items.size());
    EXPECT_EQ(items[at].text, u"&Read Aloud");
    EXPECT_EQ(items[at].shortcut, u"Ctrl+Shift+R");
    // In a group of its own with the items that steer a reading, just before the one of Exit.
    ASSERT_EQ(at + 8, items.size());
    EXPECT_EQ(items[at - 1].id, 0);
    const uint16_t reading[] = {CmdPauseReading, CmdSentenceBack, CmdSentenceNext, CmdParagraphBack,
                                CmdParagraphNext};
    for (size_t i = 0; i < std::size(reading); ++i) {
        EXPECT_EQ(items[at + 1 + i].id, reading[i]) << i;
        EXPECT_TRUE(IsReadingCommand(reading[i])) << i;
    }
    // IsReadingCommand covers the items that steer a reading, not the one that starts it. Code
    // that means the whole group has to name CmdReadAloud as well, as the next test does.
    EXPECT_FALSE(IsReadingCommand(CmdReadAloud));
    EXPECT_EQ(items[at + 6].id, 0);
    EXPECT_EQ(items[at + 7].id, CmdExit);
    // The pause item's second text is checked by itself, since the loop below looks only at the
    // texts held in the table.
    EXPECT_NE(Mnemonic(kResumeReadingText), u'r');
    for (size_t i = 0; i < items.size(); ++i) {
        if (i != at && items[i].id != 0) {
            EXPECT_NE(Mnemonic(items[i].text), u'r') << i;
        }
    }
}

// The items that start and steer a reading, the pause item in both its texts, take no letter
// another item of the menu has; the pause has one.
TEST(GoMenu, TheReadingsItemsHaveLettersOfTheirOwn) {
    const std::span<const MenuItem> items = GoMenuItems();
    // Items without a letter are skipped, so this count keeps the test from passing with nothing
    // compared.
    size_t checked = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].id != CmdReadAloud && !IsReadingCommand(items[i].id)) continue;
        std::vector<std::u16string_view> texts = {items[i].text};
        if (items[i].id == CmdPauseReading) texts.push_back(kResumeReadingText);
        for (const std::u16string_view text : texts) {
            const std::string name(text.begin(), text.end());
            const char16_t own = Mnemonic(text);
            if (items[i].id == CmdPauseReading) {
                EXPECT_NE(own, 0) << name;
            }
            // Two items without a letter do not clash. Only the pause item must have one, which
            // the check above has already seen to.
            if (own == 0) continue;
            ++checked;
            for (size_t j = 0; j < items.size(); ++j) {
                // Leaving out the item itself also lets its Pause and Resume texts share a letter,
                // as they belong to one and the same item.
                if (j == i || items[j].id == 0) continue;
                EXPECT_NE(Mnemonic(items[j].text), own)
                    << name << " / " << std::string(items[j].text.begin(), items[j].text.end());
            }
        }
    }
    EXPECT_GE(checked, 4u) << "Read Aloud, Pause, Resume and a step have letters";
}

TEST(GoMenu, PreferencesFollowsTheFontWithAMnemonicOfItsOwn) {
    const std::span<const MenuItem> items = GoMenuItems();
    const auto mnemonic = Mnemonic;
    size_t at = items.size();
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].id == CmdPreferences) at = i;
    }
    ASSERT_LT(at, items.size());
    // At index 0 the at - 1 below would wrap round to a huge unsigned index.
    ASSERT_GT(at, 0u);
    EXPECT_EQ(items[at - 1].id, CmdFont);
    EXPECT_EQ(items[at].text, u"Pr&eferences…");
    EXPECT_EQ(items[at].shortcut, u"Ctrl+,");
    const char16_t own = mnemonic(items[at].text);
    EXPECT_EQ(own, u'e');
    for (size_t i = 0; i < items.size(); ++i) {
        if (i != at && items[i].id != 0) {
            EXPECT_NE(mnemonic(items[i].text), own) << i;
        }
    }
}

TEST(ScrollBarTable, StepsFollowTheTable) {
    // Top row 10, at most 40, with 8 rows shown; a page is therefore 7 rows again.
    const ViewRows rows{10, 40, 8};
    struct Case {
        ScrollCode code;
        // The row the thumb stands at, which counts only for the two thumb codes. The step is its
        // distance from the top row: 25 - 10 = 15 and 3 - 10 = -7. EndScroll ignores its 30 and
        // gives 0.
        int32_t thumb;
        int32_t step;
    };
    const Case cases[] = {
        {ScrollCode::LineUp, 0, -1},
        {ScrollCode::LineDown, 0, 1},
        {ScrollCode::PageUp, 0, -7},
        {ScrollCode::PageDown, 0, 7},
        {ScrollCode::ThumbPosition, 25, 15},
        {ScrollCode::ThumbTrack, 3, -7},
        {ScrollCode::Top, 0, -10},
        {ScrollCode::Bottom, 0, 1},  // one line, not to the end
        {ScrollCode::EndScroll, 30, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ScrollBarStep(c.code, c.thumb, rows), c.step) << static_cast<int>(c.code);
    }
}

TEST(CommandLine, OnlyTheExactSwitchAsksForToday) {
    struct Case {
        // The whole line is compared without regard to case and without trimming, so a single
        // space before or after the switch is enough to make it something else.
        std::u16string_view line;
        bool today;
    };
    const Case cases[] = {
        {u"/today", true},    {u"/TODAY", true},        {u"/ToDaY", true},
        {u"/today x", false}, {u"/today ", false},      {u" /today", false},
        {u"", false},         {u"today", false},        {u"-today", false},
        {u"/todax", false},   {u"/today/today", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsStartWithTodaySwitch(c.line), c.today)
            << std::string(c.line.begin(), c.line.end());
    }
}

TEST(CommandNames, MenuAndButtonsNameOnlyCommands) {
    for (const MenuItem& item : GoMenuItems()) {
        if (item.id != 0) {
            EXPECT_NE(CommandName(item.id), nullptr) << item.id;
        }
    }
    // An ASSERT, because the lines below read element 6.
    ASSERT_EQ(BarButtons().size(), 7u);
    EXPECT_EQ(BarButtons()[6].command, CmdIndex);
    EXPECT_EQ(BarButtons()[6].tooltip, u"Choose Day");
    // The std::string makes this a comparison of the characters; two plain char pointers would be
    // compared by address.
    EXPECT_EQ(CommandName(CmdToday), std::string("CmdToday"));
    EXPECT_EQ(CommandName(4711), nullptr);
}

// What the menu, the bar and the shortcuts can send, the window's table must answer.
TEST(CommandNames, TheWindowAnswersEveryCommandItCanBeSent) {
    for (const MenuItem& item : GoMenuItems()) {
        if (item.id != 0) {
            EXPECT_TRUE(DayleafWindow::AnswersCommand(item.id)) << CommandName(item.id);
        }
    }
    for (const MenuItem& item : ViewMenuItems()) {
        if (item.id != 0) {
            EXPECT_TRUE(DayleafWindow::AnswersCommand(item.id)) << CommandName(item.id);
        }
    }
    // Every radio slot answers, and nothing just past them.
    EXPECT_TRUE(DayleafWindow::AnswersCommand(CmdThemeFirst + kChoiceSlots - 1));
    EXPECT_FALSE(DayleafWindow::AnswersCommand(CmdTextFirst + kChoiceSlots));
    for (const BarButton& button : BarButtons()) {
        EXPECT_TRUE(DayleafWindow::AnswersCommand(button.command)) << CommandName(button.command);
    }
    // Tries 256 key codes with 8 modifier sets, 2048 combinations in all. Bit 0 is Ctrl, bit 1 Alt
    // and bit 2 Shift, so a new shortcut is covered here without a case of its own.
    for (int vk = 0; vk < 256; ++vk) {
        for (int mods = 0; mods < 8; ++mods) {
            const uint16_t id = ShortcutCommand(vk, mods & 1, mods & 2, mods & 4);
            if (id != 0) {
                EXPECT_TRUE(DayleafWindow::AnswersCommand(id)) << CommandName(id);
            }
        }
    }
    EXPECT_FALSE(DayleafWindow::AnswersCommand(0));
    EXPECT_FALSE(DayleafWindow::AnswersCommand(4711));
}

TEST(SingleInstance, TheFirstInstanceDecidesByWhatIsActive) {
    // Either of the first two flags changes the outcome of a plain request: the first leads to
    // today's text, the second to no action, and with neither set the window is just brought
    // forward.
    EXPECT_EQ(DecideInstanceAction(true, false), InstanceAction::GoToToday);
    EXPECT_EQ(DecideInstanceAction(false, true), InstanceAction::Nothing);
    EXPECT_EQ(DecideInstanceAction(false, false), InstanceAction::BringToFront);
    // Coming forward on today: whatever is active, unless a dialog is open.
    constexpr auto kToday = InstanceRequest::FrontOnToday;
    EXPECT_EQ(DecideInstanceAction(true, false, kToday), InstanceAction::FrontOnToday);
    EXPECT_EQ(DecideInstanceAction(false, false, kToday), InstanceAction::FrontOnToday);
    // The fourth argument, an open dialog, reduces the request to bringing the window forward. It
    // does so even with the second flag set, which would stop a plain request altogether.
    EXPECT_EQ(DecideInstanceAction(false, true, kToday, true), InstanceAction::BringToFront);
    EXPECT_EQ(DecideInstanceAction(false, false, kToday, true), InstanceAction::BringToFront);
}

TEST(SingleInstance, RequestsAreReadWholeAndExactly) {
    struct Case {
        std::string_view got;
        // Partial means that the bytes so far are the beginning of a request, so more may follow;
        // even no bytes at all count. Whole needs the closing line feed and nothing after it.
        // Stray can no longer become a request, whatever comes next.
        RequestRead read;
        InstanceRequest kind;
    } cases[] = {
        {"", RequestRead::Partial, {}},
        {"dayleaf front-o", RequestRead::Partial, {}},
        {"dayleaf front-or-today\n", RequestRead::Whole, InstanceRequest::FrontOrToday},
        {"dayleaf front-on-today\n", RequestRead::Whole, InstanceRequest::FrontOnToday},
        {"dayleaf front-on-today", RequestRead::Partial, {}},
        {"dayleaf front-on-today\nx", RequestRead::Stray, {}},
        {"dayleaf front-or-today\r\n", RequestRead::Stray, {}},
        {"dayleaf front-xx", RequestRead::Stray, {}},
        {std::string_view("dayleaf\0", 8), RequestRead::Stray, {}},
    };
    for (const Case& c : cases) {
        InstanceRequest kind = InstanceRequest::FrontOrToday;
        // Starts from a marker value when no request is expected, so that the last check can show
        // that the output was left untouched.
        if (c.read != RequestRead::Whole) kind = static_cast<InstanceRequest>(7);
        const InstanceRequest before = kind;
        EXPECT_EQ(ReadInstanceRequest(c.got, &kind), c.read) << c.got;
        EXPECT_EQ(kind, c.read == RequestRead::Whole ? c.kind : before) << c.got;
    }
}

// Gives each test a new folder under /tmp that stands in for the system's temporary folder, and
// removes it with its contents afterwards. The socket folders are made inside it, apart from those
// of a running program.
class SocketFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // A writable array and not a pointer to a literal, because mkdtemp puts the real name in
        // place of the X characters.
        char pattern[] = "/tmp/dayleaf-sock-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(root_); }
    std::string root_;
};

TEST_F(SocketFolder, PrivateRuntimeFolderIsUsed) {
    const std::string run = root_ + "/run";
    ASSERT_EQ(mkdir(run.c_str(), 0700), 0);
    std::string why;
    // The arguments are the runtime folder, the parent for a fallback folder, the user id and the
    // display key. With an empty key the file name has no "@" part.
    const auto path = InstanceSocketPath(run.c_str(), root_.c_str(), getuid(), "", &why);
    ASSERT_TRUE(path);
    EXPECT_EQ(*path, run + "/Dayleaf-English");
}

// Each graphical session has its own socket; forms of one display name share it.
TEST(SingleInstance, TheDisplayKeysTheInstance) {
    struct Case {
        const char* platform;
        const char* display;
        const char* wayland;
        const char* runtime;
        // The platform decides which variables count: xcb ignores the Wayland name and wayland
        // ignores DISPLAY. For X11 the screen number and a "unix" host are dropped, so "unix:1.2"
        // and ":1" agree. A Wayland name is joined to the runtime folder unless it is absolute,
        // with wayland-0 as the default. The key is empty when the display cannot be told.
        const char* key;
    } cases[] = {
        {"xcb", ":1", nullptr, "/run/user/7", "x11:1"},
        {"xcb", ":1.0", nullptr, nullptr, "x11:1"},
        {"xcb", "unix:1.2", nullptr, nullptr, "x11:1"},
        {"xcb", ":2", "wayland-0", nullptr, "x11:2"},
        {"xcb", "localhost:10.0", nullptr, nullptr, "x11localhost:10"},
        {"xcb", "", nullptr, nullptr, ""},
        {"xcb", nullptr, nullptr, nullptr, ""},
        {"wayland", ":0", "wayland-1", "/run/user/7", "wayland:/run/user/7/wayland-1"},
        {"wayland-egl", nullptr, nullptr, "/run/user/7", "wayland:/run/user/7/wayland-0"},
        {"wayland", nullptr, "/run/user/7/wayland-1", "/elsewhere",
         "wayland:/run/user/7/wayland-1"},
        {"wayland", nullptr, "wayland-1", nullptr, ""},
        {"offscreen", ":1", "wayland-0", "/run/user/7", "offscreen"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(InstanceDisplayKey(c.platform, c.display, c.wayland, c.runtime), c.key)
            << c.platform << " " << (c.display ? c.display : "(none)") << " "
            << (c.wayland ? c.wayland : "(none)");
    }
}

TEST_F(SocketFolder, EachDisplayHasItsOwnSocketThatFitsAnAddress) {
    const std::string run = root_ + "/run";
    ASSERT_EQ(mkdir(run.c_str(), 0700), 0);
    std::string why;
    // A refused path becomes an empty string, which then fails the comparisons with a real path.
    const auto path = [&](std::string_view key) {
        return InstanceSocketPath(run.c_str(), root_.c_str(), getuid(), key, &why).value_or("");
    };
    EXPECT_EQ(path("x11:1"), run + "/Dayleaf-English@x11:1");
    EXPECT_EQ(path("wayland:/run/user/7/wayland-0"),
              run + "/Dayleaf-English@wayland:%2Frun%2Fuser%2F7%2Fwayland-0");
    // The length is given because the key holds a NUL. A slash has to be escaped or it would act
    // as a folder separator, and "%" too, or a key with a literal "%2F" would get the same name as
    // one with a slash.
    EXPECT_EQ(path(std::string_view("a b\x00/%", 6)), run + "/Dayleaf-English@a%20b%00%2F%25");
    EXPECT_NE(path("x11:1"), path("x11:2"));
    const std::string longKey = "wayland:/" + std::string(200, 'w');
    const std::string longPath = path(longKey);
    EXPECT_TRUE(longPath.starts_with(run + "/Dayleaf-English@")) << longPath;
    // Strictly less, which leaves a byte of sun_path for the closing 0. The key alone has 209
    // characters, more than the 108 bytes Linux has there.
    EXPECT_LT(longPath.size(), sizeof(sockaddr_un::sun_path));
    // The keys differ only in their last character, so cutting the name short would not be enough.
    // The same key must also give the same path each time, or a second start would not find the
    // first.
    EXPECT_NE(longPath, path(longKey + "x"));
    EXPECT_EQ(path(longKey), longPath);
}

TEST_F(SocketFolder, OpenRuntimeFolderFallsBackToAnOwnerOnlyFolder) {
    const std::string run = root_ + "/run";
    ASSERT_EQ(mkdir(run.c_str(), 0700), 0);
    // Sets the mode with chmod because the umask does not affect it, as it does the mode given to
    // mkdir. Read access for others is enough for the runtime folder to be passed over.
    ASSERT_EQ(chmod(run.c_str(), 0755), 0);
    std::string why;
    const auto path = InstanceSocketPath(run.c_str(), root_.c_str(), getuid(), "", &why);
    ASSERT_TRUE(path);
    const std::string dir = root_ + "/dayleaf-" + std::to_string(getuid());
    EXPECT_EQ(*path, dir + "/Dayleaf-English");
    struct stat st {};
    ASSERT_EQ(stat(dir.c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also holds.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(SocketFolder, FolderOthersMayEnterIsRefused) {
    const std::string dir = root_ + "/dayleaf-" + std::to_string(getuid());
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    // An existing folder with the wrong mode is refused, not repaired, and no other place is
    // tried. The caller gets no path and the reason in why.
    ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
    std::string why;
    EXPECT_FALSE(InstanceSocketPath(nullptr, root_.c_str(), getuid(), "x11:1", &why));
    EXPECT_FALSE(why.empty());
    // A symbolic link in its place is refused too.
    std::filesystem::remove(dir);
    const std::string elsewhere = root_ + "/elsewhere";
    // The target is private and owned by the same user, so the link itself is the only thing left
    // to refuse. The empty runtime folder below counts as none, like the nullptr above.
    ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);
    ASSERT_EQ(symlink(elsewhere.c_str(), dir.c_str()), 0);
    EXPECT_FALSE(InstanceSocketPath("", root_.c_str(), getuid(), "x11:1", &why));
}

}  // namespace
