// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The text area and the date title bar of the main window.
#include "textview/text_window.h"

#include <algorithm>
#include <string_view>

#include "calendar/current_day.h"
#include "calendar/study_progress.h"
#include "content/edition_kind.h"
#include "content/lesson_store.h"
#include "platform/message_box.h"
#include "platform/window_host.h"
#include "settings/settings_model.h"
#include "settings/theme.h"
#include "textview/lesson_view.h"
#include "textview/navigation.h"
#include "textview/parallel.h"
#include "textview/view_draw.h"

// Builds, places, paints and handles clicks for the lesson text and the date bar, sharing
// gTextWindow, gLessonView, gCurrentDay and gSettings. BuildView comes first: it records the
// window, makes the title font, splits the client area between bar and text, then lays out the
// current lesson. ResizeView and ApplyFontKeepingPlace change that view later. They narrow the
// text through FitReadingColumn, which starts from fullLeft and fullWidth, so those must be set
// before it runs. PaintWindow draws the view first and the bar after it.
TextWindow gTextWindow;

namespace {

// The face ends at the first 0 in the fixed array; without one, find gives npos and substr keeps
// the whole array. The result points into choice, which must outlive it.
std::u16string_view FaceOf(const FontChoice& choice) {
    std::u16string_view face(choice.fontName, std::size(choice.fontName));
    return face.substr(0, face.find(u'\0'));
}

// The first row to draw as the drawing finds it: a top row past the end stands for the last page.
int32_t ShownTopRow(const LessonView& view) {
    // Same rule as FindFirstRow, but without writing topRow back, so it works on a const view.
    return view.topRow > view.rowCount ? view.maxTopRow : view.topRow;
}

}  // namespace

int32_t BodyTextHeight(Surface& surface, const FontChoice& choice) {
    const FontHandle font = MakeStyleFont(surface, choice, 1);
    if (font == FontHandle::None) return 0;
    const FontHandle previous = surface.SelectFont(font);
    const int32_t height = surface.GetFontMetrics().charHeight;
    // The temporary font must be out of the surface before it is released, so the earlier one is
    // selected back first.
    surface.SelectFont(previous);
    surface.ReleaseFont(font);
    return height;
}

// With width 600, em 15 and columnEm 30, the margin is 8, the room 584 and the measure 450, which
// gives offset 75 and width 450. With width 400 the room is only 384, so the column takes all of
// it at offset 8.
ColumnSpan PlaceReadingColumn(int32_t width, int32_t em, int32_t columnEm) {
    if (columnEm <= 0 || em <= 0) return {0, width};
    const int32_t margin = (em + 1) / 2;
    // Multiplied in 64 bits, so a large columnEm cannot overflow before it is compared with the
    // room.
    const int64_t measure = int64_t{columnEm} * em;
    const int32_t room = width - 2 * margin;
    if (room <= 0) return {0, width};
    const int32_t column = measure < room ? static_cast<int32_t>(measure) : room;
    return {(width - column) / 2, column};
}

void FitReadingColumn(LessonView& view, const FontChoice& choice) {
    const int32_t columnEm = gSettings.readingColumn;
    const bool pair = &view == gLessonView.get() && ParallelTextWanted() >= 0;
    const int32_t em =
        (columnEm > 0 || pair) && view.surface ? BodyTextHeight(*view.surface, choice) : 0;
    if (FitParallelColumns(view, em)) return;
    const ColumnSpan span = PlaceReadingColumn(gTextWindow.fullWidth, em, columnEm);
    view.area.left = gTextWindow.fullLeft + span.offset;
    view.area.width = span.width;
}

uint16_t TopAnchor(const LessonView& view) {
    if (!view.lines || view.lineCount == 0) return 0;
    const int32_t top = ShownTopRow(view);
    int32_t row = 0;
    uint32_t i = 0;
    while (i < view.lineCount && row < top) {
        row += (view.lines[i].style & 0x80) ? 2 : 1;
        ++i;
    }
    // An empty row that aligns two columns stands, as a blank row does, for the line after it.
    while (i + 1u < view.lineCount && IsPadLine(view.lines[i])) ++i;
    if (i >= view.lineCount) i = view.lineCount - 1u;
    return view.lines[i].start;
}

// Relies on line starts that rise through the table, as the loop ends at the first start beyond
// offset. With starts 0, 40 and 90 and a blank row after the first line, offset 50 gives row 2. An
// offset before the first line gives row 0.
uint16_t RowOfOffset(const LessonView& view, uint16_t offset) {
    if (!view.lines) return 0;
    int32_t row = 0;
    int32_t found = 0;
    for (uint32_t i = 0; i < view.lineCount && view.lines[i].start <= offset; ++i) {
        found = row;
        row += (view.lines[i].style & 0x80) ? 2 : 1;
    }
    return static_cast<uint16_t>(found);
}

