// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The search dialog: the text to find and "Match Case"; OK searches and stays open on a miss.
// "List All" grows a list of every hit, filled a slice at a time from the event loop, from which
// Return or a double-click goes to a hit.
#include <QAbstractListModel>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcutEvent>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "dialogs/search_logic.h"
#include "platform/message_box.h"
#include "platform/window_host.h"
#include "qt/dialogs/dialogs.h"
#include "qt/platform/qt_text.h"
#include "settings/settings_model.h"
#include "state/reader_state.h"
#include "textview/search.h"
#include "textview/search_list.h"

namespace {

constexpr int kHitBeginRole = Qt::UserRole;     // where the hit starts in the row's text
constexpr int kHitEndRole = Qt::UserRole + 1;   // and where it ends
constexpr int kHeadingRole = Qt::UserRole + 2;  // true on a lesson's heading row
constexpr qint64 kSliceMilliseconds = 12;       // one slice of filling, then the events
constexpr size_t kIdsPerStep = 4;
constexpr qint64 kSyncMilliseconds = 100;  // how often a full view takes the rows below it

std::span<const uint8_t> StoredNeedle() {
    const uint8_t* s = gReader.settings.searchString;
    return {s, strnlen(reinterpret_cast<const char*>(s), kSearchStringBytes)};
}

// The rows of gReader.searchList that have been handed to the view so far.
class HitListModel final : public QAbstractListModel {
public:
    explicit HitListModel(QObject* parent) : QAbstractListModel(parent) {}

    // Takes the lessons added to the listing since the last call.
    void Sync() {
        const SearchList& list = gReader.searchList;
        if (shownLessons_ > list.lessons.size()) Reset();
        if (shownLessons_ == list.lessons.size()) return;
        int32_t added = 0;
        for (size_t i = shownLessons_; i < list.lessons.size(); ++i) {
            added += 1 + static_cast<int32_t>(list.lessons[i].hits.size());
        }
        beginInsertRows({}, rowCount_, rowCount_ + added - 1);
        for (size_t i = shownLessons_; i < list.lessons.size(); ++i) {
            firstRows_.push_back(rowCount_);
            rowCount_ += 1 + static_cast<int32_t>(list.lessons[i].hits.size());
        }
        shownLessons_ = list.lessons.size();
        endInsertRows();
    }
    void Reset() {
        beginResetModel();
        firstRows_.clear();
        rowCount_ = 0;
        shownLessons_ = 0;
        endResetModel();
    }

    ListRow Row(int row) const { return RowAt(gReader.searchList, firstRows_, row); }
    int MoveToHit(int row, int delta) const {
        return MoveToHitRow(gReader.searchList, firstRows_, rowCount_, row, delta);
    }

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : rowCount_;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        const ListRow row = Row(index.row());
        if (row.lesson < 0) return {};
        const ListedLesson& lesson = gReader.searchList.lessons[static_cast<size_t>(row.lesson)];
        if (role == kHeadingRole) return row.hit < 0;
        if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole && role != kHitBeginRole &&
            role != kHitEndRole) {
            return {};
        }
        if (row.hit < 0) {
            if (role == kHitBeginRole || role == kHitEndRole) return 0;
            return ToQString(LessonRowText(lesson));
        }
        size_t begin = 0, end = 0;
        const HitContext& hit = lesson.hits[static_cast<size_t>(row.hit)];
        const std::u16string text =
            HitRowText(HitLine(gReader.searchList, lesson, hit), hit, &begin, &end);
        if (role == kHitBeginRole) return static_cast<int>(begin);
        if (role == kHitEndRole) return static_cast<int>(end);
        return ToQString(text);
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        const ListRow row = Row(index.row());
        if (row.lesson < 0) return Qt::NoItemFlags;
        // Headings are there to be read, not chosen: the keys pass over them.
        return row.hit < 0 ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    }

private:
    std::vector<int32_t> firstRows_;
    int32_t rowCount_ = 0;
    size_t shownLessons_ = 0;
};

