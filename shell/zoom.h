// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Zooming the lesson text: the font height a zoom step leads to, through the font dialog's
// height list.
#pragma once
#ifndef DAYLEAF_SEES_SHELL
#error "shell/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <cstdint>
#include <optional>

enum class ZoomStep : uint8_t { In, Out, Default };

// The FontSize after a step from fontSize. heightInUse is the body text's height in pixels, which
// stands for a size of 0 or a negative one (a letter height); defaultHeight that of a size of 0.
// In and Out go to the next listed height above or below the one in use. Default goes to
// defaultHeight as a number: a stored size of 0 is never written, so 0 would let a stored
// height come back at the next start. nullopt: the step changes nothing (past the ends of the
// list, or the default height already).
std::optional<int32_t> ZoomedFontSize(int32_t fontSize, int32_t heightInUse, int32_t defaultHeight,
                                      ZoomStep step);

class WindowHost;

// Carries out a zoom step on the main window's lesson: the new FontSize goes into the settings
// (kept at shutdown as the font dialog's choice is), the lesson is laid out again with the line
// at the top kept there, and the window repainted. False when the step changes nothing.
bool ZoomLesson(WindowHost& window, ZoomStep step);
