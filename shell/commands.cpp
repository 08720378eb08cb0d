// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Command, menu, button, key and scroll-bar tables of the main window.
#include "shell/commands.h"

#include <iterator>
#include <string>
#include <vector>

#include "textview/view_draw.h"

namespace {

// Keeps the main window's menus, buttons and shortcuts as constant tables, and turns keys,
// scroll-bar codes and command-line words into answers for a caller. Nothing here runs a command
// or keeps state between calls: the functions return an id, an action, a step in rows or the rest
// of a text. ShortcutCommand looks at the modifier keys, while DecideKey sees the bare key and the
// view's rows. The key names in the menus are plain text apart from the shortcut tables, so
// changing a key means changing both.
struct CommandNameEntry {
    uint16_t id;
    const char* name;
    uint16_t span = 1;  // the ids from id on that the command answers
};
// A new command needs a row here, both for CommandName and for the check of ids below. The last
// three rows each cover kChoiceSlots ids, so every choice in such a run shares one name.
constexpr CommandNameEntry kCommandNames[] = {
    {CmdMenu, "CmdMenu"},
    {CmdAbout, "CmdAbout"},
    {CmdCheckUpdates, "CmdCheckUpdates"},
    {CmdFont, "CmdFont"},
    {CmdPreferences, "CmdPreferences"},
    {CmdIndex, "CmdIndex"},
    {CmdBookmark, "CmdBookmark"},
    {CmdCalendar, "CmdCalendar"},
    {CmdToday, "CmdToday"},
    {CmdPrevDay, "CmdPrevDay"},
    {CmdNextDay, "CmdNextDay"},
    {CmdSearch, "CmdSearch"},
    {CmdSearchAgain, "CmdSearchAgain"},
    {CmdCopy, "CmdCopy"},
    {CmdAppendClipboard, "CmdAppendClipboard"},
    {CmdExit, "CmdExit"},
    {CmdZoomIn, "CmdZoomIn"},
    {CmdZoomOut, "CmdZoomOut"},
    {CmdZoomDefault, "CmdZoomDefault"},
    {CmdMarkRead, "CmdMarkRead"},
    {CmdNextUnread, "CmdNextUnread"},
    {CmdReadAloud, "CmdReadAloud"},
    {CmdPauseReading, "CmdPauseReading"},
    {CmdSentenceBack, "CmdSentenceBack"},
    {CmdSentenceNext, "CmdSentenceNext"},
    {CmdParagraphBack, "CmdParagraphBack"},
    {CmdParagraphNext, "CmdParagraphNext"},
    {CmdGoToVerse, "CmdGoToVerse"},
    {CmdCatchUp, "CmdCatchUp"},
    {CmdYear, "CmdYear"},
    {CmdFullScreen, "CmdFullScreen"},
    {CmdThemeFirst, "CmdTheme", kChoiceSlots},
    {CmdTextFirst, "CmdText", kChoiceSlots},
    {CmdParallelFirst, "CmdParallel", kChoiceSlots},
};
// Every command its own id: two with one id would run each other's handler.
constexpr bool IdsDiffer() {
    for (size_t i = 0; i < std::size(kCommandNames); ++i) {
        for (size_t j = i + 1; j < std::size(kCommandNames); ++j) {
            const CommandNameEntry& a = kCommandNames[i];
            const CommandNameEntry& b = kCommandNames[j];
            // Two runs overlap when each starts before the other ends. A run of 10 from 100
            // clashes with id 109 (109 < 110) but not with 110. The sums are ints, so they do not
            // wrap at 16 bits.
            if (a.id < b.id + b.span && b.id < a.id + a.span) return false;
        }
    }
    return true;
}
// Stops the build on a clash, but only among the ids listed in kCommandNames.
static_assert(IdsDiffer(), "two commands share an id");

constexpr MenuItem kGoMenu[] = {
    {CmdAbout, u"&About", u""},
    {CmdCheckUpdates, u"Check For &Updates", u""},
    {CmdFont, u"F&ont", u"Ctrl+F"},
    {CmdPreferences, u"Pr&eferences…", u"Ctrl+,"},
    {0, u"", u""},
    {CmdIndex, u"&Index", u"Ctrl+I"},
    {CmdBookmark, u"&Bookmark", u"Ctrl+B"},
    {CmdMarkRead, u"&Mark as Read", u"Ctrl+R"},
    {CmdCalendar, u"&Calendar", u"Ctrl+D"},
    {CmdGoToVerse, u"Go to &Verse\u2026", u"Ctrl+G"},
    {0, u"", u""},
    {CmdToday, u"&Today", u"Ctrl+Home"},
    {CmdPrevDay, u"&Previous day", u""},
    {CmdNextDay, u"&Next day", u""},
    {CmdNextUnread, u"Next Unrea&d", u"Ctrl+U"},
    {CmdCatchUp, u"Catc&h Up…", u""},
    {CmdYear, u"&Year at a Glance…", u""},
    {0, u"", u""},
    {CmdSearch, u"&Search", u"Alt+F3"},
    {CmdSearchAgain, u"Search A&gain", u"F3"},
    {0, u"", u""},
    {CmdCopy, u"&Copy", u"Ctrl+C"},
    {CmdAppendClipboard, u"&Append to ClipBoard", u"Ctrl+E"},
    {0, u"", u""},
    {CmdReadAloud, u"&Read Aloud", u"Ctrl+Shift+R"},
    {CmdPauseReading, u"Pause Reading A&loud", u"Ctrl+Shift+P"},
    {CmdSentenceBack, u"Bac&k a Sentence", u"Ctrl+Shift+Left"},
    {CmdSentenceNext, u"&Forward a Sentence", u"Ctrl+Shift+Right"},
    {CmdParagraphBack, u"Back a Paragraph", u"Ctrl+Shift+Up"},
    {CmdParagraphNext, u"Forward a Paragraph", u"Ctrl+Shift+Down"},
    {0, u"", u""},
    {CmdExit, u"E&xit", u"Ctrl+Q"},
};

// The theme, text and parallel text rows carry the first id of their runs, not a command for one
// choice.
constexpr MenuItem kViewMenu[] = {
    {CmdThemeFirst, u"&Theme", u""},
    {0, u"", u""},
    {CmdZoomIn, u"Zoom &In", u"Ctrl+Plus"},
    {CmdZoomOut, u"Zoom &Out", u"Ctrl+Minus"},
    {CmdZoomDefault, u"&Actual Size", u"Ctrl+0"},
    {0, u"", u""},
    {CmdTextFirst, u"Te&xt", u""},
    {CmdParallelFirst, u"&Parallel Text", u""},
    {0, u"", u""},
    {CmdFullScreen, u"&Full Screen", u"F11"},
};

constexpr BarButton kButtons[] = {
    {0, CmdPrevDay, u"Previous Day"}, {1, CmdToday, u"Today"},
    {2, CmdNextDay, u"Next Day"},     {3, CmdFont, u"Choose Font"},
    {4, CmdSearch, u"Search"},        {5, CmdSearchAgain, u"Search Again"},
    {6, CmdIndex, u"Choose Day"},
};

// There is no field for Shift: which table a row stands in decides that. Letters are given as
// capitals.
struct Shortcut {
    int vk;
    bool ctrl;
    bool alt;
    uint16_t command;
};
// Ctrl and Alt must both match exactly, which is how F3 and Alt+F3 can stand for different
// commands.
constexpr Shortcut kShortcuts[] = {
    {'F', true, false, CmdFont},          {'I', true, false, CmdIndex},
    {'D', true, false, CmdCalendar},      {VkHome, true, false, CmdToday},
    {VkF3, false, true, CmdSearch},       {VkF3, false, false, CmdSearchAgain},
    {'C', true, false, CmdCopy},          {'E', true, false, CmdAppendClipboard},
    {'Q', true, false, CmdExit},          {VkComma, true, false, CmdPreferences},
    {'B', true, false, CmdBookmark},      {'R', true, false, CmdMarkRead},
    {'U', true, false, CmdNextUnread},    {'G', true, false, CmdGoToVerse},
    {VkF11, false, false, CmdFullScreen},
};
// Matched with or without Shift, since on many keyboards the plus sign itself needs Shift.
constexpr Shortcut kZoomShortcuts[] = {
    {VkPlus, true, false, CmdZoomIn},
    {VkMinus, true, false, CmdZoomOut},
    {VkDigit0, true, false, CmdZoomDefault},
};
// Searched only while Shift is down, so Ctrl+R can mark a day as read and Ctrl+Shift+R read aloud.
constexpr Shortcut kShiftShortcuts[] = {
    {'R', true, false, CmdReadAloud},       {'P', true, false, CmdPauseReading},
    {VkLeft, true, false, CmdSentenceBack}, {VkRight, true, false, CmdSentenceNext},
    {VkUp, true, false, CmdParagraphBack},  {VkDown, true, false, CmdParagraphNext},
};

}  // namespace