// Headings in bold on the alternate ground; hit rows indented, the hit in bold.
class HitDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const bool heading = index.data(kHeadingRole).toBool();
        const bool selected = (option.state & QStyle::State_Selected) != 0;
        const QPalette& palette = option.palette;
        painter->save();
        if (selected) {
            painter->fillRect(option.rect, palette.color(QPalette::Highlight));
        } else if (heading) {
            painter->fillRect(option.rect, palette.color(QPalette::AlternateBase));
        }
        painter->setPen(palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        const QString text = index.data(Qt::DisplayRole).toString();
        const int margin = option.fontMetrics.horizontalAdvance(QLatin1Char(' '));
        QRect area = option.rect.adjusted(heading ? margin : 4 * margin, 0, -margin, 0);
        QFont plain = option.font;
        QFont bold = option.font;
        bold.setBold(true);
        if (heading) {
            painter->setFont(bold);
            painter->drawText(area, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                              QFontMetrics(bold).elidedText(text, Qt::ElideRight, area.width()));
        } else {
            const int begin = index.data(kHitBeginRole).toInt();
            const int end = index.data(kHitEndRole).toInt();
            const QString parts[3] = {text.left(begin), text.mid(begin, end - begin),
                                      text.mid(end)};
            for (int i = 0; i < 3 && area.width() > 0; ++i) {
                const QFont& font = i == 1 ? bold : plain;
                painter->setFont(font);
                const QFontMetrics metrics(font);
                painter->drawText(area, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                                  metrics.elidedText(parts[i], Qt::ElideRight, area.width()));
                area.setLeft(area.left() + metrics.horizontalAdvance(parts[i]));
            }
        }
        if (option.state & QStyle::State_HasFocus) {
            painter->setPen(palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
            painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
        }
        painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return {option.fontMetrics.averageCharWidth() * 80, option.fontMetrics.height() + 4};
    }
};

// The list: Up and Down from hit to hit, Page Up and Page Down by a screen, Home and End to the
// first and last hit, Return to go to the selected hit.
class HitListView final : public QListView {
public:
    HitListView(QWidget* parent, HitListModel* model) : QListView(parent), model_(model) {}

    std::function<void(int row)> go;

    void SelectRow(int row) {
        if (row < 0) return;
        const QModelIndex index = model_->index(row);
        setCurrentIndex(index);
        scrollTo(index);
    }
    int ShownRows() const {
        // Before the first row, the height the delegate gives every row.
        const int rowHeight =
            std::max(1, model_->rowCount() > 0 ? sizeHintForRow(0) : fontMetrics().height() + 4);
        return std::max(1, viewport()->height() / rowHeight);
    }

    void reset() override {
        pending_ = true;
        onlyBelow_ = false;
        QListView::reset();
    }
    void doItemsLayout() override {
        // Rows added below the last one shown change nothing on screen: they are laid out for
        // the scroll bar, and the rows shown are not painted again.
        const bool quiet = pending_ && onlyBelow_;
        pending_ = onlyBelow_ = false;
        if (quiet) viewport()->setAttribute(Qt::WA_UpdatesDisabled, true);
        QListView::doItemsLayout();
        if (quiet) viewport()->setAttribute(Qt::WA_UpdatesDisabled, false);
    }

protected:
    void rowsInserted(const QModelIndex& parent, int start, int end) override {
        const QModelIndex lastShown = indexAt(QPoint(0, viewport()->height() - 1));
        const bool below = lastShown.isValid() && start > lastShown.row();
        onlyBelow_ = (pending_ ? onlyBelow_ : true) && below;
        pending_ = true;
        QListView::rowsInserted(parent, start, end);
    }

    void keyPressEvent(QKeyEvent* event) override {
        const int row = currentIndex().isValid() ? currentIndex().row() : -1;
        int delta = 0;
        switch (event->key()) {
            case Qt::Key_Up: delta = -1; break;
            case Qt::Key_Down: delta = 1; break;
            case Qt::Key_PageUp: delta = -ShownRows(); break;
            case Qt::Key_PageDown: delta = ShownRows(); break;
            case Qt::Key_Home: delta = -model_->rowCount(); break;
            case Qt::Key_End: delta = model_->rowCount(); break;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                if (row >= 0 && go) go(row);
                event->accept();
                return;
            default: QListView::keyPressEvent(event); return;
        }
        if (delta == 0) delta = 1;
        SelectRow(model_->MoveToHit(row, delta));
        event->accept();
    }

private:
    HitListModel* model_;
    bool pending_ = false;    // rows were inserted (or the model reset) since the last layout
    bool onlyBelow_ = false;  // and all of them below the last row shown
};

// A button whose key (Alt and its letter) clicks it at once: the pressed look that a button plays
// for its key would hold the listing back a tenth of a second.
class InstantButton final : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::Shortcut &&
            !static_cast<QShortcutEvent*>(event)->isAmbiguous()) {
            click();
            return true;
        }
        return QPushButton::event(event);
    }
};

