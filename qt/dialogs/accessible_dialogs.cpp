// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The accessible interfaces of the calendar's grid and the section index's tree.
#include "qt/dialogs/accessible_dialogs.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <vector>

#include "calendar/hebrew_calendar.h"
#include "dialogs/calendar_logic.h"
#include "dialogs/section_index_logic.h"
#include "dialogs/section_tree.h"
#include "platform/windows1252.h"
#include "qt/platform/qt_text.h"

namespace {

// Lets screen readers reach two widgets that paint their own contents, a calendar grid and a
// section tree. The dialog's state pointer is hung on the canvas as a dynamic property, and the
// factory picks a table or a tree by the property it finds. The canvas object makes its drawn
// children on demand; a child keeps just its parent and its position, so names, places and states
// are worked out from the dialog's live state at each question. Requests travel back as a moved
// cursor or highlight followed by a posted Return key. The property must be set before Qt first
// asks for the canvas's interface.
const char kCalendarProperty[] = "dayleafCalendarState";
const char kTreeProperty[] = "dayleafIndexState";

// Sunday is entry 0, which fits both the grid's columns and a FixedDay taken mod 7. The names are
// message ids and are translated where they are used.
const char* const kWeekdayNames[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                      "Thursday", "Friday", "Saturday"};
// Entry 0 is a filler, so that a civil month of 1-12 indexes the table directly.
const char* const kCivilMonthNames[13] = {"",        "January",  "February", "March",  "April",
                                          "May",     "June",     "July",     "August", "September",
                                          "October", "November", "December"};

// A missing property gives an invalid QVariant, whose void pointer is null, so "no such state" and
// "no object" look the same to callers. The cast is unchecked: T has to be the type that was
// stored under this property name. The state is borrowed, not owned.
template <typename T>
T* StateOf(const QObject* object, const char* property) {
    return object ? static_cast<T*>(object->property(property).value<void*>()) : nullptr;
}

// A child drawn inside a canvas: named and placed by its parent, which owns it. In the calendar
// it is a grid slot (a day's cell, or an empty one before the 1st or after the last day) or one
// of the weekday column headers after the slots.
class DrawnItem final : public QAccessibleInterface,
                        public QAccessibleActionInterface,
                        public QAccessibleTableCellInterface {
public:
    DrawnItem(QAccessibleInterface* parent, int index) : parent_(parent), index_(index) {}

    bool isValid() const override { return parent_->isValid(); }
    // There is no QObject behind a drawn item, so Qt can identify it just by the id it gets when
    // child() registers it.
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
    void* interface_cast(QAccessible::InterfaceType type) override;
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override;
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    // QAccessibleTableCellInterface, for the calendar's grid slots.
    bool isSelected() const override { return state().selected; }
    QList<QAccessibleInterface*> columnHeaderCells() const override;
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    // Slots run in reading order, seven to a row: slot 16 is row 2, column 2.
    int columnIndex() const override { return index_ % 7; }
    int rowIndex() const override { return index_ / 7; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent_; }

    int Index() const { return index_; }

private:
    // Not owned; the parent deletes its items in its destructor, so the pointer outlives no item.
    QAccessibleInterface* parent_;
    // A position, not an identity: after a change of month, or when a branch opens or closes, the
    // same item stands for different content.
    int index_;
};

// The canvas of a drawn dialog: the calendar as a table of week rows by seven weekdays, its
// slots in reading order, then the weekday headers; the tree with one item per shown node.
class CanvasAccessible final : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    CanvasAccessible(QWidget* canvas, QAccessible::Role role) : QAccessibleWidget(canvas, role) {}
    // The items were registered with Qt, so they are deleted through its cache by id; a plain
    // delete would leave the cache pointing at freed memory. Positions that were never asked for
    // are null.
    ~CanvasAccessible() override {
        for (DrawnItem* item : items_) {
            if (item) QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(item));
        }
    }

    QWidget* Canvas() const { return widget(); }
    // A non-null result is also how this class tells the calendar from the tree; where both could
    // apply, the calendar is tested first.
    CalendarState* Calendar() const { return StateOf<CalendarState>(object(), kCalendarProperty); }
    IndexDialogState* Index() const { return StateOf<IndexDialogState>(object(), kTreeProperty); }

    // The calendar's grid: its week rows, its slots, the day in slot i (0 for an empty slot or a
    // header), the slot of day d.
    int WeekRows() const {
        const CalendarState* c = Calendar();
        return c ? WeekRowsFor(c->firstWeekday, c->monthLength) : 0;
    }
    int SlotCount() const { return 7 * WeekRows(); }
    // firstWeekday is the slot of day 1. With firstWeekday 3 and 30 days, slot 3 gives day 1 and
    // slot 32 day 30, while slots 2 and 33 give 0 and 31, both outside the month and so reported
    // as 0.
    int DayOfChild(int i) const {
        const CalendarState* c = Calendar();
        if (!c || i < 0 || i >= SlotCount()) return 0;
        const int day = i - c->firstWeekday + 1;
        return 1 <= day && day <= c->monthLength ? day : 0;
    }
    // With five week rows the headers are children 35 to 41. The Calendar() test matters for a
    // tree: its SlotCount() is 0, so its first seven items would otherwise pass as headers.
    bool IsHeader(int i) const { return Calendar() && i >= SlotCount() && i < SlotCount() + 7; }
    // The inverse of DayOfChild for a day in the month. It reads Calendar() unchecked, so callers
    // must know that there is a calendar.
    int ChildOfDay(int day) const { return Calendar()->firstWeekday + day - 1; }
    // Month and year are compared too, because the marked day may lie in a month other than the
    // one shown. The test for day > 0 keeps an empty slot, which counts as day 0, from matching.
    bool IsMarked(int day) const {
        const CalendarState* c = Calendar();
        return c && day > 0 && c->markedMonth == c->shownMonth && c->markedYear == c->shownYear &&
               c->markedDay == day;
    }

    // The tree's items are its shown nodes, by their first lines.
    std::vector<int32_t> ShownNodeLines() const {
        std::vector<int32_t> out;
        const IndexDialogState* s = Index();
        if (!s || !s->tree || !s->tree->lines) return out;
        const SectionTree& t = *s->tree;
        for (uint32_t i = 0; i < t.lineCount; ++i) {
            if ((t.lines[i].flags & kNodeShown) && NodeFirstLine(t, i) == i) {
                out.push_back(static_cast<int32_t>(i));
            }
        }
        return out;
    }

    QString text(QAccessible::Text t) const override {
        const CalendarState* c = Calendar();
        // The month indexes the name tables, so one outside 1-13 falls through to the widget's own
        // text. Month 13 reads the leap table whatever isLeap says.
        if (t == QAccessible::Name && c && c->shownMonth >= 1 && c->shownMonth <= 13) {
            const char* month = c->isLeap || c->shownMonth == 13
                                    ? kHebrewMonthNamesLeap[c->shownMonth]
                                    : kHebrewMonthNamesCommon[c->shownMonth];
            return QStringLiteral("%1 %2").arg(QString::fromUtf8(TrC(month))).arg(c->shownYear);
        }
        return QAccessibleWidget::text(t);
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        // A tree canvas refuses the table interface; otherwise a client would be offered a table
        // without rows or columns.
        if (type == QAccessible::TableInterface && Calendar()) {
            return static_cast<QAccessibleTableInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }

    // The count follows the state and can shrink between two calls, so an index obtained earlier
    // has to be checked again.
    int childCount() const override {
        if (Calendar()) return SlotCount() + 7;
        return static_cast<int>(ShownNodeLines().size());
    }
    // Makes an item the first time its index is asked for and returns the same one afterwards, so
    // that clients see a stable object and id for a position.
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount()) return nullptr;
        // The list grows but does not shrink: items past the present count are kept for when the
        // count rises again, and the range test above hides them until then.
        if (static_cast<size_t>(index) >= items_.size()) items_.resize(index + 1, nullptr);
        if (!items_[index]) {
            auto* self = const_cast<CanvasAccessible*>(this);
            items_[index] = new DrawnItem(self, index);
            QAccessible::registerAccessibleInterface(items_[index]);
        }
        return items_[index];
    }
    // Searches just the items made so far, as no other pointer can be a child. An item kept from a
    // larger count is reported as -1.
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (size_t i = 0; i < items_.size(); ++i) {
            if (items_[i] == child) return static_cast<int>(i) < childCount() ? int(i) : -1;
        }
        return -1;
    }
    // The point is in screen coordinates, as rect() is. The search creates each item it passes on
    // its way to the hit.
    QAccessibleInterface* childAt(int x, int y) const override {
        for (int i = 0; i < childCount(); ++i) {
            if (QAccessibleInterface* c = child(i); c->rect().contains(x, y)) return c;
        }
        return nullptr;
    }
    // Needs the keyboard focus on the canvas, unlike FocusedIndex(), which gives the cursor's
    // place whether or not the canvas has it.
    QAccessibleInterface* focusChild() const override {
        const int focused = FocusedIndex();
        return focused >= 0 && widget()->hasFocus() ? child(focused) : nullptr;
    }

    // The cursor's day cell, or the highlighted node's item; -1 for none.
    int FocusedIndex() const {
        if (const CalendarState* c = Calendar()) {
            // A cursorDay of 0 means that there is no cursor.
            if (!c->cursorDay) return -1;
            const HebrewDate cursor = FixedToHebrew(c->cursorDay);
            return cursor.month == c->shownMonth && cursor.day <= c->monthLength
                       ? ChildOfDay(cursor.day)
                       : -1;
        }
        const IndexDialogState* s = Index();
        const int32_t line = s ? HighlightLine(s->tree.get()) : -1;
        if (line < 0) return -1;
        // The highlight is a line number and must be turned into a child index. A line that does
        // not begin a shown node has no item and gives -1.
        const std::vector<int32_t> lines = ShownNodeLines();
        for (size_t i = 0; i < lines.size(); ++i) {
            if (lines[i] == line) return static_cast<int>(i);
        }
        return -1;
    }

    // QAccessibleTableInterface, for the calendar: the marked day is the selection.
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override {
        // The row limit also keeps the headers out, as they come after the last week row. Row 2,
        // column 3 is child 17.
        if (row < 0 || row >= WeekRows() || column < 0 || column >= 7) return nullptr;
        return child(row * 7 + column);
    }
    int selectedCellCount() const override { return static_cast<int>(selectedCells().size()); }
    QList<QAccessibleInterface*> selectedCells() const override {
        const CalendarState* c = Calendar();
        // Given the marked day itself, IsMarked() comes down to asking whether the marked month
        // and year are the ones shown. The length test keeps the slot inside the month.
        if (!c || !IsMarked(c->markedDay) || c->markedDay > c->monthLength) return {};
        return {child(ChildOfDay(c->markedDay))};
    }
    QString columnDescription(int column) const override {
        return column >= 0 && column < 7 ? QString::fromUtf8(TrC(kWeekdayNames[column]))
                                         : QString();
    }
    QString rowDescription(int) const override { return {}; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    int columnCount() const override { return Calendar() ? 7 : 0; }
    int rowCount() const override { return WeekRows(); }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    // The table interface refuses changes of selection; a client acts on a day through the item's
    // press action instead.
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    // Nothing needs to be dropped here, since the items hold positions and read the state afresh.
    void modelChange(QAccessibleTableModelChangeEvent*) override {}

private:
    // Indexed by child index, with null for items not yet made. Mutable because child(), a const
    // method of Qt's interface, fills it.
    mutable std::vector<DrawnItem*> items_;
};

