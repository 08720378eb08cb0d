// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The accessible interfaces of the calendar's grid and the section index's tree.
#include "dialogs/accessible_dialogs.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>
#include <vector>

#include "calendar/hebrew_calendar.h"
#include "dialogs/calendar_logic.h"
#include "dialogs/section_index_logic.h"
#include "dialogs/section_tree.h"
#include "platform/windows1252.h"

namespace {

// Presents the calendar grid and the section tree, both painted on a single canvas widget, to
// assistive technology as a table or tree with child items. The canvas carries a pointer to its
// dialog's state as a property; Factory picks the role by that property, and the interfaces fetch
// the state through it again on each query. An item stores its parent and position alone, so its
// name, place and state follow the dialog as it changes. A press travels the other way: it moves
// the dialog's cursor or highlight, then posts Return to the canvas. The property must be set
// before the canvas's interface is first requested.
const char kCalendarProperty[] = "dayleafCalendarState";
const char kTreeProperty[] = "dayleafIndexState";

const char* const kWeekdayNames[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                      "Thursday", "Friday", "Saturday"};
// The empty first entry lets a civil month from 1 to 12 be the index as it stands.
const char* const kCivilMonthNames[13] = {"",        "January",  "February", "March",  "April",
                                          "May",     "June",     "July",     "August", "September",
                                          "October", "November", "December"};

// Gives null for a null object and also when the property was not set, because an empty QVariant
// converts to a null pointer. The type is not checked, so each property name must stay tied to one
// state type.
template <typename T>
T* StateOf(const QObject* object, const char* property) {
    return object ? static_cast<T*>(object->property(property).value<void*>()) : nullptr;
}

// A child drawn inside a canvas: named and placed by its parent, which owns it.
class DrawnItem final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    // The parent pointer is borrowed. It outlives the item because the canvas interface deletes
    // its items in its own destructor.
    DrawnItem(QAccessibleInterface* parent, int index) : parent_(parent), index_(index) {}

    bool isValid() const override { return parent_->isValid(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return parent_->window(); }
    QAccessibleInterface* parent() const override { return parent_; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ActionInterface) {
            // The cast matters with two base classes: the caller turns the void pointer straight
            // back into an action interface, so it must hold the address of that base and not of
            // the whole object.
            return static_cast<QAccessibleActionInterface*>(this);
        }
        return nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override;
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    int Index() const { return index_; }

private:
    QAccessibleInterface* parent_;
    int index_;
};

// The canvas of a drawn dialog, holding one item per day cell or shown node.
class CanvasAccessible final : public QAccessibleWidget {
public:
    CanvasAccessible(QWidget* canvas, QAccessible::Role role) : QAccessibleWidget(canvas, role) {}
    // The items were registered with Qt in child(), so they are removed by their id, which also
    // deletes them. Slots that were not asked for are null.
    ~CanvasAccessible() override {
        for (DrawnItem* item : items_) {
            if (item) QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(item));
        }
    }

    QWidget* Canvas() const { return widget(); }
    CalendarState* Calendar() const { return StateOf<CalendarState>(object(), kCalendarProperty); }
    IndexDialogState* Index() const { return StateOf<IndexDialogState>(object(), kTreeProperty); }

    // The tree's items are its shown nodes, by their first lines.
    std::vector<int32_t> ShownNodeLines() const {
        std::vector<int32_t> out;
        const IndexDialogState* s = Index();
        if (!s || !s->tree || !s->tree->lines) return out;
        const SectionTree& t = *s->tree;
        for (uint32_t i = 0; i < t.lineCount; ++i) {
            // A node may span several lines. Counting a line only when it is its node's first
            // gives one entry per node, in the order of the lines.
            if ((t.lines[i].flags & kNodeShown) && NodeFirstLine(t, i) == i) {
                out.push_back(static_cast<int32_t>(i));
            }
        }
        return out;
    }