// Any id within a run gives the name of the run; an id in no row gives null, which the caller must
// expect.
const char* CommandName(uint16_t id) {
    for (const CommandNameEntry& e : kCommandNames) {
        if (id >= e.id && id < e.id + e.span) return e.name;
    }
    return nullptr;
}

std::span<const MenuItem> GoMenuItems() { return kGoMenu; }
std::span<const MenuItem> ViewMenuItems() { return kViewMenu; }

// CmdReadAloud is not among these: they are the pause and the four moves by sentence or paragraph.
bool IsReadingCommand(uint16_t id) {
    return id == CmdPauseReading || id == CmdSentenceBack || id == CmdSentenceNext ||
           id == CmdParagraphBack || id == CmdParagraphNext;
}
std::span<const BarButton> BarButtons() { return kButtons; }

// `taken` carries the letters in use from one label to the next, in lower case, so pass the same
// string for every label of a menu. With "t" taken, "Text" becomes "T&ext" and `taken` becomes
// "te".
std::u16string WithMnemonic(std::u16string_view label, std::u16string& taken) {
    const auto fold = [](char16_t c) {
        return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
    };
    const auto usable = [](char16_t c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
    };
    // Staying at the label's length means no free letter or digit was found; the label then gets
    // no mnemonic.
    size_t at = label.size();
    for (size_t i = 0; i < label.size(); ++i) {
        if (usable(label[i]) && taken.find(fold(label[i])) == std::u16string::npos) {
            at = i;
            break;
        }
    }
    std::u16string out;
    for (size_t i = 0; i < label.size(); ++i) {
        if (i == at) {
            out += u'&';
            taken += fold(label[i]);
        }
        out += label[i];
        // An & of the label itself is doubled so that it is not read as a mnemonic mark: "Q&A"
        // with nothing taken gives "&Q&&A".
        if (label[i] == u'&') out += u'&';
    }
    return out;
}

