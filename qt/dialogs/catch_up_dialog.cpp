// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// "Catch Up": the days behind of this cycle, each with Read and Skip, and when the chosen pace
// catches the reader up.
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "dialogs/catch_up_logic.h"
#include "platform/message_box.h"
#include "qt/dialogs/dialogs.h"
#include "qt/platform/qt_text.h"
#include "shell/reading_progress.h"

namespace {

// Lists the days the reader is behind, lets each be marked in place, and returns the day whose row
// was activated. Fill builds the rows and the pace sentence from gReader.progress; Take changes a
// mark there and queues another Fill, so rows are rebuilt and not edited. Today is read once, in
// the constructor, so each rebuild counts from the same day. A row carries its day number as user
// data in the first column, which serves both activation and finding the row again.
enum Column { kHebrewColumn, kCivilColumn, kRangeColumn, kActionColumn };

class CatchUpDialog final : public QDialog {
public:
    explicit CatchUpDialog(QWidget* owner) : QDialog(owner) {
        setWindowTitle(TrQ("Catch Up"));
        setObjectName(QStringLiteral("catchUpDialog"));
        auto* layout = new QVBoxLayout(this);
        auto* paceRow = new QFormLayout;
        pace_ = new QComboBox(this);
        pace_->setObjectName(QStringLiteral("pace"));
        for (const int32_t p : kCatchUpPaces) {
            // The number goes in as item data, so ShowSentence reads the pace from there and not
            // out of the translated words.
            pace_->addItem(TrQ("%1 lessons a day").arg(p), p);
        }
        paceRow->addRow(TrQ("&Pace:"), pace_);
        layout->addLayout(paceRow);
        sentence_ = new QLabel(this);
        sentence_->setObjectName(QStringLiteral("caughtUp"));
        sentence_->setWordWrap(true);
        layout->addWidget(sentence_);

        list_ = new QTreeWidget(this);
        list_->setObjectName(QStringLiteral("behindList"));
        list_->setAccessibleName(TrQ("Days behind"));
        list_->setRootIsDecorated(false);
        list_->setHeaderLabels({TrQ("Hebrew date"), TrQ("Date"), TrQ("Lesson"), QString()});
        // The last column holds the buttons. It keeps to their width, and the lesson column takes
        // up the spare room.
        list_->header()->setStretchLastSection(false);
        list_->header()->setSectionResizeMode(kRangeColumn, QHeaderView::Stretch);
        list_->header()->setSectionResizeMode(kActionColumn, QHeaderView::ResizeToContents);
        layout->addWidget(list_, 1);
        empty_ = new QLabel(TrQ("No day of this cycle is behind."), this);
        layout->addWidget(empty_);

        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
        layout->addWidget(buttons);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        // Connected after the paces are added: the first item added becomes current and emits this
        // signal, at a time when sentence_ is still null.
        connect(pace_, &QComboBox::currentIndexChanged, this, [this] { ShowSentence(); });
        // Return or a double click on a row: that day.
        connect(list_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
            if (!item) return;
            // The only place that sets chosen_. Closing the dialog in another way leaves it 0,
            // which the caller takes as no day.
            chosen_ = item->data(kHebrewColumn, Qt::UserRole).toInt();
            accept();
        });

        // Must come before Fill, which works out both the rows and the sentence from today_.
        today_ = TodayFixedDay();
        Fill();
        PrepareDialog(this);
        list_->setFocus();
    }

    FixedDay chosen() const { return chosen_; }

private:
    void ShowSentence() {
        const int32_t pace = pace_->currentData().toInt();
        sentence_->setText(ToQString(CaughtUpText(gReader.progress, today_, pace)));
    }

    void Fill() {
        list_->clear();
        for (const CatchUpRow& row : CatchUpRows(gReader.progress, today_)) AddRow(row);
        // The first row is made current so that the keyboard has a place to start. After a mark,
        // Take moves it back near the row that was used.
        if (list_->topLevelItemCount() > 0) list_->setCurrentItem(list_->topLevelItem(0));
        empty_->setVisible(list_->topLevelItemCount() == 0);
        for (int c = kHebrewColumn; c <= kCivilColumn; ++c) list_->resizeColumnToContents(c);
        ShowSentence();
    }

