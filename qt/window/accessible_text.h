// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// What a screen reader sees of the parts of the main window that are drawn by hand: the window
// describes itself by the date bar's text and holds the lesson as a read-only text whose caret
// is the first verse shown, with the view's selection and the box of each character shown.
#pragma once
#ifndef DAYLEAF_SEES_QT_WINDOW
#error "qt/window/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <cstdint>
#include <string>

class QWidget;

// Installs the accessible interfaces (once per process) and lets `window`'s focus and repaints
// announce the text, its caret and the date to assistive technology.
void InstallAccessibility(QWidget* window);

// The notes on the shown lesson's verses, as the text's description tells them.
std::u16string ShownLessonNotes();
// The position of the first verse on screen (of its first shown character in a text without
// verses; 0 without a view or text).
int64_t ShownLessonCaret();
