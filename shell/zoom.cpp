// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The zoom steps through the font dialog's height list.
#include "shell/zoom.h"

#include <iterator>

#include "dialogs/font_logic.h"
#include "platform/window_host.h"
#include "state/reader_state.h"
#include "textview/lesson_view.h"
#include "textview/text_window.h"

// Picks the next font height for a zoom step and applies it to the open lesson. ZoomLesson
// measures the body text twice, with the font in use and with size 0, and ZoomedFontSize chooses
// from those heights without touching any state. Only a size it returns reaches the settings.
std::optional<int32_t> ZoomedFontSize(int32_t fontSize, int32_t heightInUse, int32_t defaultHeight,
                                      ZoomStep step) {
    if (step == ZoomStep::Default) {
        if (fontSize == 0 || fontSize == defaultHeight || defaultHeight <= 0) return std::nullopt;
        return defaultHeight;
    }
    const int32_t current = fontSize > 0 ? fontSize : heightInUse;
    if (step == ZoomStep::In) {
        for (const int32_t height : kFontHeights) {
            if (height > current) return height;
        }
        return std::nullopt;
    }
    // Searched from the back so the first smaller height is the nearest, which relies on an
    // ascending list. With neighbours 16 and 20, a current 18 goes out to 16 and in to 20.
    for (auto it = std::rbegin(kFontHeights); it != std::rend(kFontHeights); ++it) {
        if (*it < current) return *it;
    }
    return std::nullopt;
}

bool ZoomLesson(WindowHost& window, ZoomStep step) {
    LessonView* view = gReader.view.get();
    if (!view || !view->surface) return false;
    FontChoice byDefault = gReader.settings.font;
    byDefault.fontSize = 0;
    const std::optional<int32_t> size = ZoomedFontSize(
        gReader.settings.font.fontSize, BodyTextHeight(*view->surface, gReader.settings.font),
        BodyTextHeight(*view->surface, byDefault), step);
    if (!size) return false;
    // Stored before the call below, which is handed only the window and no size.
    gReader.settings.font.fontSize = *size;
    ApplyFontKeepingPlace(window);
    return true;
}
