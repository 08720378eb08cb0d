// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The user interface's bitmaps compiled into the program (the section tree's node marks 201-203
// and the About picture 113) and their format; the marks that the settings load keeps for the
// section tree.
#pragma once
#ifndef DAYLEAF_SEES_RESOURCES
#error "resources/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <cstdint>

#include "platform/resources.h"
#include "platform/surface.h"

inline constexpr uint16_t kBitmapTreeClosed = 201;    // a box with a plus
inline constexpr uint16_t kBitmapTreeOpen = 202;      // a box with a minus
inline constexpr uint16_t kBitmapTreeLesson = 203;    // a page
inline constexpr uint16_t kBitmapAboutPicture = 113;  // the About box's picture, 59 x 74

// A Bitmap resource: width and height as 16-bit little-endian numbers, then `height` rows of
// (width + 7) / 8 bytes each, the leftmost pixel in the high bit, a set bit black.
// False when the header or the rows do not fit in the block, or a side is 0.
bool DecodeMonoBitmap(const ResourceBlock& block, MonoBitmap* out);

// Adds the table of these bitmaps to the program's resources unless it is there already.
void AddUiResources();

// Loads the three tree marks from the resources (those that are missing or malformed stay
// unloaded) and releases them again.
void LoadTreeBitmaps();
void ReleaseTreeBitmaps();
// A loaded tree mark (201-203), or null.
const MonoBitmap* TreeMarkBitmap(uint16_t id);
