// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// "Year at a Glance": the study cycle of today as a grid of days, one row a month, each day
// coloured by how it stands, with the cycle's figures above.
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

#include "dialogs/catch_up_logic.h"
#include "qt/dialogs/dialogs.h"
#include "qt/platform/qt_text.h"
#include "state/reader_state.h"

namespace {

// Fills a read-only table from one CycleYear, computed when the dialog opens and not refreshed
// while it is shown. The constructor does all the work in order: figure lines, legend, one row for
// each month, then the window's width, which depends on the finished columns. Legend swatches and
// day cells take their colours from the same YearDayColour lookup, so they agree.
QColor ToQColor(Colour c) { return QColor(c.red, c.green, c.blue); }

// Columns 0 to 29 stand for days 1 to 30 of a month, and column 30 holds the count of days read. A
// 31st day would land in that count column, so the layout relies on months of at most 30 days.
constexpr int kDayColumns = 30;
constexpr int kCellSize = 14;  // pixels

// A swatch and its word, for the legend.
QWidget* LegendEntry(QWidget* parent, DayStanding standing) {
    auto* entry = new QWidget(parent);
    auto* row = new QHBoxLayout(entry);
    row->setContentsMargins(0, 0, 8, 0);
    auto* swatch = new QLabel(entry);
    swatch->setFixedSize(14, 14);
    // A label does not paint its own background by default; without this the Window colour set
    // below would not show.
    swatch->setAutoFillBackground(true);
    QPalette p = swatch->palette();
    p.setColor(QPalette::Window, ToQColor(YearDayColour(gPalette, standing)));
    swatch->setPalette(p);
    swatch->setFrameShape(QFrame::Box);
    row->addWidget(swatch);
    row->addWidget(new QLabel(ToQString(StandingWord(standing)), entry));
    return entry;
}

class YearDialog final : public QDialog {
public:
    explicit YearDialog(QWidget* owner) : QDialog(owner) {
        setWindowTitle(TrQ("Year at a Glance"));
        setObjectName(QStringLiteral("yearDialog"));
        // Read once, so that the standings and the cell that gets the keyboard's position agree
        // even if midnight passes during the build.
        const FixedDay today = TodayFixedDay();
        const CycleYear year = YearOf(gReader.progress, today, today);
        const std::vector<std::u16string> lines = YearFigureLines(year);
        auto* layout = new QVBoxLayout(this);
        for (size_t i = 0; i < 3 && i < lines.size(); ++i) {
            auto* label = new QLabel(ToQString(lines[i]), this);
            label->setObjectName(QStringLiteral("figure%1").arg(i));
            if (i == 0) {
                QFont bold = label->font();
                bold.setBold(true);
                label->setFont(bold);
            }
            layout->addWidget(label);
        }
        auto* legend = new QHBoxLayout;
        for (const DayStanding s :
             {DayStanding::Read, DayStanding::Skipped, DayStanding::Missed, DayStanding::Today,
              DayStanding::Ahead, DayStanding::NotCounted}) {
            legend->addWidget(LegendEntry(this, s));
        }
        legend->addStretch();
        layout->addLayout(legend);

        grid_ = new QTableWidget(static_cast<int>(year.months.size()), kDayColumns + 1, this);
        grid_->setObjectName(QStringLiteral("yearGrid"));
        grid_->setAccessibleName(TrQ("Days of the study cycle"));
        grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
        grid_->setSelectionMode(QAbstractItemView::SingleSelection);
        grid_->setShowGrid(true);
        // Small square cells, so that a month's row fits beside its name in the reader's width;
        // each day's number and standing are in its tooltip and its accessible name.
        grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        // The style's own minimum may be wider than 14 pixels, so it is lowered before the default
        // size is set.
        grid_->horizontalHeader()->setMinimumSectionSize(kCellSize);
        grid_->horizontalHeader()->setDefaultSectionSize(kCellSize);
        grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        grid_->verticalHeader()->setMinimumSectionSize(kCellSize);
        grid_->verticalHeader()->setDefaultSectionSize(kCellSize + 4);
        QStringList days;
        for (int d = 1; d <= kDayColumns; ++d) {
            // Numbers only 1, 5, 10 and so on up to 30, as the columns are narrow. The others get
            // an empty label, because a column without any label would show its default number.
            days << (d == 1 || d % 5 == 0 ? QString::number(d) : QString());
        }
        days << TrQ("Read");
        grid_->setHorizontalHeaderLabels(days);
        QFont small = grid_->horizontalHeader()->font();
        small.setPointSizeF(small.pointSizeF() * 0.8);
        grid_->horizontalHeader()->setFont(small);
        QTableWidgetItem* todayItem = nullptr;
        for (size_t m = 0; m < year.months.size(); ++m) {
            const CycleMonth& month = year.months[m];
            const int row = static_cast<int>(m);
            grid_->setVerticalHeaderItem(
                row, new QTableWidgetItem(QString::fromLatin1(month.name) + QLatin1Char(' ') +
                                          QString::number(month.firstDate.year)));
            // year.days is indexed from the first day of the cycle. For a month that starts 30
            // days into it, from is 30 and the month's third day (i = 2) is days[32].
            const auto from = static_cast<size_t>(month.first - year.standing.cycle.first);
            for (int32_t i = 0; i < month.days; ++i) {
                const DayStanding standing = year.days[from + static_cast<size_t>(i)];
                const FixedDay day = month.first + i;
                auto* item = new QTableWidgetItem;
                item->setBackground(ToQColor(YearDayColour(gPalette, standing)));
                const QString name = ToQString(YearDayName(day, standing));
                item->setData(Qt::AccessibleTextRole, name);
                item->setToolTip(name);
                // The column follows the day of the month, not the loop count: a month whose first
                // day in the cycle is the 24th starts at column 23 and leaves columns 0 to 22
                // empty. The table takes ownership of the item.
                grid_->setItem(row, month.firstDate.day - 1 + i, item);
                if (day == today) todayItem = item;
            }
            // Days the month does not have in this cycle: blank and out of reach.
            for (int c = 0; c < kDayColumns; ++c) {
                // This has to run after the day loop, since a column still without an item is how
                // an unused day is recognised.
                if (!grid_->item(row, c)) {
                    auto* none = new QTableWidgetItem;
                    none->setFlags(Qt::NoItemFlags);
                    none->setBackground(palette().color(QPalette::Window));
                    grid_->setItem(row, c, none);
                }
            }
            auto* read = new QTableWidgetItem(QString::number(month.read));
            read->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // The cell shows only the number read; the accessible text adds the total, such as 12
            // of 30.
            read->setData(Qt::AccessibleTextRole,
                          TrQ("%1 of %2 days read").arg(month.read).arg(month.days));
            grid_->setItem(row, kDayColumns, read);
        }
        // The keyboard starts on today without selecting it: a selection would hide its colour.
        if (todayItem) {
            grid_->selectionModel()->setCurrentIndex(grid_->indexFromItem(todayItem),
                                                     QItemSelectionModel::NoUpdate);
        }
        // The count column needs more than the 14 pixels of a day. It is widened before the width
        // is added up below, because the header's length() includes it.
        grid_->resizeColumnToContents(kDayColumns);
        layout->addWidget(grid_, 1);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
        layout->addWidget(buttons);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        PrepareDialog(this);
        // Wide enough for a whole month's row where the screen allows.
        const QMargins margins = layout->contentsMargins();
        // The day columns take 30 * 14 = 420 pixels; to these come the count column, the month
        // names, both frame edges, the layout's side margins and 4 pixels to spare.
        const int wanted = grid_->verticalHeader()->sizeHint().width() +
                           grid_->horizontalHeader()->length() + 2 * grid_->frameWidth() +
                           margins.left() + margins.right() + 4;
        // The dialog is only widened here, and a width that already suffices is kept. FitToScreen
        // runs again because the size has changed.
        if (width() < wanted) {
            resize(wanted, height());
            FitToScreen(this);
        }
        // With the focus on the table, the arrow keys work from the current cell at once.
        grid_->setFocus();
    }

private:
    QTableWidget* grid_ = nullptr;
};

}  // namespace

// Builds a new dialog on each call, so it shows the reading progress as it stands at that moment,
// and returns when the dialog is closed.
void ShowYearView(QWidget* owner) {
    YearDialog dialog(owner);
    dialog.exec();
}
