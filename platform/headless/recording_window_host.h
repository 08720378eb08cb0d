// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// A window host for tests and the terminal: a fixed client size, a surface of its own (or one
// the test gives), and a record of what was asked of the window and its scroll bar.
#pragma once
#ifndef DAYLEAF_SEES_PLATFORM
#error "platform/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/headless/recording_surface.h"
#include "platform/window_host.h"

class RecordingWindowHost final : public WindowHost {
public:
    // Without a surface the host makes a RecordingSurface of its own.
    explicit RecordingWindowHost(ClientSize size = {240, 268}, Surface* surface = nullptr);

    ClientSize GetClientSize() const override { return size; }
    Surface* GetSurface() override { return surfaceGone ? nullptr : surface_; }
    Surface* BeginPaint() override;
    void EndPaint() override;
    void Invalidate(Background background) override;
    void UpdateNow() override;
    void ShowScrollBar(bool show) override;
    bool ScrollBarShown() const override { return scrollBarShown; }
    int32_t SetScrollInfo(const ScrollBarInfo& info, bool redraw) override;
    ScrollBarInfo GetScrollInfo() const override { return scrollBar; }
    void RequestDestroy() override { ++destroyRequests; }

    // The host's own surface, or null when the test gave one.
    RecordingSurface* OwnSurface() { return own_.get(); }

    ClientSize size;
    bool surfaceGone = false;  // the window has given its surface back
    bool scrollBarShown = false;
    ScrollBarInfo scrollBar;                 // the bar's state (mask 0)
    std::vector<ScrollBarInfo> scrollCalls;  // every SetScrollInfo as asked
    int32_t scrollRedraws = 0;
    int32_t invalidations = 0;
    int32_t erasingInvalidations = 0;
    int32_t updates = 0;
    int32_t paintCycles = 0;  // completed BeginPaint/EndPaint pairs
    bool painting = false;
    int32_t destroyRequests = 0;

private:
    std::unique_ptr<RecordingSurface> own_;
    Surface* surface_;
};