// Modifiers are not passed in, so Ctrl+Home would look like Home here; ask ShortcutCommand first.
KeyAction DecideKey(int vk, const ViewRows& rows, uint32_t flags, bool haveSearchText) {
    const int32_t page = PageStep(PageStepMode(flags), rows.drawnRows);
    switch (vk) {
        case VkReturn:
            // Return without a search text still counts as handled, with nothing to scroll.
            return {haveSearchText ? KeyActionKind::SearchNext : KeyActionKind::Handled, 0};
        case VkPageUp: return {KeyActionKind::Scroll, -page};
        case VkPageDown: return {KeyActionKind::Scroll, page};
        // Steps are relative, so the way to the top is -topRow: from row 12 it is -12. At the top
        // already, it asks for a page back instead.
        case VkHome: return {KeyActionKind::Scroll, rows.topRow != 0 ? -rows.topRow : -page};
        // maxTopRow serves as a step, not a target: from row 5 with a maxTopRow of 40 it asks for
        // 40 where 35 would do, so whoever scrolls must stop at the last row.
        case VkEnd: return {KeyActionKind::Scroll, rows.maxTopRow != 0 ? rows.maxTopRow : page};
        case VkLeft: return {KeyActionKind::DayStep, -1};
        case VkRight: return {KeyActionKind::DayStep, 1};
        case VkUp: return {KeyActionKind::Scroll, -1};
        case VkDown: return {KeyActionKind::Scroll, 1};
        default: return {};
    }
}

uint16_t ShortcutCommand(int vk, bool ctrl, bool alt, bool shift) {
    // The zoom keys come before the test of Shift, or Ctrl with a shifted plus would be lost in
    // the Shift table.
    for (const Shortcut& s : kZoomShortcuts) {
        if (s.vk == vk && s.ctrl == ctrl && s.alt == alt) return s.command;
    }
    if (shift) {
        for (const Shortcut& s : kShiftShortcuts) {
            if (s.vk == vk && s.ctrl == ctrl && s.alt == alt) return s.command;
        }
        // No falling back to the plain table: Ctrl+Shift+F is no shortcut, although Ctrl+F is.
        return 0;
    }
    for (const Shortcut& s : kShortcuts) {
        if (s.vk == vk && s.ctrl == ctrl && s.alt == alt) return s.command;
    }
    return 0;
}