// The unchecked cast holds because DrawnItems are created in CanvasAccessible::child() alone,
// which passes itself as the parent.
CanvasAccessible* Canvas(QAccessibleInterface* parent) {
    return static_cast<CanvasAccessible*>(parent);
}

// Joins the texts of all the node's lines with blanks, so that a title wrapped as "The first" and
// "chapter" is read as "The first chapter".
QString TreeLabel(const SectionTree& t, uint32_t first) {
    QString label;
    const uint16_t node = t.lines[first].node;
    for (uint32_t i = first; i < t.lineCount && t.lines[i].flags != 0; ++i) {
        // A following line belongs to the label only if it has the same node value and leads back
        // to the same first line.
        if (i != first && (t.lines[i].node != node || NodeFirstLine(t, i) != first)) break;
        if (i != first && !label.isEmpty()) label.append(QLatin1Char(' '));
        const uint8_t* bytes = t.records.data() + t.lines[i].start;
        for (uint16_t k = 0; k < t.lines[i].length; ++k) {
            // The record bytes are Windows-1252, so byte 0x93 has to become U+201C; plain widening
            // would give a control character.
            label.append(QChar(Windows1252ToUnicode(bytes[k])));
        }
    }
    return label.trimmed();
}

// The tree's nodes above the one at line `first`, outermost first, by their first lines: each
// earlier node that starts further left than all nodes between.
std::vector<uint32_t> TreeAncestors(const SectionTree& t, uint32_t first) {
    // Walks back from the node, keeping the smallest x found so far. With nodes at x 10, 20, 30,
    // 20, 30 and the last one asked for, it takes the 20 just before it, passes over the 30 and
    // the other 20, and takes the 10: the result is {0, 3}.
    std::vector<uint32_t> out;
    uint16_t x = t.lines[first].x;
    // The index is unsigned, so it is tested before it is decreased; the body sees first - 1 down
    // to 0, and does not run when first is 0.
    for (uint32_t i = first; i-- > 0;) {
        if (NodeFirstLine(t, i) != i || t.lines[i].x >= x) continue;
        x = t.lines[i].x;
        out.insert(out.begin(), i);
    }
    return out;
}

