// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Where the main window opens, over tables of screen layouts: the first page, a stored place
// that is still on a screen, one partly off, and one on a screen that is gone.
#include "shell/window_placement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

// Changing kEm or kExtra moves kPageWidth with it, but literals in the tables stay put: 393 is
// (1280 - 494) / 2, and 494 and 814 are spelled out in the second test, so those need recomputing
// by hand.
constexpr int kEm = 12;
constexpr int kExtra = 14;                 // a scroll bar
constexpr int kPageWidth = 40 * kEm + 14;  // 494
const PlaceRect kLaptop{0, 0, 1280, 900};  // available areas, panels taken off
// Starts at x = 1280, exactly where kLaptop ends, so a window from 1000 to 1600 lies across both
// screens with no gap between them.
const PlaceRect kRightMonitor{1280, 0, 1920, 1040};
// Covers x from -1920 up to 0 and starts 200 pixels down, so code that takes the origin for the
// top left of every screen fails here.
const PlaceRect kLeftMonitor{-1920, 200, 1920, 1080};
// 85 percent of 300 is 255, less than the smallest window height of 268, so the minimum decides
// the height and the top becomes (300 - 268) / 2 = 16.
const PlaceRect kSmallScreen{0, 0, 400, 300};

// Gives for example "393,67 494x765". Comparing strings lets a failed check print both rectangles
// in readable form.
std::string Text(const PlaceRect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.width) +
           "x" + std::to_string(r.height);
}

}  // namespace

TEST(WindowPlacement, OverScreenLayouts) {
    struct Case {
        const char* name;
        std::vector<PlaceRect> screens;
        // Index into screens, and it may lie past the end. It matters when there is no usable
        // stored place: a stored window still on a screen stays there even when the pointer is on
        // another one.
        size_t pointer;
        // nullopt reaches PlaceWindow as a null pointer, while a rectangle of zero size arrives as
        // a real pointer; both must lead to the first page.
        std::optional<PlaceRect> stored;
        // A first page takes 85 percent of the screen's height and is centred with halves dropped:
        // on kLaptop 900 gives 765, and (900 - 765) / 2 gives 67. A window partly off keeps its
        // size and moves just far enough: 600 wide at 1000 ends at 1600, so its left becomes 1280
        // - 600 = 680.
        PlaceRect expected;
    } cases[] = {
        {"first start: a page centred on the only screen",
         {kLaptop},
         0,
         std::nullopt,
         {393, 67, kPageWidth, 765}},
        {"first start: on the screen the pointer is on, not the first",
         {kLaptop, kRightMonitor},
         1,
         std::nullopt,
         {1280 + (1920 - kPageWidth) / 2, 78, kPageWidth, 884}},
        {"first start: a screen left of and below the first",
         {kLaptop, kLeftMonitor},
         1,
         std::nullopt,
         {-1920 + (1920 - kPageWidth) / 2, 200 + 81, kPageWidth, 918}},
        {"first start: a pointer index beyond the screens takes the first",
         {kLaptop},
         7,
         std::nullopt,
         {393, 67, kPageWidth, 765}},
        {"first start: a small screen bounds the page, down to the smallest window",
         {kSmallScreen},
         0,
         std::nullopt,
         {0, 16, 400, 268}},
        {"an empty stored place is none",
         {kLaptop},
         0,
         PlaceRect{50, 50, 0, 0},
         {393, 67, kPageWidth, 765}},
        {"stored on the screen: as stored",
         {kLaptop},
         0,
         PlaceRect{10, 20, 700, 500},
         {10, 20, 700, 500}},
        {"stored on a second screen that is still there",
         {kLaptop, kRightMonitor},
         0,
         PlaceRect{1500, 100, 800, 900},
         {1500, 100, 800, 900}},
        {"stored across two screens: left as it is",
         {kLaptop, kRightMonitor},
         0,
         PlaceRect{1000, 50, 600, 700},
         {1000, 50, 600, 700}},
        {"stored at negative coordinates on a left screen",
         {kLaptop, kLeftMonitor},
         0,
         PlaceRect{-1500, 300, 600, 700},
         {-1500, 300, 600, 700}},
        {"stored on a screen that is gone: its size centred on the pointer's screen",
         {kLaptop},
         0,
         PlaceRect{1500, 100, 800, 700},
         {240, 100, 800, 700}},
        {"stored on a gone screen, larger than the one left: fits it",
         {kLaptop},
         0,
         PlaceRect{1400, 0, 1800, 1000},
         {0, 0, 1280, 900}},
        {"stored on a gone screen while the pointer is on another",
         {kLaptop, kLeftMonitor},
         0,
         PlaceRect{3300, 100, 800, 700},
         {240, 100, 800, 700}},
        {"stored partly off the right edge: moved in",
         {kLaptop},
         0,
         PlaceRect{1000, 100, 600, 500},
         {680, 100, 600, 500}},
        {"stored above the top: moved down to it",
         {kLaptop},
         0,
         PlaceRect{100, -50, 600, 500},
         {100, 0, 600, 500}},
        {"stored larger than a screen that shrank: fitted to it",
         {kLaptop},
         0,
         PlaceRect{100, 100, 1900, 1000},
         {0, 0, 1280, 900}},
        {"stored half off one of two mirrored screens: moved in",
         {kLaptop, kLaptop},
         0,
         PlaceRect{1000, 100, 560, 500},
         {720, 100, 560, 500}},
        {"partly off, into the screen holding most of it",
         {kLaptop, kRightMonitor},
         0,
         PlaceRect{2900, -100, 600, 500},
         {2600, 0, 600, 500}},
        {"stored below the smallest window: brought up to it",
         {kLaptop},
         0,
         PlaceRect{10, 10, 20, 30},
         {10, 10, 240, 268}},
        {"no screens: the page at the origin", {}, 0, std::nullopt, {0, 0, kPageWidth, 760}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PlaceRect got =
            PlaceWindow(c.screens, c.pointer, c.stored ? &*c.stored : nullptr, kEm, kExtra);
        EXPECT_EQ(Text(got), Text(c.expected));
    }
}

// The page follows the lesson font's em, within the screen.
TEST(WindowPlacement, PageIsFortyEmsByMostOfTheHeight) {
    // Expected left and top are 0 because centring is left to PlaceWindow. Width is 40 * em + 14
    // cut to the area, so em 40 asks for 1614 and gets 1280; height does not depend on em. An
    // empty area sets no bound and gives 760, as having no screens does.
    struct Case {
        int em;
        PlaceRect area;
        PlaceRect expected;
    } cases[] = {
        {12, kLaptop, {0, 0, 494, 765}},      {20, kLaptop, {0, 0, 814, 765}},
        {40, kLaptop, {0, 0, 1280, 765}},  // wider than the screen: the screen's width
        {0, kLaptop, {0, 0, 54, 765}},     // no em measured: one pixel an em, then the least
        {12, {0, 0, 0, 0}, {0, 0, 494, 760}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.em);
        PlaceRect want = c.expected;
        // The row with em 0 lists the plain sum, 40 * 1 + 14 = 54, and gets the minimum width
        // applied here, so the table does not depend on that constant's value.
        want.width = std::max(want.width, kMinWindowWidth);
        EXPECT_EQ(Text(ComfortablePage(c.area, c.em, kExtra)), Text(want));
    }
}