int32_t ScrollBarStep(ScrollCode code, int32_t thumb, const ViewRows& rows) {
    switch (code) {
        case ScrollCode::LineUp: return -1;
        case ScrollCode::LineDown: return 1;
        // A page keeps one row of the old view in sight: with 20 rows drawn the step is 19 either
        // way.
        case ScrollCode::PageUp: return 1 - rows.drawnRows;
        case ScrollCode::PageDown: return rows.drawnRows - 1;
        case ScrollCode::ThumbPosition:
        // The thumb gives a row to go to; taking topRow away makes it a step like the others.
        case ScrollCode::ThumbTrack: return thumb - rows.topRow;
        case ScrollCode::Top: return -rows.topRow;
        case ScrollCode::Bottom: return 1;
        default: return 0;
    }
}

// Cuts every "--text ID" and "--text=ID" out of the line and returns the rest; the last one given
// wins. "--text web /today" gives the id "web" and leaves "/today".
std::u16string TakeTextSwitch(std::u16string_view commandLine, std::string* id, bool* given) {
    struct Word {
        size_t begin, end;
    };
    // Words are kept as positions so that the blanks between them can be copied unchanged. Only
    // the space divides words; quotes and tabs are ordinary characters.
    std::vector<Word> words;
    size_t at = 0;
    while (at < commandLine.size()) {
        while (at < commandLine.size() && commandLine[at] == u' ') ++at;
        size_t end = at;
        while (end < commandLine.size() && commandLine[end] != u' ') ++end;
        if (end > at) words.push_back({at, end});
        at = end;
    }
    id->clear();
    *given = false;
    // What is not the option comes back as it was given: blanks around "/today" keep it from
    // being the switch.
    std::u16string rest;
    size_t kept = 0;  // commandLine[kept, ...) is not yet copied or dropped
    constexpr std::u16string_view kOption = u"--text";
    for (size_t i = 0; i < words.size(); ++i) {
        const std::u16string_view word =
            commandLine.substr(words[i].begin, words[i].end - words[i].begin);
        std::u16string_view value;
        size_t last = i;
        if (word == kOption) {
            // As the last word, "--text" has no value: *given becomes true with an empty id, which
            // tells it from a line without the option.
            if (i + 1 < words.size()) {
                last = i + 1;
                value = commandLine.substr(words[last].begin, words[last].end - words[last].begin);
            }
        } else if (word.starts_with(u"--text=")) {
            value = word.substr(kOption.size() + 1);
        } else {
            continue;
        }
        *given = true;
        id->clear();
        // Each unit beyond ASCII becomes a '?'. Dropping it could turn the id into a different,
        // valid-looking one.
        for (char16_t c : value) id->push_back(c < 0x80 ? static_cast<char>(c) : '?');
        // The option goes with the one blank that joined it to the word before (or, first on
        // the line, to the word after).
        size_t from = words[i].begin;
        size_t to = words[last].end;
        // from > kept means there is uncopied text before the option, and its last character is a
        // blank. So "a --text=x b" leaves "a b", with one blank.
        if (from > kept) {
            --from;
        } else if (to < commandLine.size()) {
            ++to;
        }
        rest.append(commandLine.substr(kept, from - kept));
        kept = to;
        // Steps over the value, so a value that looks like an option is not read as one.
        i = last;
    }
    rest.append(commandLine.substr(std::min(kept, commandLine.size())));
    return rest;
}

// Exact in case and blanks, unlike "/today" below, which may be in any case.
bool IsShowTodaySwitch(std::u16string_view commandLine) { return commandLine == u"--show-today"; }

bool IsStartWithTodaySwitch(std::u16string_view commandLine) {
    constexpr std::u16string_view kSwitch = u"/today";
    // The switch must be the whole line, so a blank at either end makes it something else. Equal
    // lengths also keep the index below in range.
    if (commandLine.size() != kSwitch.size()) return false;
    for (size_t i = 0; i < kSwitch.size(); ++i) {
        char16_t c = commandLine[i];
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
        if (c != kSwitch[i]) return false;
    }
    return true;
}