// Where the node of line `first` is drawn, in the canvas's coordinates: from its mark across the
// tree, over all its lines; above or below the area when scrolled out of it.
QRect TreeNodeRect(const SectionTree& t, uint32_t first) {
    std::vector<int32_t> heights;  // of every shown line, in order
    int32_t before = 0;            // shown lines above the node
    // The loop relies on a closing line with flags 0 rather than on lineCount. The node's own
    // height is added after "before" is taken, so it is not counted as being above itself.
    for (uint32_t i = 0; t.lines[i].flags != 0; ++i) {
        if (i == first) before = static_cast<int32_t>(heights.size());
        if (t.lines[i].flags & kNodeShown) heights.push_back(t.lines[i].height);
    }
    // topLine counts shown lines, not all lines. The clamp keeps the loops below from reading past
    // the heights.
    const int32_t top = std::min<int32_t>(t.topLine, static_cast<int32_t>(heights.size()));
    int32_t y = t.area.top;
    for (int32_t k = top; k < before; ++k) y += heights[k];
    for (int32_t k = before; k < top; ++k) y -= heights[k];
    int32_t height = 0;
    for (uint32_t i = first; t.lines[i].flags != 0 && NodeFirstLine(t, i) == first; ++i) {
        height += t.lines[i].height;
    }
    // The node's mark is drawn to the left of its text, so the rectangle starts one indent step
    // earlier, but not outside the area.
    const int32_t left = std::max<int32_t>(t.area.left, t.lines[first].x - kTreeIndentStep);
    return QRect(left, y, t.area.left + t.area.width - left, height);
}

