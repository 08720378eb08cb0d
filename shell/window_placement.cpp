// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The main window's place from the screens there are and what a previous run kept.
#include "shell/window_placement.h"

#include <algorithm>

namespace {

int64_t Area(const PlaceRect& r) {
    return r.width > 0 && r.height > 0 ? int64_t{r.width} * r.height : 0;
}

// The part of a that lies in b (empty when they do not meet).
PlaceRect Intersect(const PlaceRect& a, const PlaceRect& b) {
    const int64_t left = std::max<int64_t>(a.left, b.left);
    const int64_t top = std::max<int64_t>(a.top, b.top);
    const int64_t right = std::min<int64_t>(int64_t{a.left} + a.width, int64_t{b.left} + b.width);
    const int64_t bottom = std::min<int64_t>(int64_t{a.top} + a.height, int64_t{b.top} + b.height);
    if (right <= left || bottom <= top) return {};
    return {static_cast<int32_t>(left), static_cast<int32_t>(top),
            static_cast<int32_t>(right - left), static_cast<int32_t>(bottom - top)};
}

// A size within the area (an empty area bounds nothing), never below the smallest window.
PlaceRect FitSize(PlaceRect r, const PlaceRect& area) {
    if (area.width > 0) r.width = std::min(r.width, area.width);
    if (area.height > 0) r.height = std::min(r.height, area.height);
    r.width = std::max(r.width, kMinWindowWidth);
    r.height = std::max(r.height, kMinWindowHeight);
    return r;
}

bool Holds(const PlaceRect& area, int64_t x, int64_t y) {
    return x >= area.left && y >= area.top && x < int64_t{area.left} + area.width &&
           y < int64_t{area.top} + area.height;
}

PlaceRect CentredOn(PlaceRect r, const PlaceRect& area) {
    r.left = static_cast<int32_t>(area.left + (int64_t{area.width} - r.width) / 2);
    r.top = static_cast<int32_t>(area.top + (int64_t{area.height} - r.height) / 2);
    return r;
}

// Moved by as little as it takes to lie within the area (its left and top edges win when it is
// larger than the area).
PlaceRect MovedInto(PlaceRect r, const PlaceRect& area) {
    const int64_t right = int64_t{area.left} + area.width;
    const int64_t bottom = int64_t{area.top} + area.height;
    r.left = static_cast<int32_t>(
        std::max<int64_t>(std::min<int64_t>(r.left, right - r.width), area.left));
    r.top = static_cast<int32_t>(
        std::max<int64_t>(std::min<int64_t>(r.top, bottom - r.height), area.top));
    return r;
}

}  // namespace

PlaceRect ComfortablePage(const PlaceRect& available, int32_t emPixels, int32_t extraWidth) {
    const int64_t em = std::clamp(emPixels, 1, 1000);
    const int64_t width = kPageEms * em + std::clamp(extraWidth, 0, 1000);
    // Without a screen to take a share of, a page of the old default height.
    const int64_t height =
        available.height > 0 ? int64_t{available.height} * kPageHeightPercent / 100 : 760;
    PlaceRect page{0, 0, static_cast<int32_t>(std::min<int64_t>(width, INT32_MAX)),
                   static_cast<int32_t>(height)};
    return FitSize(page, available);
}

PlaceRect PlaceWindow(std::span<const PlaceRect> screens, size_t pointerScreen,
                      const PlaceRect* stored, int32_t emPixels, int32_t extraWidth) {
    if (screens.empty()) return ComfortablePage({}, emPixels, extraWidth);
    const PlaceRect& pointer = screens[pointerScreen < screens.size() ? pointerScreen : 0];
    if (!stored || Area(*stored) == 0) {
        return CentredOn(ComfortablePage(pointer, emPixels, extraWidth), pointer);
    }
    PlaceRect wanted = *stored;
    wanted.width = std::max(wanted.width, kMinWindowWidth);
    wanted.height = std::max(wanted.height, kMinWindowHeight);
    // Wholly on the screens: every corner on one and the parts add up (screens may overlap, as
    // mirrored outputs do, so the corners are asked too).
    const int64_t right = int64_t{wanted.left} + wanted.width - 1;
    const int64_t bottom = int64_t{wanted.top} + wanted.height - 1;
    int64_t covered = 0;
    int64_t largest = 0;
    const PlaceRect* home = nullptr;
    bool corners[4] = {};
    for (const PlaceRect& screen : screens) {
        const int64_t part = Area(Intersect(wanted, screen));
        covered += part;
        if (part > largest) {
            largest = part;
            home = &screen;
        }
        corners[0] = corners[0] || Holds(screen, wanted.left, wanted.top);
        corners[1] = corners[1] || Holds(screen, right, wanted.top);
        corners[2] = corners[2] || Holds(screen, wanted.left, bottom);
        corners[3] = corners[3] || Holds(screen, right, bottom);
    }
    if (!home) return CentredOn(FitSize(wanted, pointer), pointer);
    const bool onScreens = corners[0] && corners[1] && corners[2] && corners[3];
    if (onScreens && covered >= Area(wanted)) return wanted;
    return MovedInto(FitSize(wanted, *home), *home);
}
