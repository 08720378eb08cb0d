// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The drawn dialogs' client area.
#include "qt/dialogs/drawn_canvas.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

DrawnCanvas::DrawnCanvas(QWidget* parent) : QWidget(parent), surface_(this) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setObjectName(QStringLiteral("canvas"));
}

void DrawnCanvas::paintEvent(QPaintEvent*) {
    surface_.SetPainting(true);
    if (needsErase_) {
        needsErase_ = false;
        if (onErase) onErase();
    }
    if (onPaint) onPaint();
    surface_.SetPainting(false);
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), surface_.Image());
}

void DrawnCanvas::resizeEvent(QResizeEvent*) {
    surface_.Resize(size(), devicePixelRatioF());
    needsErase_ = true;
    if (onResize) onResize(width(), height());
    update();
}

void DrawnCanvas::changeEvent(QEvent* event) {
    // A new theme: everything is drawn anew in its colours.
    if (event->type() == QEvent::PaletteChange) {
        needsErase_ = true;
        update();
    }
    QWidget::changeEvent(event);
}

void DrawnCanvas::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    const QPoint at = event->position().toPoint();
    if (onPress) onPress(at.x(), at.y());
}

void DrawnCanvas::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // Once the widget's own focus is told, so that what lies under the cursor is heard last.
    QTimer::singleShot(0, this, [this] {
        if (hasFocus() && onFocusIn) onFocusIn();
    });
}

void DrawnCanvas::keyPressEvent(QKeyEvent* event) {
    if (onKey && onKey(event->key())) return;
    QWidget::keyPressEvent(event);
}