    void AddRow(const CatchUpRow& row) {
        // Giving the list as parent appends the item, so the rows keep the order of CatchUpRows.
        auto* item = new QTreeWidgetItem(list_);
        item->setText(kHebrewColumn, ToQString(row.hebrew));
        item->setText(kCivilColumn, ToQString(row.civil));
        item->setText(kRangeColumn, ToQString(row.range));
        item->setData(kHebrewColumn, Qt::UserRole, row.day);
        // A screen reader hears the whole row at once.
        const QString name = ToQString(CatchUpRowName(row));
        for (int c = kHebrewColumn; c <= kRangeColumn; ++c) {
            item->setData(c, Qt::AccessibleTextRole, name);
        }
        // A skipped day can still have a row: it is set in italics and its second button undoes
        // the skip.
        if (row.skipped) {
            QFont font = item->font(kHebrewColumn);
            font.setItalic(true);
            for (int c = kHebrewColumn; c <= kRangeColumn; ++c) item->setFont(c, font);
        }
        auto* actions = new QWidget(list_);
        auto* box = new QHBoxLayout(actions);
        box->setContentsMargins(2, 0, 2, 0);
        auto* read = new QPushButton(TrQ("Read"), actions);
        read->setObjectName(QStringLiteral("read"));
        // The captions are the same on each row, so the accessible name adds the date to tell the
        // buttons apart.
        read->setAccessibleName(TrQ("Mark read: ") + ToQString(row.hebrew));
        auto* skip = new QPushButton(row.skipped ? TrQ("Unskip") : TrQ("Skip"), actions);
        skip->setObjectName(QStringLiteral("skip"));
        skip->setAccessibleName((row.skipped ? TrQ("Unskip: ") : TrQ("Skip: ")) +
                                ToQString(row.hebrew));
        skip->setToolTip(TrQ("Leave this day out of the days behind without reading it"));
        box->addWidget(read);
        box->addWidget(skip);
        // The tree takes ownership of the widget, so clear() in Fill does away with the buttons
        // along with their rows.
        list_->setItemWidget(item, kActionColumn, actions);
        // Copied because the handlers run long after `row`, a reference into Fill's loop, has
        // ended.
        const FixedDay day = row.day;
        const bool skipped = row.skipped;
        connect(read, &QPushButton::clicked, this, [this, day] { Take(day, true, false); });
        // The new state is the opposite of the row's: on a skipped row this calls Take(day, false,
        // false), which lifts the skip.
        connect(skip, &QPushButton::clicked, this,
                [this, day, skipped] { Take(day, false, !skipped); });
    }

    // Read, Skip or Unskip on a row; the list is made anew from the marks.
    void Take(FixedDay day, bool read, bool skip) {
        // `skip` counts only when `read` is false. After a failure the message is shown and the
        // list is still rebuilt, so it shows the marks as they stand.
        const bool done = read ? MarkLessonRead(gReader, day) : SkipLessonDay(gReader, day, skip);
        if (!done) {
            ShowMessageBox(MbOwner::MainWindow, kMarksDamagedText, kProgressCaption,
                           MbIcon::Exclamation, MbButtons::Ok);
        }
        // The row's position is taken before the rebuild, since the day may be gone from the list
        // afterwards.
        int at = 0;
        while (at < list_->topLevelItemCount() &&
               list_->topLevelItem(at)->data(kHebrewColumn, Qt::UserRole).toInt() != day) {
            ++at;
        }
        // The buttons are the list's: rebuild once their click has returned.
        QMetaObject::invokeMethod(
            this,
            [this, at] {
                Fill();
                const int count = list_->topLevelItemCount();
                // The same position now holds the following row if this one has gone. With five
                // rows and the last one removed, at is 4 and count is 4, so min(4, 3) picks the
                // new last row. An empty list has no row to pick.
                if (count > 0) list_->setCurrentItem(list_->topLevelItem(std::min(at, count - 1)));
                list_->setFocus();
            },
            Qt::QueuedConnection);
    }

    QComboBox* pace_ = nullptr;
    QLabel* sentence_ = nullptr;
    QLabel* empty_ = nullptr;
    QTreeWidget* list_ = nullptr;
    FixedDay today_ = 0;
    FixedDay chosen_ = 0;
};

}  // namespace

FixedDay ShowCatchUp(QWidget* owner) {
    CatchUpDialog dialog(owner);
    dialog.exec();
    return dialog.chosen();
}