    // A calendar has as many items as the shown month has days. For the tree the lines are walked
    // again on each call, so opening or closing a branch changes the count at once.
    int childCount() const override {
        if (const CalendarState* c = Calendar()) return c->monthLength;
        return static_cast<int>(ShownNodeLines().size());
    }
    // Makes an item when it is first asked for and keeps it for that position, so repeated calls
    // return the same object. If child(4) comes first, the list grows to five slots with four of
    // them null.
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount()) return nullptr;
        if (static_cast<size_t>(index) >= items_.size()) items_.resize(index + 1, nullptr);
        if (!items_[index]) {
            auto* self = const_cast<CanvasAccessible*>(this);
            items_[index] = new DrawnItem(self, index);
            QAccessible::registerAccessibleInterface(items_[index]);
        }
        return items_[index];
    }
    // The list does not shrink when a 30-day month gives way to a 29-day one, so an item found
    // beyond the current count is reported as no child.
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (size_t i = 0; i < items_.size(); ++i) {
            if (items_[i] == child) return static_cast<int>(i) < childCount() ? int(i) : -1;
        }
        return -1;
    }
    // Takes screen coordinates, as rect() gives them. Tree items have an empty rectangle, so in a
    // tree no point finds a child.
    QAccessibleInterface* childAt(int x, int y) const override {
        for (int i = 0; i < childCount(); ++i) {
            if (QAccessibleInterface* c = child(i); c->rect().contains(x, y)) return c;
        }
        return nullptr;
    }
    QAccessibleInterface* focusChild() const override {
        const int focused = FocusedIndex();
        return focused >= 0 && widget()->hasFocus() ? child(focused) : nullptr;
    }

    // The cursor's day cell, or the highlighted node's item; -1 for none.
    int FocusedIndex() const {
        if (const CalendarState* c = Calendar()) {
            // Day 0 means that there is no cursor. Otherwise the day of the month less one is the
            // item's position: a cursor on the 15th gives 14.
            return c->cursorDay ? FixedToHebrew(c->cursorDay).day - 1 : -1;
        }
        const IndexDialogState* s = Index();
        const int32_t line = s ? HighlightLine(s->tree.get()) : -1;
        if (line < 0) return -1;
        // The highlight is kept as a line number, while items are numbered among the shown nodes,
        // so the line has to be looked up in that list.
        const std::vector<int32_t> lines = ShownNodeLines();
        for (size_t i = 0; i < lines.size(); ++i) {
            if (lines[i] == line) return static_cast<int>(i);
        }
        return -1;
    }

private:
    mutable std::vector<DrawnItem*> items_;
};

// The cast holds because CanvasAccessible::child() is the one place that makes a DrawnItem, and it
// passes itself as the parent.
CanvasAccessible* Canvas(QAccessibleInterface* parent) {
    return static_cast<CanvasAccessible*>(parent);
}

// Joins the lines of one node into one name, with a space between them, turning each stored
// Windows-1252 byte into its Unicode character.
QString TreeLabel(const SectionTree& t, uint32_t first) {
    QString label;
    const uint16_t node = t.lines[first].node;
    for (uint32_t i = first; i < t.lineCount && t.lines[i].flags != 0; ++i) {
        // Equal node values alone do not prove that two lines belong together, so the line must
        // also lead back to the same first line.
        if (i != first && (t.lines[i].node != node || NodeFirstLine(t, i) != first)) break;
        if (i != first && !label.isEmpty()) label.append(QLatin1Char(' '));
        const uint8_t* bytes = t.records.data() + t.lines[i].start;
        for (uint16_t k = 0; k < t.lines[i].length; ++k) {
            label.append(QChar(Windows1252ToUnicode(bytes[k])));
        }
    }
    return label.trimmed();
}

QString DrawnItem::text(QAccessible::Text t) const {
    if (t != QAccessible::Name) return {};
    CanvasAccessible* canvas = Canvas(parent_);
    if (const CalendarState* c = canvas->Calendar()) return CalendarCellName(*c, index_ + 1);
    const IndexDialogState* s = canvas->Index();
    const std::vector<int32_t> lines = canvas->ShownNodeLines();
    // The tree may have lost nodes since the item was made; a position past the end gets an empty
    // name.
    if (!s || index_ >= static_cast<int>(lines.size())) return {};
    return TreeLabel(*s->tree, static_cast<uint32_t>(lines[index_]));
}

QRect DrawnItem::rect() const {
    CanvasAccessible* canvas = Canvas(parent_);
    QWidget* w = canvas->Canvas();
    if (const CalendarState* c = canvas->Calendar()) {
        // Items count from 0 and days from 1, hence the added one here and in the other calendar
        // branches.
        const GridPoint at = DayCellOrigin(*c, index_ + 1);
        return QRect(w->mapToGlobal(QPoint(at.x, at.y)), QSize(c->cellWidth, c->cellHeight));
    }
    return {};
}

QAccessible::Role DrawnItem::role() const {
    return Canvas(parent_)->Calendar() ? QAccessible::Cell : QAccessible::TreeItem;
}

