// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The "Choose Section" dialog: the drawn section tree with its scroll bar, and an OK button.
#include <QAbstractSlider>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>

#include "dialogs/section_index_logic.h"
#include "qt/dialogs/accessible_dialogs.h"
#include "qt/dialogs/dialogs.h"
#include "qt/dialogs/drawn_canvas.h"
#include "qt/platform/qt_text.h"
#include "resources/ui_bitmaps.h"
#include "settings/theme.h"

namespace {

// What the tree asks of its window: the canvas's size and surface, and the scroll bar.
class TreeHost final : public WindowHost {
public:
    TreeHost(DrawnCanvas* canvas, QScrollBar* bar) : canvas_(canvas), bar_(bar) {}

    ClientSize GetClientSize() const override { return {canvas_->width(), canvas_->height()}; }
    Surface* GetSurface() override { return &canvas_->Picture(); }
    // Painting goes to the same picture as GetSurface, so EndPaint has nothing to hand back.
    Surface* BeginPaint() override { return &canvas_->Picture(); }
    void EndPaint() override {}
    // update() only queues a repaint for the event loop; UpdateNow's repaint() paints before it
    // returns.
    void Invalidate(Background) override { canvas_->update(); }
    void UpdateNow() override { canvas_->repaint(); }
    void ShowScrollBar(bool show) override { bar_->setVisible(show); }
    bool ScrollBarShown() const override { return bar_->isVisible(); }
    int32_t SetScrollInfo(const ScrollBarInfo& info, bool) override {
        // Only the parts named in the mask change. The range goes first because setValue clamps to
        // it: with a range of 0 to 40, position 50 becomes 40, and 40 is what the caller gets
        // back.
        if (info.mask & kScrollRange) bar_->setRange(info.min, std::max(info.min, info.max));
        if (info.mask & kScrollPage) bar_->setPageStep(std::max<int>(1, info.page));
        if (info.mask & kScrollPos) bar_->setValue(info.pos);
        return bar_->value();
    }
    ScrollBarInfo GetScrollInfo() const override {
        ScrollBarInfo info;
        info.min = bar_->minimum();
        info.max = bar_->maximum();
        info.page = static_cast<uint32_t>(bar_->pageStep());
        info.pos = bar_->value();
        // While actionTriggered is being handled, sliderPosition is already the requested place
        // and value still the old one, so the two can differ here.
        info.trackPos = bar_->sliderPosition();
        return info;
    }
    // The tree does not close the dialog through its host; the dialog's handlers call done
    // themselves.
    void RequestDestroy() override {}

private:
    DrawnCanvas* canvas_;
    QScrollBar* bar_;
};

// With Ctrl the arrows have meanings of their own, tried first. Other keys fall through, so
// Ctrl+Page Up still pages, while Left and Right without Ctrl are Other.
TreeKey KeyOf(int qtKey, Qt::KeyboardModifiers modifiers) {
    if (modifiers & Qt::ControlModifier) {
        switch (qtKey) {
            case Qt::Key_Down: return TreeKey::Next;
            case Qt::Key_Up: return TreeKey::Previous;
            case Qt::Key_Right: return TreeKey::Open;
            case Qt::Key_Left: return TreeKey::Close;
            default: break;
        }
    }
    switch (qtKey) {
        case Qt::Key_Return:
        case Qt::Key_Enter: return TreeKey::Choose;
        case Qt::Key_Up: return TreeKey::Up;
        case Qt::Key_PageUp: return TreeKey::PageUp;
        case Qt::Key_Down: return TreeKey::Down;
        case Qt::Key_PageDown: return TreeKey::PageDown;
        default: return TreeKey::Other;
    }
}

ScrollRequest RequestOf(int action) {
    switch (action) {
        case QAbstractSlider::SliderSingleStepSub: return ScrollRequest::LineUp;
        case QAbstractSlider::SliderSingleStepAdd: return ScrollRequest::LineDown;
        case QAbstractSlider::SliderPageStepSub: return ScrollRequest::PageUp;
        case QAbstractSlider::SliderPageStepAdd: return ScrollRequest::PageDown;
        case QAbstractSlider::SliderMove: return ScrollRequest::ThumbTrack;
        case QAbstractSlider::SliderToMinimum: return ScrollRequest::Top;
        case QAbstractSlider::SliderToMaximum: return ScrollRequest::Bottom;
        default: return ScrollRequest::Other;
    }
}

// Passes the input of its widgets to the Index functions, which work on the borrowed state; where
// IndexKeyDown or IndexStylusDown returns true, the dialog closes. The state must outlive the
// dialog, whose destructor still uses it.
class SectionIndexDialog final : public QDialog {
public:
    SectionIndexDialog(QWidget* owner, IndexDialogState* state) : QDialog(owner), state_(state) {
        setWindowTitle(TrQ("Choose Section"));
        setObjectName(QStringLiteral("sectionIndexDialog"));
        canvas_ = new DrawnCanvas(this);
        bar_ = new QScrollBar(Qt::Vertical, this);
        bar_->setObjectName(QStringLiteral("treeScrollBar"));
        // Neither the bar nor the OK button takes the focus, so the keys stay with the canvas and
        // Return reaches the tree as Choose.
        bar_->setFocusPolicy(Qt::NoFocus);
        host_ = std::make_unique<TreeHost>(canvas_, bar_);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
        buttons->button(QDialogButtonBox::Ok)->setFocusPolicy(Qt::NoFocus);
        auto* row = new QHBoxLayout;
        row->setSpacing(0);
        row->addWidget(canvas_, 1);
        row->addWidget(bar_);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 4);
        layout->addLayout(row, 1);
        layout->addWidget(buttons);
        connect(buttons, &QDialogButtonBox::accepted, this, [this] {
            IndexOk(state_);
            done(1);
        });
        // Emitted for user actions, not for setValue, so positions set through TreeHost do not
        // come back as requests. The bar adopts its slider position as its value only after this
        // handler, which is why the handler can still correct it.
        connect(bar_, &QAbstractSlider::actionTriggered, this, [this](int action) {
            IndexScrollBar(state_, RequestOf(action), bar_->sliderPosition());
            // The bar shows where the tree is, whatever the request asked for.
            if (state_->tree) bar_->setSliderPosition(state_->tree->topLine);
        });