// Calendar items answer just for their name, which is empty for a gap; tree items also have a
// description.
QString DrawnItem::text(QAccessible::Text t) const {
    CanvasAccessible* canvas = Canvas(parent_);
    if (const CalendarState* c = canvas->Calendar()) {
        if (t != QAccessible::Name) return {};
        if (canvas->IsHeader(index_)) {
            return QString::fromUtf8(TrC(kWeekdayNames[index_ - canvas->SlotCount()]));
        }
        const int day = canvas->DayOfChild(index_);
        return day ? CalendarCellName(*c, day) : QString();
    }
    const IndexDialogState* s = canvas->Index();
    const std::vector<int32_t> lines = canvas->ShownNodeLines();
    // The tree may have lost shown nodes since this item was handed out, so the index is checked
    // against the present list.
    if (!s || index_ >= static_cast<int>(lines.size())) return {};
    const auto first = static_cast<uint32_t>(lines[index_]);
    if (t == QAccessible::Name) return TreeLabel(*s->tree, first);
    if (t == QAccessible::Description) {
        // The depth and the branches above, for a reader who hears one item at a time.
        const std::vector<uint32_t> above = TreeAncestors(*s->tree, first);
        // The outermost nodes are level 1. A node under "Part" and "Chapter" is described as
        // "level 3, in Part, Chapter".
        QString where = TrQ("level %1").arg(above.size() + 1);
        for (size_t k = 0; k < above.size(); ++k) {
            where += (k == 0 ? TrQ(", in ") : QStringLiteral(", "));
            where += TreeLabel(*s->tree, above[k]);
        }
        return where;
    }
    return {};
}

