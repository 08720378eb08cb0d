// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The accessible interfaces of the main window and its drawn lesson text.
#include "qt/window/accessible_text.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>

#include "clipboard/plain_text.h"
#include "notes/notes.h"
#include "qt/platform/qt_text.h"
#include "qt/window/main_window.h"
#include "state/reader_state.h"
#include "textview/selection.h"
#include "textview/verses.h"
#include "textview/view_draw.h"

namespace {

// The lesson text has no widget of its own; this child object of the window stands for it.
const char kTextObjectName[] = "LessonText";

QObject* TextObjectOf(QWidget* window) {
    QObject* object = window->findChild<QObject*>(QString::fromLatin1(kTextObjectName),
                                                  Qt::FindDirectChildrenOnly);
    if (!object) {
        object = new QObject(window);
        object->setObjectName(QString::fromLatin1(kTextObjectName));
    }
    return object;
}

QString DateTitle() {
    QString title;
    const CurrentDay& day = gReader.day;
    // Ends at the stored length or at the first zero byte, whichever comes first. Each byte goes
    // through the Windows-1252 mapping, since its value alone is not the Unicode character for
    // 0x80-0x9F.
    for (int32_t i = 0; i < day.dateTitleLength && day.dateTitle[i] != 0; ++i) {
        title.append(QChar(static_cast<char16_t>(Windows1252Character(day.dateTitle[i]))));
    }
    return title;
}

// Which lesson buffer is shown: its address alone could be reused by the next day's lesson.
struct ShownLesson {
    const uint8_t* bytes = nullptr;
    uint32_t size = 0;
    FixedDay day = 0;
    LessonId lesson = 0;
    friend bool operator==(const ShownLesson&, const ShownLesson&) = default;
};

ShownLesson LessonShown() {
    const LessonView* view = gReader.view.get();
    // With no text the result equals a default ShownLesson, which is also the starting value of
    // the copies that CurrentText and Announcer compare with. An empty start therefore counts as
    // no change.
    if (!view || !view->text) return {};
    return {view->text.data(), view->text.size, gReader.day.fixedDay, gReader.day.lessonId};
}

QString CurrentText() {
    // Lessons are a few kilobytes; the conversion is redone only when the lesson changes.
    static ShownLesson convertedFrom;
    static QString converted;
    const ShownLesson now = LessonShown();
    // Both statics change together. The key must hold whatever tells two lessons apart, or the
    // previous lesson's text would be returned for the new one.
    if (!(now == convertedFrom)) {
        converted = now.bytes ? ToQString(LessonToPlainText(gReader.view->text.span(), LineEnd::Lf))
                              : QString();
        convertedFrom = now;
    }
    return converted;
}

// The notes on the lesson's verses, for a screen reader: what the marks in the margin hold.
QString NotesDescription() {
    const LessonView* view = gReader.view.get();
    if (!view || !view->text) return {};
    QStringList parts;
    for (const Note* note : NotesInText(view->text.span())) {
        // The two-argument form of arg fills both places in one pass, so a "%1" inside a note's
        // own text is left alone. simplified() folds the line breaks within a note, which leaves
        // the newline as the separator between notes.
        parts << TrQ("Note on %1: %2")
                     .arg(QString::fromStdString(FormatReference(
                              VerseRangeOf(note->range), TextLanguageOf(gReader.settings.text))),
                          QString::fromStdString(note->text).simplified());
    }
    return parts.join(QStringLiteral("\n"));
}

// Serves the lesson text from gReader, read afresh on each call. Two kinds of offset meet here:
// callers count UTF-16 units of CurrentText, the view counts bytes of the lesson buffer.
// PlainTextPosition leads from buffer to plain text and PlainTextOffset back. All conversions must
// use the same line end as CurrentText, because a two-character line end would shift each offset
// after the first break.
class LessonTextAccessible final : public QAccessibleInterface, public QAccessibleTextInterface {
public:
    explicit LessonTextAccessible(QObject* textObject) : textObject_(textObject) {}

