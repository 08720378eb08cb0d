// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The command vocabulary of the main window: command ids, the "Go" menu, the seven bar buttons,
// the key table with its shortcut combinations, the scroll-bar step table and the "/today" switch.
// Plain tables and decisions; the Qt window carries them out.
#pragma once
#ifndef DAYLEAF_SEES_SHELL
#error "shell/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <cstdint>
#include <span>
#include <string_view>

inline constexpr uint16_t CmdMenu = 40001;
inline constexpr uint16_t CmdAbout = 40004;
inline constexpr uint16_t CmdCheckUpdates = 129;
inline constexpr uint16_t CmdFont = 40006;
inline constexpr uint16_t CmdIndex = 119;
inline constexpr uint16_t CmdBookmark = 123;
inline constexpr uint16_t CmdCalendar = 107;
inline constexpr uint16_t CmdToday = 108;
inline constexpr uint16_t CmdPrevDay = 110;
inline constexpr uint16_t CmdNextDay = 109;
inline constexpr uint16_t CmdSearch = 116;
inline constexpr uint16_t CmdSearchAgain = 117;
inline constexpr uint16_t CmdCopy = 40007;
inline constexpr uint16_t CmdAppendClipboard = 40009;
inline constexpr uint16_t CmdExit = 40005;
// Zoom keys: no menu items.
inline constexpr uint16_t CmdZoomIn = 40101;
inline constexpr uint16_t CmdZoomOut = 40102;
inline constexpr uint16_t CmdZoomDefault = 40103;
inline constexpr uint16_t CmdPreferences = 40010;
inline constexpr uint16_t CmdMarkRead = 40201;
inline constexpr uint16_t CmdNextUnread = 40202;
inline constexpr uint16_t CmdGoToVerse = 40206;
inline constexpr uint16_t CmdReadAloud = 40203;  // a check item: on while the lesson is read
// While reading aloud: pause or resume, and steps by a sentence or a paragraph.
inline constexpr uint16_t CmdPauseReading = 40301;
inline constexpr uint16_t CmdSentenceBack = 40302;
inline constexpr uint16_t CmdSentenceNext = 40303;
inline constexpr uint16_t CmdParagraphBack = 40304;
inline constexpr uint16_t CmdParagraphNext = 40305;
inline constexpr uint16_t CmdCatchUp = 40204;
inline constexpr uint16_t CmdYear = 40205;
inline constexpr uint16_t CmdFullScreen = 40207;  // a check item: on while reading full screen
// The radio items of the View menu: the first id of a run of kChoiceSlots, one id per theme or
// built text, in the order of their tables.
inline constexpr uint16_t kChoiceSlots = 32;
inline constexpr uint16_t CmdThemeFirst = 40400;
inline constexpr uint16_t CmdTextFirst = 40440;
// The parallel text: CmdParallelFirst is None, then one id per built text.
inline constexpr uint16_t CmdParallelFirst = 40480;

// The name a command id goes by ("CmdToday"), or nullptr for an id that is not a command.
const char* CommandName(uint16_t id);

// Menu 102: one pop-up; an item with id 0 is a separator. shortcut is the right-aligned label
// (empty when the item has none).
struct MenuItem {
    uint16_t id;
    std::u16string_view text;
    std::u16string_view shortcut;
};
inline constexpr std::u16string_view kMenuTitle = u"&Go";      // the pop-up in menu 102
inline constexpr std::u16string_view kMenuButtonText = u"Go";  // string 302, the bar's button
std::span<const MenuItem> GoMenuItems();
// The items after Read Aloud that the menu shows only while reading.
bool IsReadingCommand(uint16_t id);
// The Pause item's text once paused.
inline constexpr std::u16string_view kResumeReadingText = u"Resume Reading A&loud";

