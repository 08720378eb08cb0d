// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The program's pictures: icon 101 (the window and desktop icon) and the strip of the seven
// 16x16 bar buttons.
#pragma once
#ifndef DAYLEAF_SEES_QT_PLATFORM
#error "qt/platform/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <QIcon>
#include <vector>

QIcon AppIcon();
// The seven button images in strip order (previous day, today, next day, font, search, search
// again, choose day). light: drawn for a dark bar, their black outlines in a light grey.
std::vector<QIcon> ButtonImages(bool light = false);

// Puts a style in front of the application's that hands out the pictures the bar's overflow
// button asks for at its creation only when they are first drawn (most windows never show that
// button): reading them at once loads every image format plugin before the first frame. Call
// once, after the application is made and before the first window; what is drawn is unchanged.
void DeferBarExtensionImages();
