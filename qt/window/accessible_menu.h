// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// What a screen reader hears of a menu whose items carry their shortcut after a tab: each item's
// name without it, the shortcut as its key binding, its checked state and a Press action that
// closes the menu before the command runs; the keyboard and assistive technology open the menu
// with its first item focused.
#pragma once
#ifndef DAYLEAF_SEES_QT_WINDOW
#error "qt/window/ is not a layer below this file's (docs/architecture.md)"
#endif

class QMenu;

// Once per menu; the interfaces' factory is installed on the first call.
void MakeMenuAccessible(QMenu* menu);