namespace {

// The text offset to keep at the top: the one kept last while the reader has not moved since,
// so that steps one after another do not drift; else that of the top line now.
uint16_t AnchorToKeep(const LessonView& view) {
    const bool same = gTextWindow.keptText == view.text.data() &&
                      gTextWindow.keptLesson == gCurrentDay.lessonId &&
                      gTextWindow.keptRow == view.topRow;
    return same ? gTextWindow.keptOffset : TopAnchor(view);
}

void PutAnchorAtTop(LessonView& view, bool anchored, uint16_t anchor) {
    gTextWindow.keptText = nullptr;
    if (anchored && view.lineCount > 0) {
        view.topRow = RowOfOffset(view, anchor);
        gTextWindow.keptText = view.text.data();
        gTextWindow.keptLesson = gCurrentDay.lessonId;
        gTextWindow.keptRow = view.topRow;
        gTextWindow.keptOffset = anchor;
    }
}

}  // namespace

ViewStatus ApplyFontKeepingPlace(WindowHost& window) {
    LessonView* view = gLessonView.get();
    if (!view) return ViewStatus::NoView;
    const bool anchored = view->text && view->lineCount > 0;
    const uint16_t anchor = AnchorToKeep(*view);
    FitReadingColumn(*view, gSettings.font);
    const ViewStatus status = ApplyFont(view, &gSettings.font);
    PutAnchorAtTop(*view, anchored, anchor);
    RepaintAll(&window);
    return status;
}

void ResizeViewKeepingPlace(WindowHost& window, int32_t width, int32_t height) {
    LessonView* view = gLessonView.get();
    if (!view) return;
    const bool anchored = view->text && view->lineCount > 0;
    const uint16_t anchor = AnchorToKeep(*view);
    ResizeView(window, width, height);
    PutAnchorAtTop(*view, anchored, anchor);
    UpdateScrollBar(&window);
    RepaintAll(&window);
}

void CreateTitleFont(Surface& surface) {
    const FontHandle font =
        surface.CreateFont(FaceOf(gSettings.font), kTitleFontHeight, kWeightNormal);
    // The old font goes back to the surface that made it, which need not be the one passed in.
    if (gTextWindow.titleFontSurface && gTextWindow.titleFont != FontHandle::None) {
        gTextWindow.titleFontSurface->ReleaseFont(gTextWindow.titleFont);
    }
    gTextWindow.titleFont = font;
    gTextWindow.titleFontSurface = &surface;
}

void BuildView(WindowHost& window) {
    gTextWindow.window = &window;
    Surface* surface = window.GetSurface();
    if (!surface) return;

    CreateTitleFont(*surface);
    const FontHandle previous = surface->SelectFont(gTextWindow.titleFont);

    const ClientSize client = window.GetClientSize();
    gTextWindow.client = client;
    int32_t left = 0, top = 0, right = client.width, bottom = client.height;
    const int32_t gutter = gDeviceOptions.surroundingGutter;
    if (gDeviceOptions.menuBarOnBottom) {
        bottom -= gTextWindow.barHeight;
    } else {
        top += gTextWindow.barHeight;
    }
    if (bottom - top > 2 * gutter) {
        top += gutter;
        bottom -= 2 * gutter;
    }
    if (right - left > 2 * gutter) {
        left += gutter;
        right -= 2 * gutter;
    }

    const int32_t h = surface->GetFontMetrics().charHeight;
    TitleBarRect& bar = gTextWindow.titleBar;
    bar.top = bottom - h - 2;
    bar.height = h + 2;
    bar.width = right - left;
    bar.left = left - gutter;

    int32_t room = bar.width;
    int32_t count = gCurrentDay.dateTitleLength;
    MeasureFit(*surface, gCurrentDay.dateTitle, room, count);
    gCurrentDay.dateTitleLength = count;

    bottom -= bar.height;
    surface->SelectFont(previous);

    const Rect area{left, top, right, bottom};
    gLessonView = CreateView(surface, &area, gSettings.font, kViewInitialLines);
    if (!gLessonView) return;
    gTextWindow.fullLeft = left;
    gTextWindow.fullWidth = right - left;
    FitReadingColumn(*gLessonView, gSettings.font);

    LessonText text;
    if (EditionCarriesCycle(IsLeapCycle())) text = LoadLesson(gCurrentDay.lessonId);
    if (!text) {
        ShowMessageBox(MbOwner::MainWindow, u"Resource not found", u"Error", MbIcon::Exclamation,
                       MbButtons::Ok);
        return;
    }
    LayoutText(gLessonView.get(), &text, OldText::Release);
    gLessonView->topRow = static_cast<uint16_t>(gCurrentDay.startLine);
    UpdateScrollBar(&window);
}