    bool isValid() const override { return textObject_ && Window(); }
    QObject* object() const override { return textObject_; }
    QWindow* window() const override {
        QWidget* w = Window();
        return w ? w->windowHandle() : nullptr;
    }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(Window());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text t) const override {
        switch (t) {
            case QAccessible::Name: return TrQ("Lesson");
            case QAccessible::Value: return CurrentText();
            case QAccessible::Description: return NotesDescription();
            default: return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        QWidget* w = Window();
        const LessonView* view = gReader.view.get();
        if (!w || !view) return {};
        const ViewArea& a = view->area;
        // The area is relative to the window, so its corner is mapped to the screen.
        return QRect(w->mapToGlobal(QPoint(a.left, a.top)), QSize(a.width, a.height));
    }
    QAccessible::Role role() const override { return QAccessible::EditableText; }
    QAccessible::State state() const override {
        QAccessible::State s;
        s.readOnly = true;
        s.multiLine = true;
        s.focusable = true;
        s.selectableText = true;
        QWidget* w = Window();
        s.focused = w && w->hasFocus();
        s.invisible = !w || !w->isVisible();
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return nullptr;
    }

    // QAccessibleTextInterface: the selection is the view's, the caret follows the view.
    void selection(int index, int* startOffset, int* endOffset) const override {
        *startOffset = 0;
        *endOffset = 0;
        const LessonView* view = gReader.view.get();
        // Both results are already 0 here, so no selection reads as the empty range 0 to 0.
        // AnnounceChanges depends on that to notice a selection being cleared.
        if (index != 0 || !view || !view->text || !HasSelection(*view)) return;
        const TextRange range = SelectionOf(*view);
        *startOffset =
            static_cast<int>(PlainTextPosition(view->text.span(), range.start, LineEnd::Lf));
        *endOffset = static_cast<int>(PlainTextPosition(view->text.span(), range.end, LineEnd::Lf));
    }
    int selectionCount() const override {
        const LessonView* view = gReader.view.get();
        return view && HasSelection(*view) ? 1 : 0;
    }
    void addSelection(int startOffset, int endOffset) override {
        // The view holds a single selection, so adding one replaces what was selected before.
        setSelection(0, startOffset, endOffset);
    }
    void removeSelection(int index) override {
        LessonView* view = gReader.view.get();
        if (index != 0 || !view || !HasSelection(*view)) return;
        ClearSelection(*view);
        Redraw();
    }
    void setSelection(int index, int startOffset, int endOffset) override {
        LessonView* view = gReader.view.get();
        if (index != 0 || !view || !view->text) return;
        const std::span<const uint8_t> text = view->text.span();
        // Caller's offsets are turned into buffer offsets before they reach the view, which knows
        // nothing of plain text positions.
        SetSelection(*view, PlainTextOffset(text, startOffset, LineEnd::Lf),
                     PlainTextOffset(text, endOffset, LineEnd::Lf));
        Redraw();
    }
    int cursorPosition() const override { return static_cast<int>(ShownLessonCaret()); }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override {
        const QString all = CurrentText();
        // Clamping start first and then end to no less than start keeps the range valid. With 10
        // characters, (-5, 3) gives the first three, (8, 20) the last two, and (6, 2) an empty
        // string.
        startOffset = std::clamp(startOffset, 0, static_cast<int>(all.size()));
        endOffset = std::clamp(endOffset, startOffset, static_cast<int>(all.size()));
        return all.mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return static_cast<int>(CurrentText().size()); }
    // A character's box on the screen as drawn now; empty when it is not shown.
    QRect characterRect(int offset) const override {
        QWidget* w = Window();
        LessonView* view = gReader.view.get();
        if (!w || !view || !view->text || offset < 0) return {};
        Rect box;
        // The box is found in the current layout and in window coordinates, hence the mapping to
        // the screen below.
        if (!CharacterBox(*view, PlainTextOffset(view->text.span(), offset, LineEnd::Lf), &box)) {
            return {};
        }
        return QRect(w->mapToGlobal(QPoint(box.left, box.top)),
                     QSize(box.right - box.left, box.bottom - box.top));
    }
    int offsetAtPoint(const QPoint& point) const override {
        QWidget* w = Window();
        LessonView* view = gReader.view.get();
        if (!w || !view || !view->text) return -1;
        const QPoint p = w->mapFromGlobal(point);
        // A point on the window's other parts, such as the date bar, must not be matched to a
        // character of the text.
        if (!QRect(view->area.left, view->area.top, view->area.width, view->area.height)
                 .contains(p)) {
            return -1;
        }
        const int32_t at = OffsetAtPoint(*view, p.x(), p.y());
        // The sign has to be tested before the cast to unsigned below, which would turn a negative
        // result into a huge offset.
        if (at < 0) return -1;
        return static_cast<int>(
            PlainTextPosition(view->text.span(), static_cast<uint32_t>(at), LineEnd::Lf));
    }
    void scrollToSubstring(int startIndex, int) override {
        LessonView* view = gReader.view.get();
        if (!view || !view->text) return;
        // Only the start of the substring steers the scrolling; its end is ignored.
        if (ScrollToOffset(view, PlainTextOffset(view->text.span(), startIndex, LineEnd::Lf))) {
            Redraw();
        }
    }
    QString attributes(int, int* startOffset, int* endOffset) const override {
        *startOffset = 0;
        *endOffset = characterCount();
        // Reports the whole text as one run without attributes, so a reader that walks from run to
        // run is done after one step.
        return {};
    }

private:
    QWidget* Window() const {
        return textObject_ ? qobject_cast<QWidget*>(textObject_->parent()) : nullptr;
    }
    // Shows at once what a selection or scroll request changed in the view. Does nothing for a
    // window that reports itself destroyed. The scroll bar is updated as well, because
    // scrollToSubstring may have moved the view.
    void Redraw() const {
        auto* window = qobject_cast<DayleafWindow*>(Window());
        if (!window || window->Destroyed()) return;
        DrawView(gReader.view.get(), Background::Erase);
        UpdateScrollBar(window);
    }
    QPointer<QObject> textObject_;
};

// The main window: named by its title, described by the date bar, with the lesson text after
// its widgets (the bar and the scroll bar) and the focus on the text while the window has it.
class WindowAccessible final : public QAccessibleWidget {
public:
    explicit WindowAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Window) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Description) return DateTitle();
        return QAccessibleWidget::text(t);
    }
    int childCount() const override { return QAccessibleWidget::childCount() + 1; }
    QAccessibleInterface* child(int index) const override {
        const int widgets = QAccessibleWidget::childCount();
        if (index == widgets) return TextInterface();
        return QAccessibleWidget::child(index);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        // Compares the objects behind the interfaces, not the interface pointers.
        if (child && child->object() && child->object() == TextObjectOf(widget())) {
            return QAccessibleWidget::childCount();
        }
        return QAccessibleWidget::indexOfChild(child);
    }
    QAccessibleInterface* focusChild() const override {
        // The window's focus is passed on to the text; a focused child widget is left to the base
        // class.
        if (widget()->hasFocus()) return TextInterface();
        return QAccessibleWidget::focusChild();
    }