QAccessible::State DrawnItem::state() const {
    QAccessible::State s;
    CanvasAccessible* canvas = Canvas(parent_);
    s.focusable = true;
    s.selectable = true;
    // The cursor's place and the keyboard focus are separate: an item is focused only while the
    // canvas itself has the focus, but a tree item stays selected without it.
    const bool focused = canvas->FocusedIndex() == index_;
    s.focused = focused && canvas->Canvas()->hasFocus();
    if (const CalendarState* c = canvas->Calendar()) {
        // Selected means the marked day, which can differ from the cursor's day. All three parts
        // are compared, so the same day number in another month or year is not selected.
        s.selected = c->markedMonth == c->shownMonth && c->markedYear == c->shownYear &&
                     c->markedDay == index_ + 1;
        return s;
    }
    s.selected = focused;
    const IndexDialogState* st = canvas->Index();
    const std::vector<int32_t> lines = canvas->ShownNodeLines();
    if (st && index_ < static_cast<int>(lines.size())) {
        const TreeLine& line = st->tree->lines[lines[index_]];
        if (line.node & kNodeBranch) {
            s.expandable = true;
            s.expanded = (line.flags & kNodeOpen) != 0;
            s.collapsed = !s.expanded;
        }
    }
    return s;
}

void DrawnItem::doAction(const QString& name) {
    if (name != pressAction()) return;
    // A press is Return on the item: the cursor or highlight goes to it, then the dialog does
    // what the key does there.
    CanvasAccessible* canvas = Canvas(parent_);
    if (CalendarState* c = canvas->Calendar()) {
        // The cursor must move before the key arrives, since Return acts on the day under the
        // cursor.
        MoveCursorTo(c, HebrewToFixed(c->shownMonth, index_ + 1, c->shownYear));
    } else if (IndexDialogState* s = canvas->Index(); s && s->tree) {
        const std::vector<int32_t> lines = canvas->ShownNodeLines();
        if (index_ >= static_cast<int>(lines.size())) return;
        HighlightNode(s->tree.get(), static_cast<uint32_t>(lines[index_]));
    } else {
        return;
    }
    // The key is queued, so it is handled after this call has returned to the event loop. Qt owns
    // the event from here on and deletes it.
    QCoreApplication::postEvent(canvas->Canvas(),
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
}

// Returning null leaves the object to Qt's other factories, so widgets without either property are
// not affected.
QAccessibleInterface* Factory(const QString&, QObject* object) {
    auto* w = qobject_cast<QWidget*>(object);
    if (!w) return nullptr;
    if (StateOf<CalendarState>(w, kCalendarProperty)) {
        return new CanvasAccessible(w, QAccessible::Table);
    }
    if (StateOf<IndexDialogState>(w, kTreeProperty)) {
        return new CanvasAccessible(w, QAccessible::Tree);
    }
    return nullptr;
}

// Both Make functions come through here; the flag keeps the factory from being registered twice.
void InstallFactory() {
    static bool installed = false;
    if (!installed) {
        QAccessible::installFactory(&Factory);
        installed = true;
    }
}

void AnnounceFocus(QWidget* canvas) {
    // With no assistive technology listening, the interface and its items need not be built.
    if (!QAccessible::isActive()) return;
    // The cast relies on Factory having made the canvas's interface, so one of the Make functions
    // must have been called for this canvas.
    auto* c = static_cast<CanvasAccessible*>(QAccessible::queryAccessibleInterface(canvas));
    if (!c) return;
    const int focused = c->FocusedIndex();
    if (focused < 0) return;
    QAccessibleEvent event(c->child(focused), QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
}

}  // namespace

// Builds the spoken name from the Hebrew date, then the weekday and civil date of the same fixed
// day. Fixed days divisible by 7 are Sundays; the double remainder also handles negative days, so
// -1 gives 6, Saturday.
QString CalendarCellName(const CalendarState& state, int32_t day) {
    const FixedDay f = HebrewToFixed(state.shownMonth, day, state.shownYear);
    const char* month = state.isLeap ? kHebrewMonthNamesLeap[state.shownMonth]
                                     : kHebrewMonthNamesCommon[state.shownMonth];
    const GregorianDate civil = FixedToGregorian(f);
    return QStringLiteral("%1 %2 %3, %4 %5 %6 %7")
        .arg(day)
        .arg(QString::fromLatin1(month))
        .arg(state.shownYear)
        .arg(QString::fromLatin1(kWeekdayNames[((f % 7) + 7) % 7]))
        .arg(civil.day)
        .arg(QString::fromLatin1(kCivilMonthNames[civil.month]))
        .arg(civil.year);
}

// The state is stored as a bare pointer and not copied, so it must stay alive for as long as the
// canvas can be queried.
void MakeCalendarAccessible(QWidget* canvas, CalendarState* state) {
    InstallFactory();
    canvas->setProperty(kCalendarProperty, QVariant::fromValue<void*>(state));
}

void MakeTreeAccessible(QWidget* canvas, IndexDialogState* state) {
    InstallFactory();
    canvas->setProperty(kTreeProperty, QVariant::fromValue<void*>(state));
}

void AnnounceCalendarFocus(QWidget* canvas) { AnnounceFocus(canvas); }
void AnnounceTreeFocus(QWidget* canvas) { AnnounceFocus(canvas); }
