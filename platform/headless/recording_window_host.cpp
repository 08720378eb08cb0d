// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The recording window host: counts repaint requests and keeps the scroll bar's state as a real
// bar would (range, page, clamped position).
#include "platform/headless/recording_window_host.h"

#include <algorithm>

RecordingWindowHost::RecordingWindowHost(ClientSize clientSize, Surface* surface)
    : size(clientSize), surface_(surface) {
    // A surface passed in is only borrowed and leaves own_ null, so OwnSurface returns null for
    // it.
    if (!surface_) {
        own_ = std::make_unique<RecordingSurface>();
        surface_ = own_.get();
    }
}

Surface* RecordingWindowHost::BeginPaint() {
    // Set even when surfaceGone makes GetSurface return null, so the matching EndPaint still
    // counts a cycle.
    painting = true;
    return GetSurface();
}

void RecordingWindowHost::EndPaint() {
    // An EndPaint with no BeginPaint before it counts nothing.
    if (painting) ++paintCycles;
    painting = false;
}

void RecordingWindowHost::Invalidate(Background background) {
    ++invalidations;
    if (background == Background::Erase) ++erasingInvalidations;
}

void RecordingWindowHost::UpdateNow() { ++updates; }

void RecordingWindowHost::ShowScrollBar(bool show) { scrollBarShown = show; }

int32_t RecordingWindowHost::SetScrollInfo(const ScrollBarInfo& info, bool redraw) {
    scrollCalls.push_back(info);
    if (redraw) ++scrollRedraws;
    // Fields the mask leaves out keep their earlier values, but the clamp below runs regardless,
    // so a new range or page alone can move pos.
    if (info.mask & kScrollRange) {
        scrollBar.min = info.min;
        scrollBar.max = info.max;
    }
    if (info.mask & kScrollPage) scrollBar.page = info.page;
    if (info.mask & kScrollPos) scrollBar.pos = info.pos;
    // Range 0 to 99 with page 10 gives 99 - 9 = 90; page 0 or 1 gives 99.
    int64_t last = static_cast<int64_t>(scrollBar.max) -
                   std::max<int64_t>(static_cast<int64_t>(scrollBar.page) - 1, 0);
    // A page larger than the range would put last below min, and std::clamp needs ordered bounds.
    last = std::max<int64_t>(last, scrollBar.min);
    scrollBar.pos = static_cast<int32_t>(std::clamp<int64_t>(scrollBar.pos, scrollBar.min, last));
    scrollBar.trackPos = scrollBar.pos;
    return scrollBar.pos;
}
