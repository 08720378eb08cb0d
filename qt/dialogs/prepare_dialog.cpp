// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The common set-up of the full-screen dialogs, and every dialog kept on the screen it opens on.
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QWidget>
#include <algorithm>

#include "qt/dialogs/dialogs.h"
#include "state/reader_state.h"

namespace {

// Asks for the whole of its contents where there is room, and yields down to a few lines where
// there is not: the dialog then scrolls them instead of running off the screen.
class ContentsArea final : public QScrollArea {
public:
    explicit ContentsArea(QWidget* parent) : QScrollArea(parent) {}

    QSize sizeHint() const override {
        const QWidget* contents = widget();
        if (!contents) return QScrollArea::sizeHint();
        const int frame = 2 * frameWidth();
        // Room for the bar that appears when the height is cut, so that nothing scrolls sideways.
        const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
        const QSize inner = contents->sizeHint().expandedTo(contents->minimumSizeHint());
        return {inner.width() + frame + bar, inner.height() + frame};
    }
    QSize minimumSizeHint() const override {
        const QWidget* contents = widget();
        const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
        const int width = contents ? contents->minimumSizeHint().width() : 0;
        return {width + 2 * frameWidth() + bar, 4 * fontMetrics().height()};
    }
};

// The screen a dialog opens on: its owner's, else its own.
QScreen* ScreenOf(const QWidget* dialog) {
    const QWidget* owner = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    if (owner && owner->screen()) return owner->screen();
    return dialog->screen() ? dialog->screen() : QGuiApplication::primaryScreen();
}

// The window manager's frame around a window, taken from the shown owner (a dialog not yet
// shown has none of its own to measure).
QMargins FrameOf(const QWidget* dialog) {
    const QWidget* owner = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    const QWidget* measured = owner && owner->isVisible() ? owner : dialog;
    const QRect outer = measured->frameGeometry(), inner = measured->geometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

class DialogScreenFit final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* dialog = event->type() == QEvent::Show ? qobject_cast<QDialog*>(watched) : nullptr;
        if (!dialog || !dialog->isWindow() || dialog->isFullScreen()) {
            return QObject::eventFilter(watched, event);
        }
        // The dialog's own handling first: a message box takes its size there, and the toolkit
        // places a dialog over its owner. Then the fit, on what it did.
        const bool handled = static_cast<QObject*>(dialog)->event(event);
        FitToScreen(dialog);
        return handled;
    }
};

}  // namespace

void PrepareDialog(QDialog* dialog) {
    if (!dialog) return;
    if (gReader.device.fullScreen) {
        const QScreen* screen =
            dialog->screen() ? dialog->screen() : QGuiApplication::primaryScreen();
        if (screen) dialog->setGeometry(screen->availableGeometry());
        dialog->setWindowState(dialog->windowState() | Qt::WindowFullScreen);
        return;
    }
    // Over the main window at its size: a dialog takes the reader's place while it is open.
    const QWidget* owner = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    if (owner) dialog->setGeometry(owner->geometry());
}

void FitToScreen(QDialog* dialog) {
    const QScreen* screen = dialog ? ScreenOf(dialog) : nullptr;
    if (!screen) return;
    const QMargins frame = FrameOf(dialog);
    const QRect room = screen->availableGeometry().marginsRemoved(frame);
    if (room.isEmpty()) return;
    QRect g = dialog->geometry();
    // Not sized by its caller: as large as the contents ask, where the screen has room (the
    // toolkit's own first size stops at two thirds of the screen).
    if (!dialog->testAttribute(Qt::WA_Resized)) g.setSize(dialog->sizeHint());
    // Never smaller than the layout allows: whatever must shrink further scrolls inside it.
    const QSize least = dialog->minimumSize().boundedTo(room.size());
    dialog->setMinimumSize(least);
    g.setSize(g.size().boundedTo(room.size()).expandedTo(least));
    dialog->setMaximumSize(dialog->maximumSize().boundedTo(room.size()).expandedTo(least));
    // Not placed by its caller: centred over its owner, as the toolkit would place it.
    const QWidget* owner = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    if (!dialog->testAttribute(Qt::WA_Moved)) {
        g.moveCenter(owner && owner->isVisible() ? owner->geometry().center() : room.center());
    }
    g.moveLeft(
        std::clamp(g.left(), room.left(), std::max(room.left(), room.right() - g.width() + 1)));
    g.moveTop(
        std::clamp(g.top(), room.top(), std::max(room.top(), room.bottom() - g.height() + 1)));
    dialog->setGeometry(g);
}

void KeepDialogsOnScreen() {
    static DialogScreenFit* filter = nullptr;
    if (filter || !qApp) return;
    filter = new DialogScreenFit(qApp);
    qApp->installEventFilter(filter);
}

QScrollArea* ScrollingContents(QWidget* parent, QWidget* contents) {
    auto* area = new ContentsArea(parent);
    area->setObjectName(QStringLiteral("DialogContents"));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setWidget(contents);
    return area;
}