class SearchDialog final : public QDialog {
public:
    explicit SearchDialog(QWidget* owner)
        : QDialog(owner), mainWindow_(dynamic_cast<WindowHost*>(owner)) {
        setWindowTitle(QStringLiteral("Dayleaf"));
        setObjectName(QStringLiteral("searchDialog"));
        auto* label = new QLabel(TrQ("Search"), this);
        edit_ = new QLineEdit(this);
        edit_->setObjectName(QStringLiteral("searchText"));
        edit_->setMaxLength(kSearchTextChars);
        label->setBuddy(edit_);
        matchCase_ = new QCheckBox(TrQ("Match Case"), this);
        matchCase_->setObjectName(QStringLiteral("matchCase"));
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
        auto* listAll = new InstantButton(TrQ("&List All"), buttons);
        buttons->addButton(listAll, QDialogButtonBox::ActionRole);
        listAll->setObjectName(QStringLiteral("listAll"));
        // Return stays with OK, the search of one hit at a time.
        listAll->setAutoDefault(false);
        buttons->button(QDialogButtonBox::Ok)->setDefault(true);

        status_ = new QLabel(this);
        status_->setObjectName(QStringLiteral("listStatus"));
        status_->hide();
        model_ = new HitListModel(this);
        list_ = new HitListView(this, model_);
        list_->setObjectName(QStringLiteral("hitList"));
        list_->setAccessibleName(TrQ("Hits"));
        list_->setModel(model_);
        list_->setItemDelegate(new HitDelegate(list_));
        list_->setUniformItemSizes(true);
        list_->setSelectionMode(QAbstractItemView::SingleSelection);
        list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
        list_->hide();
        status_->setBuddy(list_);
        list_->go = [this](int row) { GoTo(row); };
        connect(list_, &QAbstractItemView::doubleClicked, this,
                [this](const QModelIndex& index) { GoTo(index.row()); });
        connect(list_->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [](const QModelIndex& index) {
                    gReader.searchList.selectedRow = index.isValid() ? index.row() : -1;
                });
        connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
            gReader.searchList.topRow = list_->indexAt({0, 0}).row();
        });

        fill_.setSingleShot(true);
        fill_.setInterval(0);
        connect(&fill_, &QTimer::timeout, this, [this] { FillSlice(); });

        auto* layout = new QVBoxLayout(this);
        layout->addWidget(label);
        layout->addWidget(edit_);
        layout->addWidget(matchCase_);
        layout->addWidget(status_);
        layout->addWidget(list_, 1);
        layout->addWidget(buttons);
        setTabOrder(edit_, matchCase_);
        setTabOrder(matchCase_, list_);
        setTabOrder(list_, buttons->button(QDialogButtonBox::Ok));
        setTabOrder(buttons->button(QDialogButtonBox::Ok), listAll);
        connect(buttons, &QDialogButtonBox::accepted, this, [this] { Ok(); });
        connect(listAll, &QPushButton::clicked, this, [this] { ListAll(); });

        edit_->setText(ToQString(SearchTextForEdit(gReader.settings.searchString)));
        matchCase_->setChecked((gReader.settings.flags & FlagMatchCase) != 0);
        edit_->setFocus();

        // The same text and rule as the last listing: the list as it was left.
        const bool matchCase = (gReader.settings.flags & FlagMatchCase) != 0;
        if (!gReader.searchList.order.empty() &&
            SearchListMatches(gReader.searchList, StoredNeedle(), matchCase)) {
            const int32_t selected = gReader.searchList.selectedRow;
            const int32_t top = gReader.searchList.topRow;
            ShowList();
            model_->Sync();
            if (top > 0) list_->scrollTo(model_->index(top), QAbstractItemView::PositionAtTop);
            if (selected >= 0) {
                list_->setCurrentIndex(model_->index(selected));
            } else {
                list_->SelectRow(model_->MoveToHit(-1, 1));
            }
            UpdateStatus();
            if (!SearchListDone(gReader.searchList)) fill_.start();
            list_->setFocus();
        }
    }

    // The hit chosen in the list when the dialog closed; lesson -1 when none was.
    ListRow chosen;

