// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The dialogs on the offscreen platform, opened from the main window's commands: a day tapped in
// the calendar, a lesson chosen in the section index, a face and height picked in the font
// dialog, two searches and a refused character, the About box's link and the update check.
// With DAYLEAF_SCREENSHOTS set to a folder, each dialog is also saved there as a PNG.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <functional>
#include <map>
#include <string>

#include "bookmarks/bookmarks.h"
#include "calendar/current_day.h"
#include "calendar/hebrew_calendar.h"
#include "content/palmdoc_encoder.h"
#include "content/section_index.h"
#include "dialogs/about_logic.h"
#include "dialogs/calendar_logic.h"
#include "dialogs/font_logic.h"
#include "dialogs/section_index_logic.h"
#include "dialogs/section_tree.h"
#include "edition_fixture.h"
#include "platform/clock.h"
#include "platform/headless/shell_open.h"
#include "program_home.h"
#include "qt/dialogs/day_rule_group.h"
#include "qt/dialogs/drawn_canvas.h"
#include "qt/platform/qt_surface.h"
#include "qt/platform/qt_text.h"
#include "qt/window/main_window.h"
#include "resources/ui_bitmaps.h"
#include "settings/theme.h"
#include "shell/settings.h"
#include "state/reader_state.h"
#include "tests/eventually.h"
#include "tests/qt_modal.h"
#include "textview/lesson_view.h"

namespace {

// Drives the real main window and its modal dialogs, then checks what they leave in the global
// reader state, on the screen and in the accessibility tree. A test usually queues a function with
// WhenDialogShows and then sends a command; the command returns once the dialog has ended, so the
// queueing has to come first and the checks on gReader last. The fixture gives each test the same
// fixed day, lessons, index and window size, which the expected dates and pixel positions depend
// on. The day rule test instead builds its group of controls directly on a bare widget. Tests that
// change the theme, the time zone, the clock or the maker's address put it back, because these
// outlive the test.
constexpr GregorianDate kCommonDay{3, 10, 2025};  // 10 Adar 5785
constexpr uint16_t kGenesis = 0xBFFE, kExodus = 0xBFFD;
// The high byte is the month counted from Nisan and the low byte the day: 0x0C11 is month 12, day
// 17, and 0x0101 is month 1, day 1.
constexpr LessonId kAdar17 = 0x0C11, kAdar3 = 0x0C03, kNisan1 = 0x0101;

// Index nodes carry lessons with bit 0x4000 set, so 0x0C11 is stored as 0x4C11. The two heads,
// 0xBFFE and 0xBFFD, have that bit clear and cannot equal a lesson node.
uint16_t Lesson(LessonId id) { return static_cast<uint16_t>(id | 0x4000); }

std::vector<IndexRecord> IndexRecords() {
    return {
        {kGenesis, 0x8C, 1, "Genesis"},
        {Lesson(kAdar3), 0x01, 2, "The third"},
        {Lesson(kAdar17), 0x01, 2, "The seventeenth"},
        {kExodus, 0x8C, 1, "Exodus"},
        {Lesson(kNisan1), 0x01, 2, "Nisan begins"},
    };
}

// Lessons with the word "words" twice, so that two searches find two places.
std::vector<uint8_t> SearchableLesson(LessonId id) {
    // Lesson 0x0C11 gets the heading "Lesson 12/17". The search test also needs the text it calls
    // absent to stay out of all three paragraphs, whatever the month and day.
    return LessonBytes(
        {{0xCC, 0, "Lesson " + std::to_string(id >> 8) + "/" + std::to_string(id & 0x1F)},
         {0x81, 0, "Some words to find here."},
         {0x81, 0, "And more words after them."}});
}

// Does nothing unless the variable names a folder, so an ordinary run writes no files. The folder
// is created with its parents when needed.
void SaveScreenshot(QWidget* widget, const char* name) {
    const QByteArray folder = qgetenv("DAYLEAF_SCREENSHOTS");
    if (folder.isEmpty()) return;
    QDir().mkpath(QString::fromLocal8Bit(folder));
    const QString path = QString::fromLocal8Bit(folder) + "/" + name + ".png";
    // An existing picture is kept, so a name used twice shows its first use, and a folder left
    // from an earlier run has to be emptied to get new pictures.
    if (!QFile::exists(path)) widget->grab().save(path);  // the first look at each dialog
}

// Starts the whole program for each test and ends it afterwards. The members are also the storage
// behind the running program: the edition and the index bytes have to live until FinishDayleaf has
// returned.
class DialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal assertion inside Make only leaves Make itself; the wrapper makes SetUp stop as
        // well, and the test body is then not run.
        ASSERT_NO_FATAL_FAILURE(home_.Make());
        // The day is fixed before the program starts, so the window opens on 10 Adar 5785 whatever
        // the machine's date is.
        SetFixedLocalDate(kCommonDay);
        edition_ = std::make_unique<FixtureEdition>(SearchableLesson);
        index_ =
            BuildContainer(0, 0, std::vector<std::vector<uint8_t>>{WriteIndex(IndexRecords())});
        // The entry holds a bare pointer into index_, so the vector must not be changed or resized
        // once the table has been added.
        indexEntry_[0] = {ResourceType::RcData, 32767, index_.data(),
                          static_cast<uint32_t>(index_.size())};
        AddResourceTable(indexEntry_);
        AddUiResources();

        // The date, the edition and the resources are all in place by now, so startup finds them.
        // The tests go on only when the start returns -1.
        ASSERT_EQ(StartDayleaf(u""), -1);
        window_ = TheDayleafWindow();
        ASSERT_NE(window_, nullptr);
        // A set size makes the layouts repeatable: the calendar takes its own size from this
        // window, and the wait lets the window reach the screen before a dialog opens over it.
        window_->resize(360, 420);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_));
    }
    void TearDown() override {
        // The program ends first, while the edition it reads from still exists; only then are the
        // clock and the edition released.
        FinishDayleaf();
        SetFixedLocalDate(std::nullopt);
        edition_.reset();
    }

    ProgramHome home_;
    std::unique_ptr<FixtureEdition> edition_;
    std::vector<uint8_t> index_;
    ResourceEntry indexEntry_[1];
    // Not owned. It is good only between a start and the next FinishDayleaf, so a test that
    // restarts the program has to fetch it again.
    DayleafWindow* window_ = nullptr;
};

// The cell of day d (inside its outline), worked out from the same layout the dialog uses.
QRect CalendarCell(QWidget* canvas, FixedDay shown, int32_t d) {
    // The cell sizes depend on the character height, so the probe needs the same face, height and
    // weight as the dialog. The canvas must already have its final size, and shown must be a day
    // of the month on display, because the month decides which weekday the 1st falls on.
    QtSurface probe(nullptr);
    probe.SelectFont(probe.CreateFont(u"", kCalendarFontHeight, kWeightBold));
    CalendarState s;
    OpenCalendar(&s, shown);
    LayoutCalendar(&s, canvas->width(), canvas->height(), probe.GetFontMetrics().charHeight);
    const GridPoint at = DayCellOrigin(s, d);
    // The origin lies on the outline, so the inside starts one pixel further. With an origin of 10
    // and a width of 40 the rectangle covers 11 to 49, leaving out the line at 50.
    return QRect(at.x + 1, at.y + 1, s.cellWidth - 1, s.cellHeight - 1);
}

// The result is in the canvas's own coordinates, as QTest's mouse functions expect. The centre
// stays well clear of the lines between cells.
QPoint CalendarDay(QWidget* canvas, FixedDay shown, int32_t d) {
    return CalendarCell(canvas, shown, d).center();
}

}  // namespace

