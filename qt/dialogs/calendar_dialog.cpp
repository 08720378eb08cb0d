// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The "Hebrew Calendar" dialog: one drawn client area over the calendar state, and an OK button.
#include <QDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "dialogs/calendar_logic.h"
#include "qt/dialogs/accessible_dialogs.h"
#include "qt/dialogs/dialogs.h"
#include "qt/dialogs/drawn_canvas.h"
#include "qt/platform/qt_text.h"

namespace {

// Runs the month calendar as a modal dialog: one canvas shows the picture, and the shared calendar
// logic decides what it holds. Canvas callbacks pass sizes, paints, keys and presses to that
// logic; keys and presses bring back a CalendarTap, which Answer turns into a redraw or a close.
// The CalendarState lives in ShowCalendar and must outlive the dialog, which only borrows it. Its
// fonts are made on the canvas's surface before the callbacks are set and are released in the
// destructor.
CalendarKey KeyOf(int qtKey) {
    // The canvas hands over the key alone; the cursor's keys are the arrows with Ctrl.
    if (QGuiApplication::keyboardModifiers() & Qt::ControlModifier) {
        switch (qtKey) {
            case Qt::Key_Left: return CalendarKey::CursorPrevDay;
            case Qt::Key_Right: return CalendarKey::CursorNextDay;
            case Qt::Key_Up: return CalendarKey::CursorPrevWeek;
            case Qt::Key_Down: return CalendarKey::CursorNextWeek;
            // Ctrl with another key ends here and never reaches the plain keys below, so Ctrl+Home
            // does not act as Home.
            default: return CalendarKey::Other;
        }
    }
    switch (qtKey) {
        case Qt::Key_Home: return CalendarKey::CursorToday;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space: return CalendarKey::Pick;
        case Qt::Key_PageUp: return CalendarKey::PageUp;
        case Qt::Key_Up: return CalendarKey::Up;
        case Qt::Key_PageDown: return CalendarKey::PageDown;
        case Qt::Key_Down: return CalendarKey::Down;
        case Qt::Key_Left: return CalendarKey::Left;
        case Qt::Key_Right: return CalendarKey::Right;
        default: return CalendarKey::Other;
    }
}

class CalendarDialog final : public QDialog {
public:
    CalendarDialog(QWidget* owner, CalendarState* state) : QDialog(owner), state_(state) {
        setWindowTitle(TrQ("Hebrew Calendar"));
        setObjectName(QStringLiteral("calendarDialog"));
        canvas_ = new DrawnCanvas(this);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
        // The button takes no focus, so the keyboard stays with the canvas and its onKey.
        buttons->button(QDialogButtonBox::Ok)->setFocusPolicy(Qt::NoFocus);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 4);
        layout->addWidget(canvas_, 1);
        layout->addWidget(buttons);
        connect(buttons, &QDialogButtonBox::accepted, this, [this] {
            CloseCalendarWithoutDay(state_);
            done(1);
        });

        Surface& surface = canvas_->Picture();
        MakeCalendarFonts(state_, surface);
        // The bold font is selected only to be measured, then the former one is put back. The
        // height is kept because each resize needs it.
        const FontHandle before = surface.SelectFont(state_->boldFont);
        boldHeight_ = surface.GetFontMetrics().charHeight;
        surface.SelectFont(before);
        state_->redrawPicker = true;
        state_->redrawHeader = true;
        state_->clearAdarGap = false;

        canvas_->onResize = [this](int32_t w, int32_t h) {
            ResizeCalendar(state_, w, h, boldHeight_);
        };
        canvas_->onErase = [this] { EraseCalendar(state_, canvas_->Picture()); };
        canvas_->onPaint = [this] { DrawCalendar(state_, canvas_->Picture()); };
        canvas_->onKey = [this](int key) {
            const CalendarTap taken = CalendarKeyDown(state_, KeyOf(key));
            // None returns false, as a key not used. Unchanged still returns true, though Answer
            // has nothing to draw for it.
            if (taken.result == CalendarTapResult::None) return false;
            Answer(taken);
            return true;
        };
        canvas_->onPress = [this](int32_t x, int32_t y) { Tap(x, y); };
        MakeCalendarAccessible(canvas_, state_);
        canvas_->onFocusIn = [this] { AnnounceCalendarFocus(canvas_); };
        PrepareDialog(this);
        // Focus is asked for last, when onFocusIn is already set, so that gaining it announces the
        // cursor's cell.
        canvas_->setFocus();
    }

    // This body runs before QDialog deletes its children, so the canvas and its surface still
    // exist here.
    ~CalendarDialog() override { ReleaseCalendarFonts(state_, canvas_->Picture()); }

    // Escape and the window's close button come through here, and the state is closed without a
    // day just as OK does it.
    void reject() override {
        CloseCalendarWithoutDay(state_);
        QDialog::reject();
    }

private:
    void Tap(int32_t x, int32_t y) { Answer(TapCalendar(state_, x, y)); }

    // What a tap or a key did.
    void Answer(const CalendarTap& tap) {
        Surface& surface = canvas_->Picture();
        switch (tap.result) {
            case CalendarTapResult::Moved:
                DrawCalendar(state_, surface);
                AnnounceCalendarFocus(canvas_);
                break;
            case CalendarTapResult::DayChosen:
                // shownDay is already the new day, so the cell to draw as no longer chosen comes
                // from the tap. Both are drawn before the dialog closes.
                DrawDayCell(*state_, surface, tap.previousDay, false);
                DrawDayCell(*state_, surface, state_->shownDay, true);
                done(1);
                break;
            case CalendarTapResult::None:
            case CalendarTapResult::Unchanged: break;
        }
    }

    CalendarState* state_;
    DrawnCanvas* canvas_ = nullptr;
    int32_t boldHeight_ = 0;
};

}  // namespace

FixedDay ShowCalendar(QWidget* owner, FixedDay initialDay) {
    CalendarState state;
    OpenCalendar(&state, initialDay);
    {
        // The inner block destroys the dialog, and so releases the fonts, while the state is still
        // alive. The result of exec() is not used: OK and a chosen day both end with 1, and only
        // the state tells them apart.
        CalendarDialog dialog(owner, &state);
        dialog.exec();
    }
    return state.resultDay;
}