void ResizeView(WindowHost& window, int32_t width, int32_t height) {
    const int32_t gutter = gDeviceOptions.surroundingGutter;
    const int32_t w = width > 2 * gutter ? width - 2 * gutter : width;
    const int32_t h = height > 2 * gutter ? height - 2 * gutter : height;
    LessonView* view = gLessonView.get();
    if (!view) return;

    TitleBarRect& bar = gTextWindow.titleBar;
    const int32_t barWidth = 2 * gutter + w;
    const int32_t barTop = gDeviceOptions.menuBarOnBottom ? 0 : 2 * gutter + h - bar.height;
    // The title bar alone does not tell: at the top of the window it stays where it is when
    // only the height changes.
    const ClientSize client{width, height};
    if (barWidth == bar.width && barTop == bar.top && client == gTextWindow.client) return;
    gTextWindow.client = client;
    bar.width = barWidth;
    bar.top = barTop;
    // With the menu bar at the bottom the text starts right under the title bar.
    if (gDeviceOptions.menuBarOnBottom) view->area.top = bar.height;

    const ViewArea before = view->area;
    const int32_t fullBefore = gTextWindow.fullWidth;
    gTextWindow.fullWidth = w;
    FitReadingColumn(*view, view->font);
    // A refused size keeps the whole previous layout, its column too.
    if (SetViewSize(view, view->area.width, h - bar.height - gTextWindow.barHeight) ==
        ViewStatus::BadSize) {
        view->area = before;
        gTextWindow.fullWidth = fullBefore;
    }
    // The bar's thumb is a screenful of rows: that of the new size, not of the last drawing.
    if (view->text && view->lines) view->drawnRows = FittingRows(*view);
    UpdateScrollBar(&window);
}

void DrawTitle(Surface& surface) {
    const TitleBarRect& bar = gTextWindow.titleBar;
    const FontHandle previous = surface.SelectFont(gTextWindow.titleFont);
    // Behind in this cycle: the bar says by how many days, unless the reader would rather not.
    uint8_t title[sizeof(CurrentDay::dateTitle) + 32];
    const int32_t behind = gSettings.showBehind ? DaysBehind(gStudyProgress, TodayFixedDay()) : 0;
    const int32_t length = FormatStandingTitle(gCurrentDay.dateTitle, gCurrentDay.dateTitleLength,
                                               behind, title, sizeof title);
    DrawRun(surface, title, length, bar.left + 1, bar.top + 1, bar.width - 2, bar.height - 2);
    surface.SelectFont(previous);
}

void PaintWindow(Surface* surface, WindowHost& window) {
    const bool ownCycle = surface == nullptr;
    if (ownCycle) surface = window.BeginPaint();
    const LessonView* view = gLessonView.get();
    // The margins beside the reading column are the text area's too.
    if (view && view->surface && view->text && view->area.width != gTextWindow.fullWidth) {
        EraseArea(*view->surface,
                  {gTextWindow.fullLeft, view->area.top, gTextWindow.fullWidth, view->area.height});
    }
    DrawView(gLessonView.get(), Background::Erase);
    if (surface) {
        const TitleBarRect& bar = gTextWindow.titleBar;
        surface->FillRect({bar.left, bar.top, bar.left + bar.width, bar.top + bar.height},
                          gPalette.titleBar);
        const Colour ink = surface->SetTextColour(gPalette.titleText);
        // The view draws on this surface too, and its text and mark need the opaque mode back.
        const BackgroundMode mode = surface->SetBackgroundMode(BackgroundMode::Transparent);
        DrawTitle(*surface);
        surface->SetBackgroundMode(mode);
        surface->SetTextColour(ink);
    }
    if (ownCycle) window.EndPaint();
}

void RepaintAll(WindowHost* window) {
    if (!window) window = gTextWindow.window;
    if (!window) return;
    PaintWindow(window->GetSurface(), *window);
    UpdateScrollBar(window);
}

void HandleTap(WindowHost& window, int32_t x, int32_t y) {
    LessonView* view = gLessonView.get();
    if (!view) return;
    // The margins beside a reading column belong to the page: a click there pages as one at the
    // column's nearer edge would.
    const ViewArea& area = view->area;
    if (area.width < gTextWindow.fullWidth && x >= gTextWindow.fullLeft &&
        x < gTextWindow.fullLeft + gTextWindow.fullWidth) {
        // With a full area from 0 to 600 and a column from 75 to 525, a click at 20 becomes 75 and
        // falls in the left half. Changing x does not matter to the title bar, which is tested by
        // y alone.
        x = std::clamp(x, area.left, area.left + area.width);
    }
    if (TapPage(&window, view, x, y)) return;
    const TitleBarRect& bar = gTextWindow.titleBar;
    if (y < bar.top || y > bar.top + bar.height) return;
    if (!gTextWindow.hooks.showCalendar) return;
    const FixedDay chosen = gTextWindow.hooks.showCalendar(gCurrentDay.fixedDay);
    // Choosing the day already shown loads nothing, so the reader's place is kept.
    if (chosen != 0 && chosen != gCurrentDay.fixedDay) GoToDay(window, chosen);
}

void RefreshBookmarkCheck() {
    if (gTextWindow.hooks.updateBookmarkCheck) gTextWindow.hooks.updateBookmarkCheck();
}
