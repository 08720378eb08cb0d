// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The main window's text area and date title bar: building the view for the window, placing
// both on every size change, painting them, and what a click does.
#pragma once
#ifndef DAYLEAF_SEES_TEXTVIEW
#error "textview/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <cstdint>

#include "platform/surface.h"
#include "platform/types.h"
#include "platform/window_host.h"
#include "settings/settings_model.h"
#include "textview/lesson_view.h"

struct LessonView;

struct TitleBarRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
    friend bool operator==(const TitleBarRect&, const TitleBarRect&) = default;
};

// What the program's toolkit side does for the core; unset hooks do nothing.
struct TextWindowHooks {
    // The calendar dialog opened on initialDay; the chosen day, or 0 when cancelled.
    FixedDay (*showCalendar)(FixedDay initialDay) = nullptr;
    // Sets the Bookmark menu check for the current lesson.
    void (*updateBookmarkCheck)() = nullptr;
};

// The main window's values for the text area and title bar.
struct TextWindow {
    TitleBarRect titleBar;  // client pixels
    ClientSize client;      // the client size the text area was placed for
    int32_t fullLeft = 0;   // the text area before the reading column narrows it
    int32_t fullWidth = 0;
    // The place the last font change kept: while the view still shows that row of that lesson,
    // the next change keeps the same character, so steps there and back do not drift.
    const uint8_t* keptText = nullptr;
    LessonId keptLesson = 0;
    uint16_t keptRow = 0;
    uint16_t keptOffset = 0;
    FontHandle titleFont = FontHandle::None;
    Surface* titleFontSurface = nullptr;  // the surface that made titleFont
    int32_t barHeight = 0;                // height of the menu bar (BarHeight), set by the shell
    WindowHost* window = nullptr;         // the main window, once BuildView ran
    TextWindowHooks hooks;
};

extern TextWindow gTextWindow;

inline constexpr int32_t kTitleFontHeight = 14;
inline constexpr Colour kTitleBarColour = kCyan;
inline constexpr int32_t kViewInitialLines = 100;

// Builds gLessonView for the window being created and shows the current lesson in it. Without
// a surface or memory for the view the window runs without a text area; without a lesson for
// the current day "Resource not found" is shown and the view stays empty.
void BuildView(WindowHost& window);

// Places the title bar and the text area for a client area of width x height.
void ResizeView(WindowHost& window, int32_t width, int32_t height);

// (Re)makes the title font on `surface`: height 14, weight 400, the settings' face.
void CreateTitleFont(Surface& surface);

// Draws the date title centred in the title bar.
void DrawTitle(Surface& surface);

// Draws the text area (erasing) and the title bar. surface null: inside a paint cycle of window.
void PaintWindow(Surface* surface, WindowHost& window);

// Paints the window on its surface at once, then updates its scroll bar. window null: the main
// window.
void RepaintAll(WindowHost* window);

// The pointer was pressed at client x, y: page the text, or on the title bar open the calendar.
void HandleTap(WindowHost& window, int32_t x, int32_t y);

// The character height of the body text's font (font key 1) for choice: the em of the reading
// column. 0 when the font cannot be made.
int32_t BodyTextHeight(Surface& surface, const FontChoice& choice);

// The reading column in a text area `width` pixels wide: its left edge from the area's, and its
// width. columnEm 0 (or no em) keeps the whole width. Otherwise at most columnEm em wide, centred,
// with at least half an em free on each side; an area with no room for that keeps its width.
struct ColumnSpan {
    int32_t offset = 0;
    int32_t width = 0;
    friend bool operator==(const ColumnSpan&, const ColumnSpan&) = default;
};
ColumnSpan PlaceReadingColumn(int32_t width, int32_t em, int32_t columnEm);

// Narrows the view's area to the reading column for the body text of `choice` (not laid out).
void FitReadingColumn(LessonView& view, const FontChoice& choice);

// The text offset that stands for the top of the view: the first character of the top line; on
// a blank row (or a row that aligns two columns), that of the line after it. 0 without lines.
uint16_t TopAnchor(const LessonView& view);
// The row of the line that holds the text offset (the last line starting at or before it).
uint16_t RowOfOffset(const LessonView& view, uint16_t offset);

// Lays the lesson out again in the settings' font with the reading column placed for it, keeps
// the line at the top at the top and repaints the window. Returns the status of ApplyFont.
ViewStatus ApplyFontKeepingPlace(WindowHost& window);
// ResizeView, with the line at the top kept at the top as ApplyFontKeepingPlace keeps it.
void ResizeViewKeepingPlace(WindowHost& window, int32_t width, int32_t height);

// Runs the installed UpdateBookmarkCheck hook, if any.
void RefreshBookmarkCheck();
