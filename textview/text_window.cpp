// The text area and the date title bar of the main window.
#include "textview/text_window.h"

#include <string_view>

#include "calendar/current_day.h"
#include "content/edition_kind.h"
#include "content/lesson_store.h"
#include "platform/message_box.h"
#include "platform/window_host.h"
#include "settings/settings_model.h"
#include "settings/theme.h"
#include "textview/lesson_view.h"
#include "textview/navigation.h"
#include "textview/view_draw.h"

TextWindow gTextWindow;

namespace {

std::u16string_view FaceOf(const FontChoice& choice) {
    std::u16string_view face(choice.fontName, std::size(choice.fontName));
    return face.substr(0, face.find(u'\0'));
}

}  // namespace

void CreateTitleFont(Surface& surface) {
    const FontHandle font =
        surface.CreateFont(FaceOf(gSettings.font), kTitleFontHeight, kWeightNormal);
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

    LessonText text;
    if (EditionCarriesCycle(IsLeapCycle())) text = LoadLesson(gCurrentDay.lessonId);
    if (!text) {
        ShowMessageBox(true, u"Resource not found", u"Error", MbIcon::Exclamation, MbButtons::Ok);
        return;
    }
    LayoutText(gLessonView.get(), &text, true);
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

    SetViewSize(view, w, h - bar.height - gTextWindow.barHeight);
    UpdateScrollBar(&window);
}

void DrawTitle(Surface& surface) {
    const TitleBarRect& bar = gTextWindow.titleBar;
    const FontHandle previous = surface.SelectFont(gTextWindow.titleFont);
    DrawRun(surface, gCurrentDay.dateTitle, gCurrentDay.dateTitleLength, bar.left + 1, bar.top + 1,
            bar.width - 2, bar.height - 2);
    surface.SelectFont(previous);
}

void PaintWindow(Surface* surface, WindowHost& window) {
    const bool ownCycle = surface == nullptr;
    if (ownCycle) surface = window.BeginPaint();
    DrawView(gLessonView.get(), true);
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
    if (TapPage(&window, view, x, y)) return;
    const TitleBarRect& bar = gTextWindow.titleBar;
    if (y < bar.top || y > bar.top + bar.height) return;
    if (!gTextWindow.hooks.showCalendar) return;
    const FixedDay chosen = gTextWindow.hooks.showCalendar(gCurrentDay.fixedDay);
    if (chosen != 0 && chosen != gCurrentDay.fixedDay) GoToDay(window, chosen);
}

void RefreshBookmarkCheck() {
    if (gTextWindow.hooks.updateBookmarkCheck) gTextWindow.hooks.updateBookmarkCheck();
}