// Works in canvas coordinates first and then maps to the screen, which is what accessibility
// clients expect.
QRect DrawnItem::rect() const {
    CanvasAccessible* canvas = Canvas(parent_);
    QWidget* w = canvas->Canvas();
    if (const CalendarState* c = canvas->Calendar()) {
        // Slots below the weekday row, the headers in it.
        const bool header = canvas->IsHeader(index_);
        const int column = header ? index_ - canvas->SlotCount() : index_ % 7;
        // Row 0 is the weekday row, so week rows move down by one. With 35 slots, slot 16 is drawn
        // in column 2 of row 3, and header 37 in column 2 of row 0.
        const int row = header ? 0 : 1 + index_ / 7;
        const QPoint at(c->gridLeft + column * c->cellWidth, c->gridTop + row * c->cellHeight);
        return QRect(w->mapToGlobal(at), QSize(c->cellWidth, c->cellHeight));
    }
    const IndexDialogState* s = canvas->Index();
    const std::vector<int32_t> lines = canvas->ShownNodeLines();
    if (!s || !s->tree || index_ >= static_cast<int>(lines.size())) return {};
    const QRect local = TreeNodeRect(*s->tree, static_cast<uint32_t>(lines[index_]));
    return QRect(w->mapToGlobal(local.topLeft()), local.size());
}

// Empty slots are cells too, which keeps the table rectangular for clients that walk it by row and
// column.
QAccessible::Role DrawnItem::role() const {
    CanvasAccessible* canvas = Canvas(parent_);
    if (!canvas->Calendar()) return QAccessible::TreeItem;
    return canvas->IsHeader(index_) ? QAccessible::ColumnHeader : QAccessible::Cell;
}

void* DrawnItem::interface_cast(QAccessible::InterfaceType type) {
    CanvasAccessible* canvas = Canvas(parent_);
    const bool calendar = canvas->Calendar() != nullptr;
    // Gaps and headers offer no action, whereas all tree items do.
    if (type == QAccessible::ActionInterface && (!calendar || canvas->DayOfChild(index_) > 0)) {
        // The cast to the exact base matters: the class has several bases at different addresses,
        // and the caller turns the void pointer straight back into this one.
        return static_cast<QAccessibleActionInterface*>(this);
    }
    if (type == QAccessible::TableCellInterface && calendar && !canvas->IsHeader(index_)) {
        return static_cast<QAccessibleTableCellInterface*>(this);
    }
    return nullptr;
}

QList<QAccessibleInterface*> DrawnItem::columnHeaderCells() const {
    CanvasAccessible* canvas = Canvas(parent_);
    // The header for a column comes after all the slots: with 35 slots, slot 16 belongs to child
    // 37.
    QAccessibleInterface* header = canvas->child(canvas->SlotCount() + index_ % 7);
    return header ? QList<QAccessibleInterface*>{header} : QList<QAccessibleInterface*>{};
}

