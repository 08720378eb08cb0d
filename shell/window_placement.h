// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Where the main window opens: a comfortable page centred on a screen at the first start, the
// stored place on a later one while it still lies on a screen. Plain rectangles, no toolkit.
#pragma once
#ifndef DAYLEAF_SEES_SHELL
#error "shell/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <cstddef>
#include <cstdint>
#include <span>

// A rectangle of the desktop in pixels; left and top may be negative (a screen left of or above
// the first one).
struct PlaceRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const PlaceRect&) const = default;
};

// The smallest window that still leaves a text area (the margins' ranges assume it).
inline constexpr int32_t kMinWindowWidth = 240;
inline constexpr int32_t kMinWindowHeight = 268;
// A comfortable page: about 40 em of text across, about 85% of the screen's height.
inline constexpr int32_t kPageEms = 40;
inline constexpr int32_t kPageHeightPercent = 85;

// The first start's client size on a screen's available area: kPageEms em of `emPixels` plus
// `extraWidth` (scroll bar, margins) across, kPageHeightPercent of the height; never wider or
// taller than the area, never smaller than the smallest window. An empty area bounds nothing.
PlaceRect ComfortablePage(const PlaceRect& available, int32_t emPixels, int32_t extraWidth);

// The client rectangle of the main window. `screens` are the available areas of the screens
// there are now, `pointerScreen` the index of the one the pointer is on (out of range: the
// first). `stored` is the place a previous run kept (null or empty: none).
// - Nothing stored: the comfortable page, centred on the pointer's screen.
// - Stored and wholly on the screens (it may span them): as stored, at least the smallest size.
// - Stored and partly on a screen: moved (and, if need be, shrunk) into the screen that holds
//   the largest part of it.
// - Stored and on no screen now: its size (within the pointer's screen), centred there.
// Without screens: the comfortable page at the origin, for the system to place.
PlaceRect PlaceWindow(std::span<const PlaceRect> screens, size_t pointerScreen,
                      const PlaceRect* stored, int32_t emPixels, int32_t extraWidth);
