// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The client area of a drawn dialog: a widget whose picture is a drawing surface, handing its
// erase, paint, size, pointer and key events to the dialog's own handlers.
#pragma once
#ifndef DAYLEAF_SEES_QT_DIALOGS
#error "qt/dialogs/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <QWidget>
#include <functional>

#include "qt/platform/qt_surface.h"

class DrawnCanvas final : public QWidget {
public:
    explicit DrawnCanvas(QWidget* parent);

    QtSurface& Picture() { return surface_; }

    std::function<void()> onErase;  // everything must be drawn anew (first paint, new size)
    std::function<void()> onPaint;
    std::function<void(int32_t width, int32_t height)> onResize;
    std::function<void(int32_t x, int32_t y)> onPress;
    std::function<bool(int qtKey)> onKey;  // true when the key was taken
    std::function<void()> onFocusIn;       // soon after the canvas gains the focus

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    QtSurface surface_;
    bool needsErase_ = true;
};