private:
    // Stores the typed text and the case rule as the search's settings; false (and the user
    // told) when the text holds a character that no lesson can.
    bool StoreTyped() {
        const QString typed = edit_->text();
        const std::u16string_view text = ViewOfQString(typed);
        const SearchTextResult stored = StoreSearchText(text, gReader.settings.searchString);
        if (!stored.ok) {
            // Nothing is stored: the lessons could never hold this character.
            ShowMessageBox(MbOwner::MainWindow, UnsearchableMessage(text, stored.badIndex),
                           u"Dayleaf", MbIcon::Exclamation, MbButtons::Ok);
            edit_->setFocus();
            edit_->setSelection(static_cast<int>(stored.badIndex), 1);
            return false;
        }
        if (matchCase_->isChecked()) {
            gReader.settings.flags |= FlagMatchCase;
        } else {
            gReader.settings.flags &= ~FlagMatchCase;
        }
        return true;
    }

    void Ok() {
        if (!StoreTyped()) return;
        if (gReader.settings.searchString[0] != 0 && !SearchNext(mainWindow_)) {
            edit_->setFocus();
            edit_->selectAll();
            return;
        }
        done(1);
    }

    void ListAll() {
        if (!StoreTyped()) return;
        fill_.stop();
        const bool matchCase = (gReader.settings.flags & FlagMatchCase) != 0;
        ShowList();
        if (!SearchListMatches(gReader.searchList, StoredNeedle(), matchCase)) {
            model_->Reset();
            synced_.invalidate();
            StartSearchList(&gReader.searchList, StoredNeedle(), matchCase);
        }
        if (gReader.searchList.order.empty()) {
            status_->setText(TrQ("Type the text to list."));
            edit_->setFocus();
            return;
        }
        FillSlice();  // the first rows at once
        list_->setFocus();
        if (model_->rowCount() == 0 && SearchListDone(gReader.searchList)) {
            edit_->setFocus();
            edit_->selectAll();
        }
    }

    // The list and its status line, and room for them on the screen.
    void ShowList() {
        if (list_->isVisible()) return;
        status_->show();
        list_->show();
        QSize size(900, 620);
        const QScreen* screen = this->screen();
        const QRect room = screen ? screen->availableGeometry() : QRect();
        if (screen) size = size.boundedTo(QSize(room.width() * 9 / 10, room.height() * 85 / 100));
        size = size.expandedTo(minimumSizeHint());
        // Grown about the centre of the main window, and kept on the screen.
        const QWidget* owner = parentWidget();
        QRect frame(QPoint(0, 0), size);
        frame.moveCenter(owner ? owner->frameGeometry().center() : frameGeometry().center());
        if (screen) {
            frame.moveLeft(std::clamp(frame.left(), room.left(), room.right() - size.width()));
            frame.moveTop(std::clamp(frame.top(), room.top(), room.bottom() - size.height()));
        }
        resize(size);
        move(frame.topLeft());
        layout()->activate();  // the list's height now, for the rows the first slice finds
    }

    // Searches for one slice of time, shows what it found, and comes back from the event loop
    // until every lesson is searched.
    void FillSlice() {
        SearchList& list = gReader.searchList;
        QElapsedTimer clock;
        clock.start();
        const bool first = model_->rowCount() == 0;
        // The first slice ends once it has the rows the list shows, so that they are painted at
        // once; the later ones fill the rest below them.
        const size_t wanted = first ? static_cast<size_t>(list_->ShownRows()) : SIZE_MAX;
        while (!SearchListDone(list) && clock.elapsed() < kSliceMilliseconds &&
               list.lessons.size() + list.hitCount < wanted) {
            ContinueSearchList(&list, kIdsPerStep);
        }
        // Rows below a full view change only the scroll bar: the view takes them (and lays
        // itself out again, all of it) a few times a second, and at the end.
        const bool full = model_->rowCount() > list_->ShownRows();
        if (!full || SearchListDone(list) || !synced_.isValid() ||
            synced_.elapsed() >= kSyncMilliseconds) {
            model_->Sync();
            synced_.start();
        }
        if (first && model_->rowCount() > 0 && !list_->currentIndex().isValid()) {
            list_->SelectRow(model_->MoveToHit(-1, 1));
        }
        UpdateStatus();
        if (!SearchListDone(list)) fill_.start();
    }

    void UpdateStatus() { status_->setText(ToQString(SearchListStatus(gReader.searchList))); }

    void GoTo(int row) {
        ListRow hit = model_->Row(row);
        if (hit.lesson < 0) return;
        if (hit.hit < 0) {  // a heading: its lesson's first hit
            hit.hit = 0;
            ++row;
        }
        gReader.searchList.selectedRow = row;
        chosen = hit;
        done(1);
    }

    WindowHost* mainWindow_;  // null: the window the view was built for
    QLineEdit* edit_ = nullptr;
    QCheckBox* matchCase_ = nullptr;
    QLabel* status_ = nullptr;
    HitListModel* model_ = nullptr;
    HitListView* list_ = nullptr;
    QTimer fill_;
    QElapsedTimer synced_;  // since the view last took the rows found
};

}  // namespace

DialogEnd ShowSearchDialog(QWidget* owner) {
    SearchDialog dialog(owner);
    const DialogEnd result = dialog.exec() == QDialog::Accepted ? DialogEnd::Ok : DialogEnd::Cancel;
    const ListRow chosen = dialog.chosen;
    if (chosen.lesson >= 0) {
        WindowHost* window = dynamic_cast<WindowHost*>(owner);
        const SearchList& list = gReader.searchList;
        const ListedLesson& lesson = list.lessons[static_cast<size_t>(chosen.lesson)];
        if (lesson.day == 0) {
            ShowMessageBox(MbOwner::MainWindow, u"This lesson is not read in the next 19 years.",
                           u"Dayleaf", MbIcon::Exclamation, MbButtons::Ok);
        } else if (window) {
            GoToListedHit(*window, lesson, lesson.hits[static_cast<size_t>(chosen.hit)],
                          list.needle.size());
        }
    }
    return result;
}