private:
    QAccessibleInterface* TextInterface() const {
        return QAccessible::queryAccessibleInterface(TextObjectOf(widget()));
    }
};

QAccessibleInterface* Factory(const QString&, QObject* object) {
    if (!object) return nullptr;
    if (auto* window = qobject_cast<DayleafWindow*>(object)) return new WindowAccessible(window);
    // The name alone could belong to some other object, so the parent must be the main window too.
    // Any other object gets null and so its usual interface.
    if (object->objectName() == QLatin1String(kTextObjectName) &&
        qobject_cast<DayleafWindow*>(object->parent())) {
        return new LessonTextAccessible(object);
    }
    return nullptr;
}

// Tells assistive technology what changed since the last repaint, and moves its focus to the
// text when the window gains the focus.
class Announcer final : public QObject {
public:
    // Being a child of the window it watches, the announcer is destroyed with it, which is why a
    // plain pointer to the window is enough.
    explicit Announcer(QWidget* window) : QObject(window), window_(window) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        // Without active assistive technology no timers are started. What changes meanwhile is not
        // lost: the stored values stay as they were, and the next paint seen while it is active
        // announces the difference.
        if (watched != window_ || !QAccessible::isActive()) return false;
        if (event->type() == QEvent::FocusIn) {
            // After the window's own focus event, so the text's is the one that stays.
            QTimer::singleShot(0, this, [this] { AnnounceFocus(); });
        } else if (event->type() == QEvent::Paint) {
            // Waits for the next turn so that the comparison runs after the paint event is
            // handled. The timer has this object as its context and is dropped if the object goes
            // first.
            QTimer::singleShot(0, this, [this] { AnnounceChanges(); });
        }
        // The filter only watches: returning false lets the window handle the event as usual.
        return false;
    }

