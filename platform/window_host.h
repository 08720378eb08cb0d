// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The window host: what the text view and the text window need from the main window (client
// size, the drawing surface and its paint cycle, repaint requests, the vertical scroll bar).
// Message boxes are in platform/message_box.h, the quit request in platform/app_loop.h.
#pragma once
#ifndef DAYLEAF_SEES_PLATFORM
#error "platform/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <cstdint>

#include "platform/types.h"

class Surface;

struct ClientSize {
    int32_t width = 0;
    int32_t height = 0;
    friend bool operator==(const ClientSize&, const ClientSize&) = default;
};

// Which fields of ScrollBarInfo a SetScrollInfo call sets (as SIF_RANGE, SIF_PAGE, SIF_POS).
inline constexpr uint32_t kScrollRange = 0x1;
inline constexpr uint32_t kScrollPage = 0x2;
inline constexpr uint32_t kScrollPos = 0x4;
inline constexpr uint32_t kScrollAll = kScrollRange | kScrollPage | kScrollPos;

struct ScrollBarInfo {
    uint32_t mask = 0;  // on SetScrollInfo: the fields to set
    int32_t min = 0;    // range, both ends included
    int32_t max = 0;
    uint32_t page = 0;     // 0: no page size
    int32_t pos = 0;       // clamped by the bar to min .. max - max(page - 1, 0)
    int32_t trackPos = 0;  // where the thumb is while it is being dragged (read only)
    friend bool operator==(const ScrollBarInfo&, const ScrollBarInfo&) = default;
};

class WindowHost {
public:
    virtual ~WindowHost() = default;

    virtual ClientSize GetClientSize() const = 0;

    // The window's drawing surface, the same one for the window's whole life (the view keeps
    // it). Null once the window has given it back.
    virtual Surface* GetSurface() = 0;
    // The paint cycle: BeginPaint gives the surface to paint on, EndPaint ends the cycle and
    // marks the window as painted.
    virtual Surface* BeginPaint() = 0;
    virtual void EndPaint() = 0;

    // Asks for the whole client area to be painted again at the next turn of the loop
    // (InvalidateRect), clearing the background first or keeping it.
    virtual void Invalidate(Background background) = 0;
    // Paints what is invalid now, without waiting for the loop (UpdateWindow).
    virtual void UpdateNow() = 0;

    // The vertical scroll bar.
    virtual void ShowScrollBar(bool show) = 0;
    virtual bool ScrollBarShown() const = 0;
    // Sets the fields named by info.mask; redraw: the bar is redrawn at once. Returns the
    // bar's position afterwards.
    virtual int32_t SetScrollInfo(const ScrollBarInfo& info, bool redraw) = 0;
    virtual ScrollBarInfo GetScrollInfo() const = 0;

    // Asks the window to be destroyed (DestroyWindow); it does so from its own loop.
    virtual void RequestDestroy() = 0;
};