TEST_F(DialogsTest, CalendarDayTapMovesTheMainWindow) {
    // Kept as a day number, so that later steps can be checked by adding days to it.
    const FixedDay today = gReader.day.fixedDay;
    ASSERT_EQ(gReader.day.hebrew, (HebrewDate{12, 10, 5785}));
    WhenDialogShows([&](QDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Hebrew Calendar");
        auto* canvas = dialog->findChild<DrawnCanvas*>("canvas");
        ASSERT_NE(canvas, nullptr);
        // Sized to the main window.
        EXPECT_EQ(dialog->size(), window_->size());
        // The marked day (the opening one) is highlighted: its cell is black.
        const QImage picture = canvas->Picture().Image();
        // One pixel near the corner is enough to tell the fill: black in the marked cell of the
        // 10th, white in the cell of the 11th beside it.
        const QRect ten = CalendarCell(canvas, today, 10);
        EXPECT_EQ(QColor(picture.pixel(ten.topLeft() + QPoint(1, 1))), QColor(Qt::black));
        const QRect eleven = CalendarCell(canvas, today, 11);
        EXPECT_EQ(QColor(picture.pixel(eleven.topLeft() + QPoint(1, 1))), QColor(Qt::white));
        SaveScreenshot(dialog, "calendar");
        // The tap both chooses the day and ends the dialog, so no button is pressed here. From the
        // 10th to the 17th is seven days, which the day number below confirms.
        QTest::mouseClick(canvas, Qt::LeftButton, {}, CalendarDay(canvas, today, 17));
    });
    window_->HandleCommand(CmdCalendar);
    EXPECT_EQ(gReader.day.hebrew, (HebrewDate{12, 17, 5785}));
    EXPECT_EQ(gReader.day.fixedDay, today + 7);

    // A key moves the month; OK then selects nothing.
    WhenDialogShows([&](QDialog* dialog) {
        auto* canvas = dialog->findChild<DrawnCanvas*>("canvas");
        // This moves only what the dialog shows. OK leaves the reader on 17 Adar, so the day
        // number is still today + 7.
        QTest::keyClick(canvas, Qt::Key_Down);
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    window_->HandleCommand(CmdCalendar);
    EXPECT_EQ(gReader.day.fixedDay, today + 7);

    // A key moves to Nisan, and a tap there goes to that day.
    const FixedDay nisan1 = HebrewToFixed(1, 1, 5785);
    WhenDialogShows([&](QDialog* dialog) {
        auto* canvas = dialog->findChild<DrawnCanvas*>("canvas");
        QTest::keyClick(canvas, Qt::Key_PageDown);
        // The cell is worked out with a day of Nisan, not with today, because the grid now shows
        // Nisan and its 1st stands in another column.
        QTest::mouseClick(canvas, Qt::LeftButton, {}, CalendarDay(canvas, nisan1, 1));
    });
    window_->HandleCommand(CmdCalendar);
    EXPECT_EQ(gReader.day.fixedDay, nisan1);

    // The cursor follows the month key, and Return takes the day under it.
    WhenDialogShows([&](QDialog* dialog) {
        auto* canvas = dialog->findChild<DrawnCanvas*>("canvas");
        // The cursor opens on 1 Nisan, the day chosen last, and a month on from there is 1 Iyar,
        // which is month 2, day 1.
        QTest::keyClick(canvas, Qt::Key_Down);
        QTest::keyClick(canvas, Qt::Key_Return);
    });
    window_->HandleCommand(CmdCalendar);
    EXPECT_EQ(gReader.day.hebrew, (HebrewDate{2, 1, 5785}));

    // Ctrl with the arrows moves the cursor a day and a week, back into Nisan; Space takes it.
    WhenDialogShows([&](QDialog* dialog) {
        auto* canvas = dialog->findChild<DrawnCanvas*>("canvas");
        // From 1 Iyar a day back is 30 Nisan, a week back is 23 Nisan, and two days forward give
        // 25 Nisan.
        QTest::keyClick(canvas, Qt::Key_Left, Qt::ControlModifier);
        QTest::keyClick(canvas, Qt::Key_Up, Qt::ControlModifier);
        QTest::keyClick(canvas, Qt::Key_Right, Qt::ControlModifier);
        QTest::keyClick(canvas, Qt::Key_Right, Qt::ControlModifier);
        QTest::keyClick(canvas, Qt::Key_Space);
    });
    window_->HandleCommand(CmdCalendar);
    EXPECT_EQ(gReader.day.hebrew, (HebrewDate{1, 25, 5785}));

    // Home goes back to today.
    WhenDialogShows([&](QDialog* dialog) {
        auto* canvas = dialog->findChild<DrawnCanvas*>("canvas");
        // Home has to return from another month, so the month is moved first. Key_Enter is the
        // keypad's key, where the step with Iyar used Key_Return.
        QTest::keyClick(canvas, Qt::Key_PageDown);
        QTest::keyClick(canvas, Qt::Key_Home);
        QTest::keyClick(canvas, Qt::Key_Enter);
    });
    window_->HandleCommand(CmdCalendar);
    EXPECT_EQ(gReader.day.fixedDay, today);
}

TEST_F(DialogsTest, SectionIndexOpensABranchAndGoesToALesson) {
    AddBookmark(kNisan1);
    WhenDialogShows([&](QDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Choose Section");
        auto* canvas = dialog->findChild<DrawnCanvas*>("canvas");
        ASSERT_NE(canvas, nullptr);
        ASSERT_NE(dialog->findChild<QScrollBar*>("treeScrollBar"), nullptr);
        // The same tree on a probe surface tells where the lines are.
        QtSurface probe(nullptr);
        // The probe is given the canvas's size because the width decides how labels wrap, and with
        // it the number and position of the lines.
        probe.Resize(canvas->size(), 1.0);
        auto tree =
            CreateTree(&probe, {0, 0, canvas->width(), canvas->height()}, gReader.settings.font, 8);
        LessonText records = LoadIndexRecords();
        ASSERT_EQ(LayoutTree(tree.get(), &records), kTreeOk);
        // The middle of line i, counting the shown lines above it.
        auto middle = [&](uint32_t i) {
            // The index counts all lines of the tree, but only shown ones take up height, so
            // closed branches add nothing. The sum starts at the top of the canvas and holds only
            // while the dialog's tree is not scrolled.
            int32_t y = 0;
            for (uint32_t k = 0; k < i; ++k) {
                if (tree->lines[k].flags & kNodeShown) y += tree->lines[k].height;
            }
            // Five pixels into the label horizontally, since a tap counts on the label and not to
            // the right of it.
            return QPoint(tree->lines[i].x + 5, y + tree->lines[i].height / 2);
        };
        // Bookmarks, its Nisan entry, then Genesis.
        ASSERT_EQ(tree->lines[2].node, kGenesis);
        QTest::mouseClick(canvas, Qt::LeftButton, {}, middle(2));
        // The probe tree does not see the click, so the same branch is opened in it by hand.
        // Without this the lessons would still count as hidden and the next position would be
        // wrong.
        ToggleBranch(tree.get(), 2);
        ASSERT_EQ(tree->lines[4].node, Lesson(kAdar17));
        SaveScreenshot(dialog, "section_index");
        QTest::mouseClick(canvas, Qt::LeftButton, {}, middle(4));
        // The tree was made on the probe surface, so it is released while that surface still
        // exists.
        DestroyTree(tree);
    });
    window_->HandleCommand(CmdIndex);
    // The node 0x4C11 has to arrive as the plain lesson 0x0C11, and the date has to follow it to
    // the 17th.
    EXPECT_EQ(gReader.day.lessonId, kAdar17);
    EXPECT_EQ(gReader.day.hebrew.day, 17);

    // Escape is Cancel: nothing moves.
    WhenDialogShows([&](QDialog* dialog) {
        QTest::keyClick(dialog->findChild<DrawnCanvas*>("canvas"), Qt::Key_Escape);
    });
    window_->HandleCommand(CmdIndex);
    EXPECT_EQ(gReader.day.lessonId, kAdar17);
}

TEST_F(DialogsTest, SectionIndexByKeysAndWheel) {
    AddBookmark(kNisan1);
    WhenDialogShows([&](QDialog* dialog) {
        auto* canvas = dialog->findChild<DrawnCanvas*>("canvas");
        auto* bar = dialog->findChild<QScrollBar*>("treeScrollBar");
        ASSERT_NE(canvas, nullptr);
        ASSERT_NE(bar, nullptr);
        // Short enough to scroll once Genesis is open.
        dialog->resize(dialog->width(), 90);
        QApplication::processEvents();
        // Twenty is more than the tree has lines, and the highlight stops at the first node, so
        // this reaches the top from wherever the dialog opened.
        for (int i = 0; i < 20; ++i) QTest::keyClick(canvas, Qt::Key_Up, Qt::ControlModifier);
        // Two steps down from the bookmark head: first its Nisan entry, then Genesis.
        QTest::keyClick(canvas, Qt::Key_Down, Qt::ControlModifier);
        QTest::keyClick(canvas, Qt::Key_Down, Qt::ControlModifier);  // Genesis
        QTest::keyClick(canvas, Qt::Key_Right, Qt::ControlModifier);
        ASSERT_GT(bar->maximum(), 0);
        const int before = bar->value();
        // The last point is the angle delta, in eighths of a degree: 120 is one notch of a usual
        // wheel, and a negative value turns towards the user, which scrolls down.
        QWheelEvent down(QPointF(20, 20), canvas->mapToGlobal(QPointF(20, 20)), QPoint(),
                         QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(canvas, &down);
        EXPECT_GT(bar->value(), before);
        QWheelEvent up(QPointF(20, 20), canvas->mapToGlobal(QPointF(20, 20)), QPoint(),
                       QPoint(0, 240), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        // Two notches up after one down: the bar has to stop at 0 and not go past it.
        QApplication::sendEvent(canvas, &up);
        EXPECT_EQ(bar->value(), 0);
        // Back up to the bookmark entry and take it with Return.
        QTest::keyClick(canvas, Qt::Key_Up, Qt::ControlModifier);
        // The wheel moved the view but not the highlight, which was still on Genesis; one step up
        // is therefore the bookmark entry, and Return takes it.
        QTest::keyClick(canvas, Qt::Key_Return);
    });
    window_->HandleCommand(CmdIndex);
    EXPECT_EQ(gReader.day.lessonId, kNisan1);
}

TEST_F(DialogsTest, FontDialogStoresTheFaceAndHeight) {
    QString picked;
    WhenDialogShows([&](QDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Choose Font");
        auto* families = dialog->findChild<QListWidget*>("families");
        auto* heights = dialog->findChild<QListWidget*>("heights");
        auto* sample = dialog->findChild<QTextEdit*>("sample");
        ASSERT_TRUE(families && heights && sample);
        ASSERT_GT(families->count(), 0);
        EXPECT_EQ(sample->toPlainText(), "abcdefghijklmnopqrstuvwxyz");
        EXPECT_EQ(heights->count(), 14);
        // No size selects no height.
        EXPECT_EQ(heights->currentRow(), -1);
        const int row = families->count() - 1;
        // The settings keep at most 31 characters of a face, so a longer family name is compared
        // by its beginning.
        picked = families->item(row)->text().left(31);
        families->setCurrentRow(row);
        // The rows are heights, not numbers to compute from: row 6 holds 20. The measured height
        // may differ by 2 because a face rounds its ascent and descent.
        heights->setCurrentRow(6);  // 20
        // The sample shows the font the lesson would get: that face, a cell 20 pixels high.
        EXPECT_NEAR(QFontMetrics(sample->font()).height(), 20, 2);
        SaveScreenshot(dialog, "font");
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    window_->HandleCommand(CmdFont);
    // Reads up to the first zero unit, so whatever lies behind the name in the array does not
    // count.
    EXPECT_EQ(QString::fromUtf16(gReader.settings.font.fontName), picked);
    EXPECT_EQ(gReader.settings.font.fontSize, 20);
    EXPECT_EQ(gReader.view->font.fontSize, 20);  // the view took the new font

    // Escape keeps everything.
    WhenDialogShows([&](QDialog* dialog) {
        auto* heights = dialog->findChild<QListWidget*>("heights");
        // The dialog opens with the stored height selected. Choosing row 0 before Escape gives
        // Cancel a change to throw away; without it the check below would prove nothing.
        EXPECT_EQ(heights->currentItem()->text(), "20");
        heights->setCurrentRow(0);
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    window_->HandleCommand(CmdFont);
    EXPECT_EQ(gReader.settings.font.fontSize, 20);
}

namespace {

// Clears the whole array first and copies at most kFontNameUnits - 1 units, so a zero always ends
// the name and no tail of a longer earlier name stays behind. An empty face leaves only zeros, the
// state of no stored face.
void SetFace(const QString& face) {
    std::fill(std::begin(gReader.settings.font.fontName), std::end(gReader.settings.font.fontName),
              u'\0');
    std::copy_n(face.utf16(), std::min<qsizetype>(face.size(), kFontNameUnits - 1),
                gReader.settings.font.fontName);
}

QString StoredFace() { return QString::fromUtf16(gReader.settings.font.fontName); }

// Ends a dialog the test expected to end by itself, so that a fault fails instead of hanging.
void CancelIfStillOpen(QDialog* dialog) {
    // The dialog is the timer's context, so the call is dropped if the dialog is destroyed within
    // the second. The result 2 is neither Qt's Accepted (1) nor Rejected (0).
    QTimer::singleShot(1000, dialog, [dialog] { dialog->done(2); });
}

// A press and release, then the second press that makes the double click.
void DoubleClick(QListWidget* list, QListWidgetItem* item) {
    // The item's rectangle is in viewport coordinates, so the clicks go to the viewport and not to
    // the list. The caller has to scroll the item into sight first, or the point lies outside.
    const QPoint at = list->visualItemRect(item).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

}  // namespace

TEST_F(DialogsTest, FontDialogOkUntouchedKeepsTheStoredFace) {
    // The stored face is one of the dialog's own rows, as a user would have picked it: the
    // machine's families with their foundries merged, as the dialog lists them.
    std::vector<std::u16string> reported;
    // The same merging and sorting as in the dialog are applied here, so that the name picked
    // below is spelled as its row is.
    for (const QString& family : QFontDatabase::families()) reported.push_back(FromQString(family));
    std::vector<std::u16string> listed = MergeFoundries(reported);
    SortFamilies(&listed);
    // The last that fits the stored face's 31 characters whole: in the sorted list no row before
    // it starts with it.
    const auto fits = std::find_if(listed.rbegin(), listed.rend(),
                                   [](const std::u16string& f) { return f.size() <= 31; });
    // The search runs from the end of the sorted list. If no family name has 31 characters or
    // fewer there is nothing to store, and the test stops before the iterator is read.
    ASSERT_NE(fits, listed.rend());
    const QString last = ToQString(*fits);
    // QFontInfo gives the family the system really uses, which can differ from the one the
    // application's font asks for.
    const QString inUse = QFontInfo(QApplication::font()).family();
    struct Case {
        const char* name;
        QString stored;
        int32_t size;
        QString shown;  // the family selected on opening
    } cases[] = {
        {"no stored face: the face in use is shown, nothing is written", "", 0, inUse},
        {"a stored face and a stored height", last, 52, last},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The settings are written directly, without the dialog, so each case starts from a known
        // face and height and the dialog has to read them as it opens.
        SetFace(c.stored);
        gReader.settings.font.fontSize = c.size;
        WhenDialogShows([&](QDialog* dialog) {
            auto* families = dialog->findChild<QListWidget*>("families");
            auto* heights = dialog->findChild<QListWidget*>("heights");
            ASSERT_TRUE(families && heights);
            ASSERT_NE(families->currentItem(), nullptr);
            EXPECT_TRUE(families->currentItem()->isSelected());
            EXPECT_EQ(families->currentItem()->text().toStdString(), c.shown.toStdString());
            // Each family once.
            for (int i = 1; i < families->count(); ++i) {
                // The list is sorted, so equal names would stand next to each other and comparing
                // neighbours finds every repeat. Case is ignored, so two spellings of one family
                // count as a repeat too.
                EXPECT_NE(families->item(i)->text().compare(families->item(i - 1)->text(),
                                                            Qt::CaseInsensitive),
                          0);
            }
            if (c.size != 0) {
                ASSERT_NE(heights->currentItem(), nullptr);
                EXPECT_TRUE(heights->currentItem()->isSelected());
                EXPECT_EQ(heights->currentItem()->text(), QString::number(c.size));
                // Still in sight when the dialog is made small.
                dialog->resize(200, 170);
                // Gives the event loop time to lay out the smaller dialog and scroll the list; the
                // selected row must then be wholly inside the viewport.
                QTest::qWait(50);
                EXPECT_TRUE(heights->viewport()->rect().contains(
                    heights->visualItemRect(heights->currentItem())));
            } else {
                EXPECT_EQ(heights->currentRow(), -1);
            }
            // OK is pressed with nothing chosen. In the first case a family is selected only for
            // show, and the stored face has to stay empty afterwards.
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
        window_->HandleCommand(CmdFont);
        EXPECT_EQ(StoredFace().toStdString(), c.stored.toStdString());
        EXPECT_EQ(gReader.settings.font.fontSize, c.size);
    }
}

TEST_F(DialogsTest, FontDialogDoubleClickIsOk) {
    // Starting without a face or height makes sure that what is stored afterwards came from the
    // double click.
    SetFace("");
    gReader.settings.font.fontSize = 0;
    QString face;
    WhenDialogShows([&](QDialog* dialog) {
        auto* families = dialog->findChild<QListWidget*>("families");
        ASSERT_NE(families, nullptr);
        QListWidgetItem* item = families->item(families->count() - 1);
        families->scrollToItem(item);
        face = item->text().left(31);
        // Armed before the double click. If the click does not end the dialog, the timer does, and
        // the comparison after the command reports the failure.
        CancelIfStillOpen(dialog);
        DoubleClick(families, item);
    });
    window_->HandleCommand(CmdFont);
    EXPECT_EQ(StoredFace().toStdString(), face.toStdString());

    // A height: that height, and the face as it was.
    WhenDialogShows([&](QDialog* dialog) {
        auto* heights = dialog->findChild<QListWidget*>("heights");
        ASSERT_NE(heights, nullptr);
        // The second round double-clicks a height only, so the face stored by the first round must
        // come through unchanged.
        QListWidgetItem* item = heights->item(8);  // 24
        heights->scrollToItem(item);
        CancelIfStillOpen(dialog);
        DoubleClick(heights, item);
    });
    window_->HandleCommand(CmdFont);
    EXPECT_EQ(gReader.settings.font.fontSize, 24);
    EXPECT_EQ(StoredFace().toStdString(), face.toStdString());
}

TEST_F(DialogsTest, SearchTwiceThenNotFoundThenARefusedCharacter) {
    auto search = [&](const QString& text, const std::function<void(QDialog*)>& after) {
        WhenDialogShows([&, text](QDialog* dialog) {
            EXPECT_EQ(dialog->windowTitle(), "Dayleaf");
            auto* edit = dialog->findChild<QLineEdit*>("searchText");
            ASSERT_NE(edit, nullptr);
            EXPECT_EQ(edit->maxLength(), 33);
            edit->setText(text);
            SaveScreenshot(dialog, "search");
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
            // When the search finds something the dialog ends by itself. When it does not, the
            // dialog stays open, so the function passed in has to reject it or the command would
            // not return.
            if (after) after(dialog);
        });
        window_->HandleCommand(CmdSearch);
    };
    search("words", nullptr);
    // The mark runs from its start up to, but not including, its end: "words" has five characters,
    // so the end is start + 5.
    const uint16_t first = gReader.view->markStart;
    EXPECT_GT(first, 0);
    EXPECT_EQ(gReader.view->markEnd, first + 5);
    EXPECT_STREQ(reinterpret_cast<const char*>(gReader.settings.searchString), "words");
    // The same text again goes on from the mark, so it finds the second "words" further down and
    // not the first one again.
    search("words", nullptr);
    EXPECT_GT(gReader.view->markStart, first);
    const FixedDay day = gReader.day.fixedDay;

    // Nothing anywhere: "Not Found!", and the dialog stays open with the text selected.
    BoxAnswerer boxes;
    search("absent", [&](QDialog* dialog) {
        // The message box comes and is answered through the event loop, so the test waits for it
        // before looking at the search dialog.
        ASSERT_TRUE(Eventually([&] { return !boxes.seen.empty(); }));
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->findChild<QLineEdit*>("searchText")->selectedText(), "absent");
        dialog->reject();
    });
    EXPECT_EQ(boxes.seen.at(0).text, "Not Found!");
    EXPECT_EQ(gReader.day.fixedDay, day);

    // A Hebrew letter has no byte in the lessons: refused, nothing stored.
    boxes.seen.clear();
    // Only the letter that cannot be converted is selected; the "ab" before it stays out of the
    // selection, which shows the user which character to change.
    search(QString::fromUtf16(u"ab\u05E9"), [&](QDialog* dialog) {
        ASSERT_TRUE(Eventually([&] { return !boxes.seen.empty(); }));
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->findChild<QLineEdit*>("searchText")->selectedText(),
                  QString::fromUtf16(u"\u05E9"));
        dialog->reject();
    });
    EXPECT_TRUE(boxes.seen.at(0).text.contains(QString::fromUtf16(u"\u05E9")));
    // Still the text of the search before: a search that finds nothing is stored, while a refused
    // one leaves the setting alone.
    EXPECT_STREQ(reinterpret_cast<const char*>(gReader.settings.searchString), "absent");
}

// On the dark theme the link is drawn in its colours, not as a white patch.
// The maker's address of a build configured with one, for the length of a test.
struct ScopedMakerAddress {
    // The address is a setting of the whole process. The destructor goes back to the built-in one
    // and not to the one in force before, so two of these should not be nested.
    explicit ScopedMakerAddress(std::u16string_view address) { UseMakerAddress(address); }
    ~ScopedMakerAddress() { UseMakerAddress(BuiltMakerAddress()); }
};

TEST_F(DialogsTest, AboutLinkTakesTheTheme) {
    const ScopedMakerAddress maker(u"https://maker.test");
    ApplyTheme(Theme::Dark, false);
    const Palette& dark = PaletteOf(Theme::Dark, false);
    QImage shown;
    WhenDialogShows([&](QDialog* dialog) {
        auto* link = dialog->findChild<QPushButton*>("link");
        ASSERT_NE(link, nullptr);
        // The button is drawn into an image while it exists; the dialog and its widgets are not
        // used after the command returns.
        shown = link->grab().toImage();
        dialog->reject();
    });
    window_->HandleCommand(CmdAbout);
    // The light theme is put back before the first assertion that can end the test, so a failure
    // here does not leave later tests dark.
    ApplyTheme(Theme::Light, false);
    ASSERT_FALSE(shown.isNull());
    int ground = 0;
    int ink = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const QColor c(shown.pixel(x, y));
            // Only exact matches count. Smoothed edges of the letters have colours between the two
            // and count as neither, so the totals are checked as least amounts: over half the area
            // for the ground and more than ten pixels of ink.
            ground += c == QColor(dark.page.red, dark.page.green, dark.page.blue);
            ink += c == QColor(dark.heading.red, dark.heading.green, dark.heading.blue);
            EXPECT_NE(c, QColor(Qt::white));
        }
    }
    EXPECT_GT(ground, shown.width() * shown.height() / 2);
    EXPECT_GT(ink, 10);
}

TEST_F(DialogsTest, AboutLinkAndUpdateCheckOpenTheBrowser) {
    const ScopedMakerAddress maker(u"https://maker.test");
    // Takes the place of the service that opens addresses, so no browser starts and the addresses
    // are collected in order.
    ScopedService<RecordingShellOpen> browser;
    WhenDialogShows([&](QDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Dayleaf");
        QStringList texts;
        for (QLabel* label : dialog->findChildren<QLabel*>()) texts << label->text();
        EXPECT_TRUE(texts.contains("Dayleaf: Regular Year"));
        EXPECT_TRUE(texts.contains("Version 1.84a"));
        EXPECT_TRUE(texts.contains(QString::fromUtf16(kAboutEditionLine)));
        auto* picture = dialog->findChild<QLabel*>("picture");
        ASSERT_NE(picture, nullptr);
        // The bitmap's own size, 59 by 74 pixels, shows that it is neither scaled nor cut.
        EXPECT_EQ(picture->pixmap().size(), QSize(59, 74));
        auto* link = dialog->findChild<QPushButton*>("link");
        ASSERT_NE(link, nullptr);
        EXPECT_TRUE(link->font().underline());
        EXPECT_EQ(link->font().weight(), 800);
        link->click();
        EXPECT_TRUE(dialog->isVisible());  // the link leaves the dialog open
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    window_->HandleCommand(CmdAbout);
    // The size is asserted before the element is read. The opened address has a slash at the end
    // that the configured one lacks.
    ASSERT_EQ(browser.service.opened.size(), 1u);
    EXPECT_EQ(browser.service.opened[0], u"https://maker.test/");

    window_->HandleCommand(CmdCheckUpdates);
    // The list now holds both openings, the link's first. In the second address the hyphen in the
    // product's name is written as %2D, and the version follows as the v parameter.
    ASSERT_EQ(browser.service.opened.size(), 2u);
    EXPECT_EQ(browser.service.opened[1],
              u"https://maker.test/cgi-bin/upgrade?p=arm/Quillmark/Dayleaf%2DEnglish&v=1.84a");
}

// A build without the maker's address (the default) opens no placeholder: the menu item is
// greyed out, About has no link but still the version, and the command opens nothing.
TEST_F(DialogsTest, WithoutTheMakersAddressNothingIsOffered) {
    // Set before the restart, because the check for updates is judged when the window makes its
    // menu. The window from SetUp was made under the other setting.
    const ScopedMakerAddress maker(u"");
    FinishDayleaf();  // a window made under this build's setting
    ASSERT_EQ(StartDayleaf(u""), -1);
    // The earlier pointer went with the first window. TearDown later finishes this second start.
    window_ = TheDayleafWindow();
    ASSERT_NE(window_, nullptr);
    ScopedService<RecordingShellOpen> browser;
    QAction* check = window_->CommandAction(CmdCheckUpdates);
    ASSERT_NE(check, nullptr);
    EXPECT_FALSE(check->isEnabled());
    EXPECT_TRUE(window_->CommandAction(CmdAbout)->isEnabled());

    // Records that the function ran at all; if no dialog appeared, its expectations would be
    // skipped and the test would pass without checking them.
    bool shown = false;
    WhenDialogShows([&](QDialog* dialog) {
        shown = true;
        QStringList texts;
        for (QLabel* label : dialog->findChildren<QLabel*>()) texts << label->text();
        EXPECT_TRUE(texts.contains("Version 1.84a"));
        EXPECT_TRUE(texts.contains(QString::fromUtf16(kAboutLicenceLine)));
        // There is no link widget at all, not merely a hidden or disabled one.
        EXPECT_EQ(dialog->findChild<QPushButton*>("link"), nullptr);
        SaveScreenshot(dialog, "about");  // as a build without the setting shows it
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    window_->HandleCommand(CmdAbout);
    EXPECT_TRUE(shown);
    // Sent directly, past the greyed menu item, to show that the command itself opens nothing
    // either.
    window_->HandleCommand(CmdCheckUpdates);
    EXPECT_TRUE(browser.service.opened.empty());
}

namespace {

// Gives the first child with exactly this name, or null. Qt owns the interfaces, so nothing is
// deleted here. After the tree has changed, ask again rather than keep the old pointer.
QAccessibleInterface* ChildNamed(QAccessibleInterface* parent, const QString& name) {
    for (int i = 0; i < parent->childCount(); ++i) {
        QAccessibleInterface* c = parent->child(i);
        if (c && c->text(QAccessible::Name) == name) return c;
    }
    return nullptr;
}

// Gives the first child that reports the focus, or null when none does. The focus meant is the
// cursor's cell or the highlighted item; the widget that has the keyboard is the canvas.
QAccessibleInterface* FocusedChild(QAccessibleInterface* parent) {
    for (int i = 0; i < parent->childCount(); ++i) {
        QAccessibleInterface* c = parent->child(i);
        if (c && c->state().focused) return c;
    }
    return nullptr;
}

}  // namespace

// The grid as a table: week rows by weekdays in reading order, the weekdays as column headers,
// the marked day the selection, the cursor's cell the focus, every slot where it is drawn.
TEST_F(DialogsTest, CalendarGridIsATableOfNamedCells) {
    ASSERT_EQ(gReader.day.hebrew, (HebrewDate{12, 10, 5785}));
    WhenDialogShows([&](QDialog* dialog) {
        auto* canvas = dialog->findChild<DrawnCanvas*>("canvas");
        ASSERT_NE(canvas, nullptr);
        // The cells can only report a focused one while the canvas itself has the keyboard focus.
        canvas->setFocus();
        QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(canvas);
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->role(), QAccessible::Table);
        QAccessibleTableInterface* table = grid->tableInterface();
        ASSERT_NE(table, nullptr);
        // Accessible rectangles are in screen coordinates, so the canvas is moved into them before
        // comparing.
        const QRect canvasRect(canvas->mapToGlobal(QPoint(0, 0)), canvas->size());

        // Columns count from Sunday as 0. Adar begins on a Saturday, column 6, and has 29 days: 6
        // + 29 = 35 slots, exactly 5 rows. Nisan begins in column 0 with 30 days, which also needs
        // 5 rows, the last one with two days in it.
        const struct {
            const char* month;  // the table's name
            int rows;
            const char* first;     // the 1st's cell
            int firstColumn;       // its weekday
            const char* focused;   // the cursor's cell
            const char* selected;  // the marked day's, or ""
        } months[] = {
            {"Adar 5785", 5, "1 Adar 5785, Saturday 1 March 2025", 6,
             "10 Adar 5785, Monday 10 March 2025", "10 Adar 5785, Monday 10 March 2025"},
            // Twenty days on the cursor has crossed into Nisan; the mark stays in Adar.
            {"Nisan 5785", 5, "1 Nisan 5785, Sunday 30 March 2025", 0,
             "1 Nisan 5785, Sunday 30 March 2025", ""},
        };
        for (const auto& m : months) {
            SCOPED_TRACE(m.month);
            EXPECT_EQ(grid->text(QAccessible::Name), m.month);
            ASSERT_EQ(table->columnCount(), 7);
            ASSERT_EQ(table->rowCount(), m.rows);
            EXPECT_EQ(table->columnDescription(3), "Wednesday");
            // One row or one column past the end has to give null and not a cell from somewhere
            // else.
            EXPECT_EQ(table->cellAt(m.rows, 0), nullptr);
            EXPECT_EQ(table->cellAt(0, 7), nullptr);
            int days = 0;
            for (int row = 0; row < m.rows; ++row) {
                for (int column = 0; column < 7; ++column) {
                    QAccessibleInterface* cell = table->cellAt(row, column);
                    ASSERT_NE(cell, nullptr);
                    EXPECT_EQ(cell->role(), QAccessible::Cell);
                    // The child's place is what AT-SPI counts rows and columns from.
                    EXPECT_EQ(grid->indexOfChild(cell), row * 7 + column);
                    QAccessibleTableCellInterface* at = cell->tableCellInterface();
                    ASSERT_NE(at, nullptr);
                    EXPECT_EQ(at->rowIndex(), row);
                    EXPECT_EQ(at->columnIndex(), column);
                    EXPECT_EQ(at->table(), grid);
                    // Every cell, also a blank one, names exactly one header, and its text has to
                    // agree with the table's description of that column.
                    const QList<QAccessibleInterface*> header = at->columnHeaderCells();
                    ASSERT_EQ(header.size(), 1);
                    EXPECT_EQ(header[0]->role(), QAccessible::ColumnHeader);
                    EXPECT_EQ(header[0]->text(QAccessible::Name), table->columnDescription(column));
                    // Drawn below its header, inside the canvas, and found there.
                    const QRect r = cell->rect();
                    EXPECT_TRUE(canvasRect.contains(r)) << row << " " << column;
                    EXPECT_EQ(r.left(), header[0]->rect().left());
                    EXPECT_GE(r.top(), header[0]->rect().bottom());
                    EXPECT_EQ(grid->childAt(r.center().x(), r.center().y()), cell);
                    // Slots outside the month are cells too, but without a name, so counting the
                    // names counts the days of the month.
                    if (!cell->text(QAccessible::Name).isEmpty()) ++days;
                }
            }
            EXPECT_EQ(days, std::string(m.month).starts_with("Adar") ? 29 : 30);
            QAccessibleInterface* first = table->cellAt(0, m.firstColumn);
            EXPECT_EQ(first->text(QAccessible::Name), m.first);
            // Nisan starts in column 0 and has no slot before its 1st. For Adar the slot before it
            // must be blank and unable to take the focus.
            if (m.firstColumn > 0) {
                EXPECT_EQ(table->cellAt(0, m.firstColumn - 1)->text(QAccessible::Name), "");
                EXPECT_FALSE(table->cellAt(0, m.firstColumn - 1)->state().focusable);
            }
            ASSERT_NE(FocusedChild(grid), nullptr);
            EXPECT_EQ(FocusedChild(grid)->text(QAccessible::Name), m.focused);
            const QList<QAccessibleInterface*> selected = table->selectedCells();
            // One selected cell while the marked day's month is shown, none in another month.
            ASSERT_EQ(selected.size(), std::string(m.selected).empty() ? 0 : 1);
            if (!selected.isEmpty()) {
                EXPECT_EQ(selected[0]->text(QAccessible::Name), m.selected);
                EXPECT_TRUE(selected[0]->state().selected);
                EXPECT_TRUE(selected[0]->tableCellInterface()->isSelected());
            }
            // The state of each child has to agree with the list above, so no second child claims
            // to be selected.
            for (int i = 0; i < grid->childCount(); ++i) {
                QAccessibleInterface* c = grid->child(i);
                EXPECT_EQ(c->state().selected, !selected.isEmpty() && c == selected[0]);
            }
            // From 10 Adar nineteen days reach the 29th, and the twentieth is 1 Nisan, as the
            // second entry expects. The presses after the second round change nothing that is
            // checked, since Escape ends the dialog.
            for (int i = 0; i < 20; ++i) {
                QTest::keyClick(canvas, Qt::Key_Right, Qt::ControlModifier);
            }
        }
        QTest::keyClick(canvas, Qt::Key_Escape);
    });
    window_->HandleCommand(CmdCalendar);
}

TEST_F(DialogsTest, SectionIndexIsATreeOfLabelledItems) {
    WhenDialogShows([&](QDialog* dialog) {
        auto* canvas = dialog->findChild<DrawnCanvas*>("canvas");
        ASSERT_NE(canvas, nullptr);
        canvas->setFocus();
        QApplication::processEvents();
        QAccessibleInterface* tree = QAccessible::queryAccessibleInterface(canvas);
        ASSERT_NE(tree, nullptr);
        EXPECT_EQ(tree->role(), QAccessible::Tree);
        // Only shown items are children, so opening or closing a branch has to change this count.
        const int before = tree->childCount();
        ASSERT_GT(before, 0);
        for (int i = 0; i < before; ++i) {
            EXPECT_EQ(tree->child(i)->role(), QAccessible::TreeItem);
            EXPECT_FALSE(tree->child(i)->text(QAccessible::Name).isEmpty());
        }
        QAccessibleInterface* genesis = ChildNamed(tree, "Genesis");
        ASSERT_NE(genesis, nullptr);
        EXPECT_TRUE(genesis->state().expandable);
        // The day that is open decides whether Genesis starts open, so the test remembers the
        // state and expects the opposite after the key.
        const bool wasOpen = genesis->state().expanded;
        // The highlight goes to Genesis, then Ctrl+Right or Left turns it over.
        for (int i = 0; i < 40 && !(FocusedChild(tree) &&
                                    FocusedChild(tree)->text(QAccessible::Name) == "Genesis");
             ++i) {
            // The loop ends at forty presses even if the highlight never gets to Genesis; the
            // checks after it then fail.
            QTest::keyClick(canvas, Qt::Key_Down, Qt::ControlModifier);
        }
        ASSERT_NE(FocusedChild(tree), nullptr);
        EXPECT_EQ(FocusedChild(tree)->text(QAccessible::Name), "Genesis");
        EXPECT_TRUE(FocusedChild(tree)->state().selected);
        QTest::keyClick(canvas, wasOpen ? Qt::Key_Left : Qt::Key_Right, Qt::ControlModifier);
        // Asked for again after the key, because the set of children has changed and the earlier
        // pointer may no longer stand for the item.
        genesis = ChildNamed(tree, "Genesis");
        ASSERT_NE(genesis, nullptr);
        EXPECT_NE(genesis->state().expanded, wasOpen);
        EXPECT_NE(tree->childCount(), before);
        // The checks that follow need a lesson beneath Genesis, so the branch is opened again if
        // the key closed it.
        if (!genesis->state().expanded) {
            QTest::keyClick(canvas, Qt::Key_Right, Qt::ControlModifier);
            genesis = ChildNamed(tree, "Genesis");
            ASSERT_NE(genesis, nullptr);
        }
        // Each item tells its depth and the branches above it, and lies where it is drawn: the
        // items stacked down the canvas, each found at its own place.
        EXPECT_EQ(genesis->text(QAccessible::Description), "level 1");
        // Children stand in the order they are drawn, so with Genesis open its first lesson is the
        // very next child.
        const int at = tree->indexOfChild(genesis);
        QAccessibleInterface* lesson = tree->child(at + 1);
        ASSERT_NE(lesson, nullptr);
        EXPECT_EQ(lesson->text(QAccessible::Name), "The third");
        EXPECT_EQ(lesson->text(QAccessible::Description), "level 2, in Genesis");
        EXPECT_EQ(ChildNamed(tree, "Exodus")->text(QAccessible::Description), "level 1");
        const QRect canvasRect(canvas->mapToGlobal(QPoint(0, 0)), canvas->size());
        for (int i = 1; i < tree->childCount(); ++i) {
            const QRect above = tree->child(i - 1)->rect();
            const QRect r = tree->child(i)->rect();
            ASSERT_FALSE(r.isEmpty()) << i;
            // QRect's bottom is the last row inside the rectangle, so an item that follows without
            // a gap starts at bottom + 1.
            EXPECT_EQ(r.top(), above.bottom() + 1) << i;
            // Items can lie below the visible part; only those wholly on the canvas are looked up
            // by their position.
            if (canvasRect.contains(r)) {
                EXPECT_EQ(tree->childAt(r.center().x(), r.center().y()), tree->child(i)) << i;
            }
        }
        EXPECT_GT(lesson->rect().left(), genesis->rect().left());
        EXPECT_TRUE(canvasRect.contains(genesis->rect()));
        QTest::keyClick(canvas, Qt::Key_Escape);
    });
    window_->HandleCommand(CmdIndex);
}

// Preferences' day rule where the evening does not come: which way the sun keeps is said, both
// in the place's line and in the note of why the day begins at midnight.
TEST_F(DialogsTest, DayRuleSaysWhetherTheSunDoesNotRiseOrNotSet) {
    // One place and moment with the rule chosen, and what the two labels must say.
    struct Case {
        const char* zone;
        // A date with the milliseconds since midnight: 12 * 3'600'000 is 43,200,000, which is
        // noon.
        LocalTime now;
        const char* latitude;
        const char* longitude;
        DayBegins rule;
        // Looked for anywhere in the place's line, while the note is compared from its start. As a
        // worked case, a sunset at 12:18 under SunsetPlus50 has to read 13:08.
        const char* inPlace;
        const char* note;  // the note's start; empty: no note
    } cases[] = {
        {"Europe/Oslo",
         {{12, 21, 2026}, 12 * 3'600'000},
         "69.65",
         "18.96",
         DayBegins::Sunset,
         "Today's sunset: none, the sun does not rise.",
         "The sun does not rise here today"},
        {"Europe/Oslo",
         {{6, 21, 2026}, 12 * 3'600'000},
         "78.22",
         "15.65",
         DayBegins::Nightfall,
         "Today's nightfall: none, the sun does not get 8.5\u00B0 below the horizon.",
         "Night does not fall here today"},
        {"Europe/Oslo",
         {{6, 21, 2026}, 12 * 3'600'000},
         "78.22",
         "15.65",
         DayBegins::ThreeStars,
         "Today's nightfall by three medium stars: none, the sun does not get 7.083\u00B0 below "
         "the horizon.",
         "Night does not fall here today (the sun stays above 7.083\u00B0"},
        {"Europe/Oslo",
         {{1, 15, 2026}, 12 * 3'600'000},
         "69.65",
         "18.96",
         DayBegins::SunsetPlus50,
         "Today's sunset: 12:18. Today's nightfall: ",
         ""},
        {"Europe/Oslo",
         {{1, 15, 2026}, 12 * 3'600'000},
         "69.65",
         "18.96",
         DayBegins::SunsetPlus50,
         "Today, 50 minutes after sunset: 13:08.",
         ""},
        {"Antarctica/McMurdo",
         {{6, 21, 2026}, 12 * 3'600'000},
         "-77.85",
         "166.67",
         DayBegins::Nightfall,
         "Today's nightfall: none, the sun does not rise (it stays more than 8.5\u00B0 below the "
         "horizon).",
         "The sun does not rise here today (it stays"},
        {"Europe/Oslo",
         {{1, 15, 2026}, 16 * 3'600'000},
         "69.65",
         "18.96",
         DayBegins::Sunset,
         "Today's sunset: 12:18.",
         ""},
    };
    // A null array means that the variable was not set, which is kept apart from an empty value
    // when it is put back.
    const QByteArray oldZone = qgetenv("TZ");
    // The fixture's fixed day is lifted, so that the clock started for each case decides the date.
    SetFixedLocalDate(std::nullopt);
    for (const Case& c : cases) {
        // The zone is set and read by tzset before the clock starts, and the group is made last,
        // so it opens with the case's zone and time.
        qputenv("TZ", c.zone);
        tzset();
        SetLocalClockStart(c.now);
        // Declared before the group and so destroyed after it.
        QWidget parent;
        DayRuleGroup group(&parent);
        auto* rule = parent.findChild<QComboBox*>("DayBegins");
        // The row is found by the rule stored with it, so the order of the rows does not matter.
        rule->setCurrentIndex(rule->findData(static_cast<int>(c.rule)));
        parent.findChild<QLineEdit*>("Latitude")->setText(QString::fromLatin1(c.latitude));
        parent.findChild<QLineEdit*>("Longitude")->setText(QString::fromLatin1(c.longitude));
        // Read straight after the edits, without running the event loop: the group has to bring
        // both labels up to date as the text changes.
        const QString place = parent.findChild<QLabel*>("DayPlace")->text();
        const QString note = parent.findChild<QLabel*>("DayRuleNote")->text();
        EXPECT_TRUE(place.contains(QString::fromUtf8(c.inPlace)))
            << c.latitude << ": " << place.toStdString();
        if (*c.note) {
            EXPECT_TRUE(note.startsWith(QString::fromUtf8(c.note)))
                << c.latitude << ": " << note.toStdString();
        } else {
            EXPECT_TRUE(note.isEmpty()) << c.latitude << ": " << note.toStdString();
        }
    }
    SetLocalClockStart(std::nullopt);
    if (oldZone.isNull()) {
        qunsetenv("TZ");
    } else {
        qputenv("TZ", oldZone);
    }
    // The C library keeps the zone it read last, so it has to read the restored variable as well.
    tzset();
}

namespace {

QColor ColourOf(Colour k) { return QColor(k.red, k.green, k.blue); }

// The strongest contrast of any pixel with the image's most common colour (its ground), inside
// an edge of `inset` pixels that leaves out the frame.
double InkContrast(const QImage& image, int inset) {
    // Counts pixels by colour with the alpha forced to opaque, so pixels that differ only in alpha
    // share one entry.
    std::map<QRgb, int> counts;
    for (int y = inset; y < image.height() - inset; ++y) {
        for (int x = inset; x < image.width() - inset; ++x)
            ++counts[image.pixel(x, y) | 0xFF000000u];
    }
    // An image no larger than the inset on both sides leaves no pixels. The result is then 1, the
    // ratio of a colour with itself, meaning that no ink was seen.
    if (counts.empty()) return 1;
    const QRgb ground =
        std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
            return a.second < b.second;
        })->first;
    const auto colour = [](QRgb c) {
        return Colour{static_cast<uint8_t>(qRed(c)), static_cast<uint8_t>(qGreen(c)),
                      static_cast<uint8_t>(qBlue(c))};
    };
    // Starts at 1, the least a contrast ratio can be, so an image of a single colour gives 1.
    double most = 1;
    for (const auto& [c, n] : counts)
        most = std::max(most, ContrastRatio(colour(c), colour(ground)));
    return most;
}

}  // namespace

// A control that is off looks off in every theme: the reminder's time, greyed while "Remind me
// at" is clear, is drawn fainter than when it is on.
TEST_F(DialogsTest, DisabledControlsLookDisabledInEveryTheme) {
    for (const Theme theme : {Theme::Light, Theme::Sepia, Theme::Dark}) {
        SCOPED_TRACE(std::string(ThemeName(theme)));
        gReader.settings.theme = theme;
        // The theme is shown before the dialog opens, so the dialog is built and drawn in it.
        window_->ShowTheme();
        QImage off, on;
        WhenDialogShows([&](QDialog* dialog) {
            auto* remind = dialog->findChild<QCheckBox*>("Remind");
            auto* time = dialog->findChild<QWidget*>("RemindAt");
            ASSERT_TRUE(remind && time);
            // Both states are set explicitly, so the stored reminder setting does not matter.
            // Rejecting the dialog afterwards leaves that setting as it was.
            remind->setChecked(false);
            ASSERT_FALSE(time->isEnabled());
            off = time->grab().toImage();
            if (theme != Theme::Light) {
                SaveScreenshot(
                    dialog, (std::string("preferences-") + std::string(ThemeName(theme))).c_str());
            }
            remind->setChecked(true);
            on = time->grab().toImage();
            dialog->reject();
        });
        window_->HandleCommand(CmdPreferences);
        ASSERT_FALSE(off.isNull());
        ASSERT_FALSE(on.isNull());
        // Three pixels at each side are left out, so the field's frame, which may contrast more
        // than its text, is not measured.
        const double offContrast = InkContrast(off, 3), onContrast = InkContrast(on, 3);
        // If the time has a contrast of 10 when on, it must be under 7 when off. The second bound
        // keeps it from fading into its ground altogether.
        EXPECT_LT(offContrast, onContrast * 0.7)
            << "off " << offContrast << " against on " << onContrast;
        EXPECT_GT(offContrast, 1.5) << "the time is still to be read";

        // A menu item that is off, as Read Aloud without an engine: no bright etching either.
        QMenu menu;
        // Both items have the same text, so a difference in contrast can only come from the
        // enabled state.
        QAction* enabled = menu.addAction(QStringLiteral("Read Aloud"));
        QAction* disabled = menu.addAction(QStringLiteral("Read Aloud"));
        disabled->setEnabled(false);
        // The menu is never shown, so its style and size are settled by hand before the picture is
        // taken and the items' places are asked for.
        menu.ensurePolished();
        menu.adjustSize();
        const QImage shown = menu.grab().toImage();
        const double itemOn = InkContrast(shown.copy(menu.actionGeometry(enabled)), 1);
        const double itemOff = InkContrast(shown.copy(menu.actionGeometry(disabled)), 1);
        EXPECT_LT(itemOff, itemOn * 0.7) << "menu item off " << itemOff << " against on " << itemOn;
    }
    gReader.settings.theme = Theme::Light;
    window_->ShowTheme();
}

// About's picture is drawn in the theme's ink on its page, as the link is: on Dark no white
// square.
TEST_F(DialogsTest, AboutPictureTakesTheTheme) {
    for (const Theme theme : {Theme::Light, Theme::Sepia, Theme::Dark}) {
        SCOPED_TRACE(std::string(ThemeName(theme)));
        gReader.settings.theme = theme;
        window_->ShowTheme();
        QImage picture;
        WhenDialogShows([&](QDialog* dialog) {
            auto* label = dialog->findChild<QLabel*>("picture");
            ASSERT_NE(label, nullptr);
            // Takes the label's pixmap itself and not a grab of the label, so no background around
            // the picture is counted.
            picture = label->pixmap().toImage();
            if (theme == Theme::Dark) SaveScreenshot(dialog, "about-dark");
            dialog->reject();
        });
        window_->HandleCommand(CmdAbout);
        ASSERT_FALSE(picture.isNull());
        const Palette& p = PaletteOf(theme, false);
        int ground = 0, ink = 0, other = 0;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                const QColor c(picture.pixel(x, y));
                if (c == ColourOf(p.page)) {
                    ++ground;
                } else if (c == ColourOf(p.text)) {
                    ++ink;
                } else {
                    ++other;
                }
            }
        }
        // For 59 by 74 pixels, 4366 in all, more than 1091 have to be page. No third colour is
        // allowed, so the picture has to be drawn without smoothing.
        EXPECT_GT(ground, picture.width() * picture.height() / 4);
        EXPECT_GT(ink, 20);
        EXPECT_EQ(other, 0);
    }
    gReader.settings.theme = Theme::Light;
    window_->ShowTheme();
}

// The note under the place is a sentence, whichever place it names: a capital first, a stop at
// the end.
TEST_F(DialogsTest, PreferencesPlaceNoteIsASentence) {
    // The value alone does not tell an unset variable from an empty one, so that is remembered
    // separately.
    const QByteArray oldTz = qgetenv("TZ");
    const bool hadTz = qEnvironmentVariableIsSet("TZ");
    struct Case {
        const char* name;
        const char* tz;
        const char* latitude;
        const char* longitude;
        const char* begins;  // how the note starts
    } cases[] = {
        {"a zone without a city", "Etc/UTC", "", "", "The time zone Etc/UTC"},
        {"a zone with a city", "Europe/Oslo", "", "", ""},
        {"a typed place", "Etc/UTC", "31.5", "35.25", "31.500000\u00B0 N"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qputenv("TZ", c.tz);
        QString text;
        WhenDialogShows([&](QDialog* dialog) {
            // Empty fields leave the place to the time zone, while typed numbers take its place:
            // 31.5 is shown with six decimals and its hemisphere.
            dialog->findChild<QLineEdit*>("Latitude")->setText(QString::fromLatin1(c.latitude));
            dialog->findChild<QLineEdit*>("Longitude")->setText(QString::fromLatin1(c.longitude));
            text = dialog->findChild<QLabel*>("DayPlace")->text();
            dialog->reject();
        });
        window_->HandleCommand(CmdPreferences);
        // Asserted because the first character is read below.
        ASSERT_FALSE(text.isEmpty());
        // An empty beginning matches any text, so for the zone with a city only the two general
        // rules are tested.
        EXPECT_TRUE(text.startsWith(QString::fromUtf8(c.begins))) << text.toStdString();
        // A digit counts as a proper start because the note for a typed place begins with its
        // latitude.
        EXPECT_TRUE(text.at(0).isUpper() || text.at(0).isDigit()) << text.toStdString();
        EXPECT_TRUE(text.endsWith(QLatin1Char('.'))) << text.toStdString();
    }
    if (hadTz) {
        qputenv("TZ", oldTz);
    } else {
        qunsetenv("TZ");
    }
}

// Every dialog fits the screen it opens on, on a small screen and on a scaled one too (the
// tests run again with such screens): its frame on the screen, OK and Cancel on screen and not
// inside anything that scrolls, and what does not fit scrolls so that its last control can be
// reached.
TEST_F(DialogsTest, EveryDialogFitsTheScreenWithOkAndCancelOnIt) {
    const struct {
        const char* name;
        uint16_t command;
    } cases[] = {
        {"Preferences", CmdPreferences}, {"Calendar", CmdCalendar},
        {"Section index", CmdIndex},     {"Font", CmdFont},
        {"Search", CmdSearch},           {"About", CmdAbout},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool shown = false;
        WhenDialogShows([&](QDialog* dialog) {
            shown = true;
            const QScreen* screen = window_->screen();
            ASSERT_NE(screen, nullptr);
            // The part of the screen left over by panels and docks, which the dialog's frame has
            // to fit into as well as its contents.
            const QRect avail = screen->availableGeometry();
            SCOPED_TRACE(
                QString("screen %1x%2").arg(avail.width()).arg(avail.height()).toStdString());
            EXPECT_TRUE(avail.contains(dialog->frameGeometry()))
                << "dialog at " << dialog->frameGeometry().x() << "," << dialog->frameGeometry().y()
                << " " << dialog->frameGeometry().width() << "x"
                << dialog->frameGeometry().height();
            int answers = 0;
            for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>()) {
                // The ampersand marks the keyboard shortcut in a button's text, so "&OK" is
                // compared as "OK".
                const QString text = b->text().remove(QLatin1Char('&'));
                if (text != "OK" && text != "Cancel") continue;
                ++answers;
                SCOPED_TRACE(text.toStdString());
                EXPECT_TRUE(b->isVisible());
                // In screen coordinates, so that it can be compared with both the available area
                // and the dialog.
                const QRect r(b->mapToGlobal(QPoint(0, 0)), b->size());
                EXPECT_TRUE(avail.contains(r));
                EXPECT_TRUE(dialog->geometry().contains(r));
                // Walks from the button up to the dialog; a scroll area on the way would mean that
                // the button moves with the contents.
                for (QWidget* up = b->parentWidget(); up && up != dialog; up = up->parentWidget()) {
                    EXPECT_EQ(qobject_cast<QAbstractScrollArea*>(up), nullptr)
                        << "OK and Cancel scroll away with the contents";
                }
            }
            EXPECT_GT(answers, 0) << "no OK or Cancel";
            // What the dialog holds beyond its height is reached by scrolling.
            if (auto* scroll = dialog->findChild<QScrollArea*>("DialogContents")) {
                QWidget* contents = scroll->widget();
                ASSERT_NE(contents, nullptr);
                const QList<QWidget*> all = contents->findChildren<QWidget*>();
                // The last control is the visible one whose bottom edge lies lowest, measured in
                // the contents' coordinates so that nesting does not matter. If two are level, the
                // first found is kept.
                QWidget* last = nullptr;
                for (QWidget* w : all) {
                    if (w->isVisible() &&
                        (!last || w->mapTo(contents, QPoint(0, w->height())).y() >
                                      last->mapTo(contents, QPoint(0, last->height())).y())) {
                        last = w;
                    }
                }
                ASSERT_NE(last, nullptr);
                // Scrolls as a user would, without extra margin, and the events then have to run
                // before the positions are read.
                scroll->ensureWidgetVisible(last, 0, 0);
                QCoreApplication::processEvents();
                const QRect seen(scroll->viewport()->mapToGlobal(QPoint(0, 0)),
                                 scroll->viewport()->size());
                const QRect lastRect(last->mapToGlobal(QPoint(0, 0)), last->size());
                EXPECT_TRUE(seen.contains(lastRect)) << "the last control cannot be reached";
                // One pixel of tolerance for rounding on scaled screens.
                EXPECT_LE(contents->width(), scroll->viewport()->width() + 1)
                    << "the contents scroll sideways";
            }
            SaveScreenshot(dialog, (std::string("fit-") + c.name).c_str());
            // Every dialog is cancelled, so no case changes the settings or the day for the next
            // one.
            dialog->reject();
        });
        window_->HandleCommand(c.command);
        EXPECT_TRUE(shown);
        BoxAnswerer boxes;  // a search that finds nothing
        QCoreApplication::processEvents();
    }

    // A message box sizes itself as it shows: it is still centred over the window, on screen.
    QMessageBox box(QMessageBox::Warning, "Error", "The settings could not be saved.",
                    QMessageBox::Ok, window_);
    QRect seen;
    // The timer fires inside the box's own event loop, once it has been shown and placed, and it
    // also closes the box. Without that, exec would not return.
    QTimer::singleShot(50, [&] {
        seen = box.frameGeometry();
        box.accept();
    });
    box.exec();
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_TRUE(window_->screen()->availableGeometry().contains(seen));
    const QPoint off = seen.center() - window_->frameGeometry().center();
    // A window partly off the screen cannot have the box centred over it and on the screen at
    // once, so centring is checked only when the window fits. An offset of 2 across and 1 down
    // sums to 3 and passes.
    if (window_->screen()->availableGeometry().contains(window_->frameGeometry())) {
        EXPECT_LE(off.manhattanLength(), 4) << off.x() << "," << off.y();
    }
}