QAccessible::State DrawnItem::state() const {
    QAccessible::State s;
    CanvasAccessible* canvas = Canvas(parent_);
    if (canvas->Calendar() && canvas->DayOfChild(index_) == 0) return s;  // a header, a gap
    s.focusable = true;
    s.selectable = true;
    const bool focused = canvas->FocusedIndex() == index_;
    // The focused state needs the canvas to have the keyboard focus, so a cursor in an inactive
    // dialog is not reported as focused.
    s.focused = focused && canvas->Canvas()->hasFocus();
    if (canvas->Calendar()) {
        // In the calendar the selection is the marked day, which can differ from the cursor's day;
        // in the tree it is the highlight, with or without keyboard focus.
        s.selected = canvas->IsMarked(canvas->DayOfChild(index_));
        return s;
    }
    s.selected = focused;
    const IndexDialogState* st = canvas->Index();
    const std::vector<int32_t> lines = canvas->ShownNodeLines();
    if (st && index_ < static_cast<int>(lines.size())) {
        const TreeLine& line = st->tree->lines[lines[index_]];
        // The branch flag is a bit within the node value. A leaf leaves all three states unset, so
        // it is not announced as collapsed.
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
        const int day = canvas->DayOfChild(index_);
        // Checked here as well as in interface_cast(), because the month may have changed since
        // the client obtained the action interface.
        if (day == 0) return;
        MoveCursorTo(c, HebrewToFixed(c->shownMonth, day, c->shownYear));
    } else if (IndexDialogState* s = canvas->Index(); s && s->tree) {
        const std::vector<int32_t> lines = canvas->ShownNodeLines();
        if (index_ >= static_cast<int>(lines.size())) return;
        HighlightNode(s->tree.get(), static_cast<uint32_t>(lines[index_]));
    } else {
        return;
    }
    // Posted rather than sent, so this call returns to the client before the dialog reacts, which
    // may close it and destroy the canvas. Qt owns the event and discards it if the canvas goes
    // first.
    QCoreApplication::postEvent(canvas->Canvas(),
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
}

// Qt calls this for objects that have no interface yet. Null leaves the object to other factories
// and to Qt's own classes; a returned interface belongs to Qt.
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

// installFactory() adds to a list at each call, so the flag keeps opening further dialogs from
// adding the same factory again.
void InstallFactory() {
    static bool installed = false;
    if (!installed) {
        QAccessible::installFactory(&Factory);
        installed = true;
    }
}

// Tells assistive programs which drawn item has the focus, since Qt by itself reports just the
// focus of the whole canvas. The cast relies on the canvas having had its state property before
// its interface was made.
void AnnounceFocus(QWidget* canvas) {
    // Without an assistive program listening, no interfaces or items are created.
    if (!QAccessible::isActive()) return;
    auto* c = static_cast<CanvasAccessible*>(QAccessible::queryAccessibleInterface(canvas));
    if (!c) return;
    const int focused = c->FocusedIndex();
    if (focused < 0) return;
    QAccessibleEvent event(c->child(focused), QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
}

}  // namespace

// Gives both dates of a day, in the pattern "5 Nisan 5784, Saturday 13 April 2024". shownMonth
// indexes the name tables unchecked, so it must be a valid month.
QString CalendarCellName(const CalendarState& state, int32_t day) {
    const FixedDay f = HebrewToFixed(state.shownMonth, day, state.shownYear);
    const char* month = state.isLeap ? kHebrewMonthNamesLeap[state.shownMonth]
                                     : kHebrewMonthNamesCommon[state.shownMonth];
    const GregorianDate civil = FixedToGregorian(f);
    // The numbered places let a translation reorder the parts. The weekday is brought into 0-6 in
    // two steps because C++ remainders keep the sign: day -1 gives -1, then 6, which is Saturday.
    return TrQ("%1 %2 %3, %4 %5 %6 %7")
        .arg(day)
        .arg(QString::fromUtf8(TrC(month)))
        .arg(state.shownYear)
        .arg(QString::fromUtf8(TrC(kWeekdayNames[((f % 7) + 7) % 7])))
        .arg(civil.day)
        .arg(QString::fromUtf8(TrC(kCivilMonthNames[civil.month])))
        .arg(civil.year);
}

// Just the pointer is stored, so the state must live as long as the canvas can be asked about it.
void MakeCalendarAccessible(QWidget* canvas, CalendarState* state) {
    InstallFactory();
    canvas->setProperty(kCalendarProperty, QVariant::fromValue<void*>(state));
}

// The same terms hold as for the calendar. A canvas takes one kind of state: if it had both, the
// calendar's would win.
void MakeTreeAccessible(QWidget* canvas, IndexDialogState* state) {
    InstallFactory();
    canvas->setProperty(kTreeProperty, QVariant::fromValue<void*>(state));
}

// To be called after the cursor has moved, as the item announced is worked out from the state at
// that moment.
void AnnounceCalendarFocus(QWidget* canvas) { AnnounceFocus(canvas); }
void AnnounceTreeFocus(QWidget* canvas) { AnnounceFocus(canvas); }