private:
    QAccessibleInterface* Text() const {
        return QAccessible::queryAccessibleInterface(TextObjectOf(window_));
    }
    void AnnounceFocus() {
        // The focus may have moved on between the event and this turn.
        if (!window_->hasFocus()) return;
        QAccessibleEvent focus(Text(), QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
    }
    // Compares what is shown with what was last announced and sends an event for each difference,
    // storing the new value first. The lesson comes before the caret and the selection, as their
    // offsets refer to the new text.
    void AnnounceChanges() {
        const ShownLesson lesson = LessonShown();
        const QString title = DateTitle();
        if (title != title_) {
            title_ = title;
            QAccessibleEvent described(window_, QAccessible::DescriptionChanged);
            QAccessible::updateAccessibility(&described);
        }
        QAccessibleInterface* text = Text();
        if (!(lesson == lesson_)) {
            lesson_ = lesson;
            const QString now = CurrentText();
            // Announced as one replacement at position 0, from the whole old text to the whole new
            // one. On the first lesson the old text is empty.
            QAccessibleTextUpdateEvent updated(text, 0, shown_, now);
            QAccessible::updateAccessibility(&updated);
            shown_ = now;
            // Forces a caret event for the new lesson even when its caret stands at the same
            // offset as before, for instance 0 in both.
            caret_ = -1;
        }
        const int caret = static_cast<int>(ShownLessonCaret());
        if (caret != caret_) {
            caret_ = caret;
            QAccessibleTextCursorEvent moved(text, caret);
            QAccessible::updateAccessibility(&moved);
        }
        int start = 0;
        int end = 0;
        // Asks the interface itself, so the event carries the same offsets a reader would get by
        // querying. Without an interface the range stays 0 to 0.
        if (QAccessibleTextInterface* t = text ? text->textInterface() : nullptr) {
            t->selection(0, &start, &end);
        }
        if (start != selectStart_ || end != selectEnd_) {
            selectStart_ = start;
            selectEnd_ = end;
            QAccessibleTextSelectionEvent selected(text, start, end);
            QAccessible::updateAccessibility(&selected);
        }
    }

    QWidget* window_;
    ShownLesson lesson_;
    QString shown_;
    QString title_;
    int caret_ = -1;
    int selectStart_ = 0;
    int selectEnd_ = 0;
};

}  // namespace

// The same text that a screen reader gets as the lesson's description, as a copy the caller owns.
std::u16string ShownLessonNotes() { return FromQString(NotesDescription()); }

// The reading position as an offset in the plain text: the start of the first verse on screen.
// Scrolling to another verse thus moves the caret, and AnnounceChanges reports it after the
// repaint. Gives 0 when there is no text or no lines have been laid out.
int64_t ShownLessonCaret() {
    LessonView* view = gReader.view.get();
    if (!view || !view->text || !view->lines || view->lineCount == 0) return 0;
    VerseSpan verse;
    if (FirstVerseOnScreen(*view, &verse)) {
        return PlainTextPosition(view->text.span(), verse.begin, LineEnd::Lf);
    }
    // A text without verses: its first shown character.
    const FirstRow first = FindFirstRow(*view);
    // The row found may lie past the last line, which must not be used as an index.
    if (first.line >= view->lineCount) return 0;
    return PlainTextPosition(view->text.span(), view->lines[first.line].start, LineEnd::Lf);
}

void InstallAccessibility(QWidget* window) {
    static bool installed = false;
    if (!installed) {
        QAccessible::installFactory(&Factory);
        installed = true;
    }
    // The factory is shared by the process, but the announcer belongs to one window. Call this
    // once per window, since a second call would add a second filter and announce each change
    // twice.
    window->installEventFilter(new Announcer(window));
}