        // The scroll bar sits beside the canvas, so the canvas is the tree's whole area.
        canvas_->onResize = [this](int32_t w, int32_t h) {
            // The tree is built at the first resize, when the canvas has a size to lay it out in;
            // later ones only resize it.
            if (!built_) {
                // Set before building: showing or hiding the bar during the build can resize the
                // canvas, and that must not build a second tree.
                built_ = true;
                BuildTree(state_, host_.get(), 0, LoadIndexRecords());
                // If the canvas got the focus before the tree existed, no further focus-in will
                // come to announce it.
                if (canvas_->hasFocus()) AnnounceTreeFocus(canvas_);
            } else {
                ResizeIndex(state_, w, h, 0);
            }
        };
        canvas_->onErase = [this] {
            canvas_->Picture().FillRect({0, 0, canvas_->width(), canvas_->height()}, gPalette.page);
        };
        canvas_->onPaint = [this] { PaintIndex(state_); };
        canvas_->onKey = [this](int key) {
            const TreeKey k = KeyOf(key, QGuiApplication::keyboardModifiers());
            // False reports the key as not used here.
            if (k == TreeKey::Other) return false;
            // The line is compared before and after, so a key that leaves the highlight in place
            // announces nothing.
            const int32_t before = HighlightLine(state_->tree.get());
            if (IndexKeyDown(state_, k)) {
                done(1);
            } else if (HighlightLine(state_->tree.get()) != before) {
                AnnounceTreeFocus(canvas_);
            }
            return true;
        };
        canvas_->onPress = [this](int32_t x, int32_t y) {
            if (IndexStylusDown(state_, x, y)) done(1);
        };
        canvas_->installEventFilter(this);
        MakeTreeAccessible(canvas_, state_);
        canvas_->onFocusIn = [this] { AnnounceTreeFocus(canvas_); };
        PrepareDialog(this);
        canvas_->setFocus();
    }

    // Runs while host_ and the child widgets still exist: members and children are destroyed only
    // after this body.
    ~SectionIndexDialog() override { CloseIndex(state_); }

    // Escape and the window's close button both end up here, so the state learns of the cancel
    // before the dialog closes.
    void reject() override {
        IndexCancel(state_);
        QDialog::reject();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != canvas_ || event->type() != QEvent::Wheel) {
            return QDialog::eventFilter(watched, event);
        }
        // Whole notches only; a touchpad's small steps add up to them.
        wheel_ += static_cast<QWheelEvent*>(event)->angleDelta().y();
        // Division rounds toward zero and the remainder is kept: three steps of -50 make -150,
        // which is one notch down with -30 left over. At three lines a notch the tree then moves
        // by +3, since a positive delta means up.
        const int notches = wheel_ / 120;
        wheel_ -= notches * 120;
        IndexWheel(state_, -notches * QApplication::wheelScrollLines());
        event->accept();
        return true;
    }

private:
    int wheel_ = 0;
    IndexDialogState* state_;
    DrawnCanvas* canvas_ = nullptr;
    QScrollBar* bar_ = nullptr;
    std::unique_ptr<TreeHost> host_;
    bool built_ = false;
};

}  // namespace

LessonId ShowSectionIndex(QWidget* owner, LessonId current, const FontChoice* choice) {
    // Without a font choice no dialog opens and 0 is returned.
    if (!choice) return 0;
    IndexDialogState state;
    // The state is opened before the dialog exists, as the dialog's handlers work on it from the
    // start.
    OpenIndex(&state, current, choice);
    {
        // The inner scope destroys the dialog, and so runs CloseIndex, before the result is read.
        // The answer comes from the state, not from what exec returns.
        SectionIndexDialog dialog(owner, &state);
        dialog.exec();
    }
    return state.result;
}