// The "View" pop-up after "Go". The items CmdThemeFirst, CmdTextFirst and CmdParallelFirst are
// submenus whose radio items the window makes from the theme and text tables.
inline constexpr std::u16string_view kViewMenuTitle = u"&View";
inline constexpr std::u16string_view kViewMenuButtonText = u"View";
std::span<const MenuItem> ViewMenuItems();
// The Parallel Text item's label while the window has no room for two columns.
inline constexpr std::u16string_view kParallelTooNarrowText = u"&Parallel Text (window too narrow)";

// The label with a mnemonic on its first letter or digit not yet in `taken` (which gets it), a
// literal '&' doubled; without a free one, no mnemonic.
std::u16string WithMnemonic(std::u16string_view label, std::u16string& taken);

// The buttons after the menu, in bar order; image is the index in the 16x16 strip.
struct BarButton {
    int image;
    uint16_t command;
    std::u16string_view tooltip;
};
std::span<const BarButton> BarButtons();

// Virtual-key codes of the keys the main window looks at.
enum : int {
    VkReturn = 0x0D,
    VkEscape = 0x1B,
    VkPageUp = 0x21,
    VkPageDown = 0x22,
    VkEnd = 0x23,
    VkHome = 0x24,
    VkLeft = 0x25,
    VkUp = 0x26,
    VkRight = 0x27,
    VkDown = 0x28,
    VkF3 = 0x72,
    VkF11 = 0x7A,
    VkDigit0 = '0',
    VkPlus = 0xBB,   // the "=" and "+" key, and the keypad's plus
    VkMinus = 0xBD,  // the "-" key, and the keypad's minus
    VkComma = 0xBC,
};

// The rows of the view that the key and scroll decisions look at.
struct ViewRows {
    int32_t topRow = 0;
    int32_t maxTopRow = 0;
    int32_t drawnRows = 0;
};

enum class KeyActionKind {
    None,        // not handled
    Handled,     // handled, nothing to do (Return with no search text)
    SearchNext,  // as CmdSearchAgain
    Scroll,      // ScrollBy(amount), then UpdateScrollBar
    DayStep,     // GoToDay(current fixed day + amount)
};
struct KeyAction {
    KeyActionKind kind = KeyActionKind::None;
    int32_t amount = 0;
};

// The key table: what a key-down of vk does (page keys step by PageStep of PageStepMode).
KeyAction DecideKey(int vk, const ViewRows& rows, uint32_t flags, bool haveSearchText);

// The combinations behind the menu's shortcut labels: the command for vk with the given
// modifiers, or 0. Plain keys of the key table never match, so the table keeps them. The zoom
// keys take Ctrl with or without Shift (Ctrl+Plus is Ctrl+Shift+= on many keyboards); Read
// Aloud is Ctrl+Shift+R, its pause Ctrl+Shift+P, its steps Ctrl+Shift and an arrow; Full Screen
// is F11 alone.
uint16_t ShortcutCommand(int vk, bool ctrl, bool alt, bool shift);

enum class ScrollCode {
    LineUp = 0,
    LineDown = 1,
    PageUp = 2,
    PageDown = 3,
    ThumbPosition = 4,
    ThumbTrack = 5,
    Top = 6,
    Bottom = 7,
    EndScroll = 8,
};

// The line step of a scroll-bar request (thumb is the thumb position for the thumb codes).
int32_t ScrollBarStep(ScrollCode code, int32_t thumb, const ViewRows& rows);

// Whether the command line (the arguments after the program name, joined by single blanks)
// asks for today: exactly "/today", letter case ignored.
bool IsStartWithTodaySwitch(std::u16string_view commandLine);
// Whether it asks for today in front: exactly "--show-today". A running reader then comes
// forward on today (what the reminder's notification runs), else the start shows today.
bool IsShowTodaySwitch(std::u16string_view commandLine);
// Takes "--text ID" or "--text=ID" out of the command line: *id gets ID ("" when there is none,
// "--text" alone gives "--text" with nothing after it as an empty id and *given true) and the
// rest of the line comes back as it was, less the option and one blank beside it.
std::u16string TakeTextSwitch(std::u16string_view commandLine, std::string* id, bool* given);
