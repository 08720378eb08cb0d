// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The main window on the offscreen platform: start-up on a fixed date with an empty hive in a
// temporary folder, the key and scroll-bar tables, taps, the bookmark check, the clipboard, the
// quit path, the second start and termination signals.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolTip>
#include <QTreeWidget>
#include <csignal>
#include <cstdio>
#include <functional>
#include <string>

#include "bookmarks/bookmarks.h"
#include "calendar/current_day.h"
#include "calendar/day_rule.h"
#include "calendar/hebrew_calendar.h"
#include "clipboard/plain_text.h"
#include "edition_fixture.h"
#include "platform/app_loop.h"
#include "platform/clock.h"
#include "platform/hive_file.h"
#include "program_home.h"
#include "qt/window/main_window.h"
#include "qt/window/single_instance.h"
#include "resources/edition.h"
#include "resources/texts.h"
#include "settings/theme.h"
#include "shell/reading_progress.h"
#include "shell/settings.h"
#include "state/reader_state.h"
#include "tests/eventually.h"
#include "tests/qt_modal.h"
#include "textview/lesson_view.h"
#include "textview/text_window.h"

namespace {

// The day most tests run on. The fixture edition has a lesson for it, while for the leap-cycle day
// below it has none, which the tests of the error box make use of.
constexpr GregorianDate kCommonDay{3, 10, 2025};  // 10 Adar 5785, a common cycle
constexpr GregorianDate kLeapDay{12, 18, 2026};   // 8 Tevet 5787, a leap cycle
// The same date as kCommonDay, in the form a child process reads from its environment. The two
// have to be changed together, or the child and this process live on different days.
constexpr char kCommonDayText[] = "2025-03-10";

// A heading and forty paragraphs: several screenfuls at any window size.
std::vector<uint8_t> LongLesson(LessonId id) {
    // Builds the lesson the fixture edition hands out for an id. The heading names the id's month
    // and day, so a test can tell from the text which lesson is shown.
    std::vector<FixtureParagraph> p;
    // Bits 8 to 11 of the id are the month and the low five bits the day: 10 Adar, the twelfth
    // month, reads "Lesson 12/10".
    p.push_back(
        {0xCC, 0, "Lesson " + std::to_string((id >> 8) & 0xF) + "/" + std::to_string(id & 0x1F)});
    // The length matters: the scrolling, paging and read tests need a largest top row above 0 and
    // several pages below the first.
    for (int i = 0; i < 40; ++i) {
        p.push_back({0x81, 0,
                     "Paragraph " + std::to_string(i) +
                         " of the day, with words enough to fill a line or two of the "
                         "page in the window."});
    }
    return LessonBytes(p);
}

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal check inside Make leaves just Make. This wrapper carries the failure on, so that
        // the test body does not run without a home.
        ASSERT_NO_FATAL_FAILURE(home_.Make());
        // Set before the start, because the start chooses its day from this date. Tests that need
        // another day or a running clock replace it before they call Start.
        SetFixedLocalDate(kCommonDay);
        edition_ = std::make_unique<FixtureEdition>(LongLesson);
    }
    void TearDown() override {
        // Comes first, while the edition and the hive are still there for the closing reader. Some
        // tests have already finished the reader or never started one here, so the call has to
        // bear having nothing to end.
        FinishDayleaf();
        // The fixed date and the clock's start are kept for the whole process and would otherwise
        // carry over into the next test.
        SetFixedLocalDate(std::nullopt);
        SetLocalClockStart(std::nullopt);
        edition_.reset();
    }

    // Replaces the whole hive with the format's header line and the given text. An empty text
    // leaves a hive without settings, which the loops use to begin a round afresh.
    void WriteHive(const std::string& text) {
        QFile f(home_.hive);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("Windows Registry Editor Version 5.00\n\n");
        f.write(text.c_str());
    }
    // Reads the file as it is on disk, not the settings in memory. A file that cannot be opened
    // gives an empty string, so a search for a stored value then fails.
    QString HiveText() {
        QFile f(home_.hive);
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(f.readAll());
    }

    DayleafWindow* Start(const std::u16string& commandLine = u"") {
        EXPECT_EQ(StartDayleaf(commandLine), -1);
        DayleafWindow* w = TheDayleafWindow();
        if (w) {
            // A small page, so that the lesson has many pages.
            w->resize(400, 320);
            EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
            for (int i = 0; i < 200 && w->GetClientSize().height != 320; ++i) QTest::qWait(10);
            EXPECT_EQ(w->GetClientSize().height, 320);
        }
        return w;
    }

    // Works the day number out from the constant and not from the reader, so that expected values
    // do not depend on the state under test.
    static FixedDay Today() {
        return GregorianToFixed(kCommonDay.month, kCommonDay.day, kCommonDay.year);
    }

    // The surroundings for a real dayleaf process that shares this test's hive and runtime folder.
    // By sharing the folder it looks for the socket where the reader in this process listens.
    QProcessEnvironment ChildEnvironment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("DAYLEAF_REGISTRY", home_.hive);
        env.insert("XDG_RUNTIME_DIR", home_.run);
        // The date set by SetFixedLocalDate holds in this process alone, so the child gets its
        // date through the environment.
        env.insert("DAYLEAF_TODAY", kCommonDayText);
        return env;
    }

    // Declared before the edition and so destroyed after it: the temporary folder outlasts the
    // objects that were made after it.
    ProgramHome home_;
    std::unique_ptr<FixtureEdition> edition_;
};

// A settings file holding the first cycle of `marks` as the reader stores it.
std::string HiveOfMarks(const StudyProgress& marks) {
    const CycleMarks& cycle = marks.cycles.at(0);
    std::string value = "\"" + CycleValueName(cycle.year) + "\"=hex:";
    for (size_t i = 0; i < cycle.bits.size(); ++i) {
        char byte[4];
        std::snprintf(byte, sizeof byte, "%s%02x", i ? "," : "", cycle.bits[i]);
        value += byte;
    }
    return "[HKEY_CURRENT_USER\\Quillmark\\Dayleaf-English]\n" + value + "\n";
}

// Counts the points of a rectangle that pass a test. The bounds are inclusive because QRect's
// bottom and right are the last row and column inside: top 0 and height 10 give bottom 9. An empty
// rectangle counts 0.
int CountPixels(const QImage& image, const QRect& r, const std::function<bool(QColor)>& test) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) n += test(QColor(image.pixel(x, y)));
    }
    return n;
}

// Where the date bar was laid out, in window coordinates. Read it again after a resize or a new
// start, since it is a copy.
QRect TitleRect() {
    const TitleBarRect& t = gReader.textWindow.titleBar;
    return QRect(t.left, t.top, t.width, t.height);
}

// The text area's rectangle. It goes through the view without a check, so there has to be a view
// when it is called.
QRect AreaRect() {
    const ViewArea& a = gReader.view->area;
    return QRect(a.left, a.top, a.width, a.height);
}

TEST_F(MainWindowTest, FirstWindowShowsTheDaysTitleAndLesson) {
    DayleafWindow* w = Start();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Dayleaf");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(gReader.day.dateTitle)), "10 Adar, 5785");
    ASSERT_TRUE(gReader.view && gReader.view->text);
    EXPECT_GT(gReader.view->maxTopRow, 0);
    const QImage picture = w->Picture().Image();
    const QRect title = TitleRect();
    ASSERT_FALSE(title.isEmpty());
    EXPECT_GT(CountPixels(picture, title, [](QColor c) { return c == QColor(0, 255, 255); }),
              title.width() * title.height() / 2);
    EXPECT_GT(CountPixels(picture, title, [](QColor c) { return c.lightness() < 100; }), 20)
        << "no date text in the title bar";
    EXPECT_GT(CountPixels(picture, AreaRect(),
                          [](QColor c) { return c.lightness() < 90 && c.blue() < 90; }),
              200)
        << "no body text";
    EXPECT_GT(CountPixels(picture, AreaRect(), [](QColor c) { return c == QColor(0, 0, 255); }), 20)
        << "no blue heading";
    // The bar sits at the top, above the text area.
    EXPECT_EQ(TheDayleafWindow()->Bar()->geometry().top(), 0);
    EXPECT_GE(gReader.view->area.top, gReader.mainWindow.barHeight);
    EXPECT_GT(title.top(), gReader.view->area.top);
}

// The clock runs from two seconds before midnight: a reader on today moves on to the next day's
// lesson, title and all, and a day the reader chose stays.
TEST_F(MainWindowTest, AtMidnightTheReaderFollowsTheClockUnlessADayWasChosen) {
    // Two full runs of the reader, the second with a day picked before midnight. Each round writes
    // its own hive, so the first round's settings do not decide the second's day.
    for (const bool chosen : {false, true}) {
        SCOPED_TRACE(chosen ? "a chosen day" : "today");
        WriteHive("");
        // The fixed date from SetUp has to go, or it would hide the running clock.
        SetFixedLocalDate(std::nullopt);
        SetLocalClockStart(LocalTime{kCommonDay, kMsPerDay - 2000});
        DayleafWindow* w = Start();
        ASSERT_NE(w, nullptr);
        // The start and this check have to fit in the two seconds before midnight; on a slower
        // start the test stops here and does not judge the wrong day.
        ASSERT_EQ(gReader.day.fixedDay, Today());
        // Going to the previous day by command marks the day as chosen, and that mark, checked
        // below, is what keeps the clock from moving the reader.
        if (chosen) w->HandleCommand(CmdPrevDay);
        const FixedDay shown = gReader.day.fixedDay;
        // Waits for the clock itself, up to six seconds, so that a reader that does not move is
        // told apart from a midnight that has not come.
        for (int i = 0; i < 600 && ReadLocalDate() == kCommonDay; ++i) QTest::qWait(10);
        ASSERT_NE(ReadLocalDate(), kCommonDay);
        const FixedDay expected = chosen ? shown : Today() + 1;
        // Up to three seconds for the move. With a chosen day the expected value is already there
        // and the loop ends at once, which is why the wait below is needed.
        for (int i = 0; i < 300 && gReader.day.fixedDay != expected; ++i) QTest::qWait(10);
        QTest::qWait(chosen ? 300 : 0);  // time for a move that must not come
        EXPECT_EQ(gReader.day.fixedDay, expected);
        // The flag has to come through midnight unchanged: moving on with the clock must not turn
        // today into a chosen day.
        EXPECT_EQ((gReader.settings.flags & FlagChosenDay) != 0, chosen);
        if (!chosen) {
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(gReader.day.dateTitle)),
                      "11 Adar, 5785");
            // The lesson expected for the new day is worked out from the calendar, so title,
            // lesson id and text are checked to have moved together.
            const LessonId id = ScheduleLessonId(FixedToHebrew(Today() + 1));
            EXPECT_EQ(gReader.day.lessonId, id);
            ASSERT_TRUE(gReader.view && gReader.view->text);
            // Reads from the third byte of the text up to the first zero byte, which is where the
            // heading paragraph has its words.
            EXPECT_EQ(
                std::string(reinterpret_cast<const char*>(gReader.view->text.data() + 2)),
                "Lesson " + std::to_string((id >> 8) & 0xF) + "/" + std::to_string(id & 0x1F));
        }
        // Ends this run inside the loop, since the next round starts the reader again in the same
        // process.
        FinishDayleaf();
        SetLocalClockStart(std::nullopt);
    }
}

// With the day beginning at sunset in Jerusalem (the place from TZ), a start after sunset opens
// on the next day, and a reader on today moves on at sunset, hours before midnight; the date
// bar's tooltip says when.
TEST_F(MainWindowTest, AtSunsetTheReaderMovesOnWhenTheDayBeginsThen) {
    const char* oldZone = std::getenv("TZ");
    // Copied before setenv, which may make the pointer from getenv invalid. After that the pointer
    // serves just to tell whether there was a value.
    const std::string keptZone = oldZone ? oldZone : "";
    setenv("TZ", "Asia/Jerusalem", 1);
    // Makes the C library read the changed TZ; the place of the day rule and the local time depend
    // on the zone.
    tzset();
    // The test works out the evening with the same functions the reader has, so it holds no sunset
    // time of its own.
    const std::optional<LocalTime> sunset =
        EveningMoment(kCommonDay, DayPlaceInUse().place, DayBegins::Sunset);
    ASSERT_TRUE(sunset);
    // 23:00 at the latest. A sunset close to midnight would let an ordinary change of date pass
    // for a move at sunset.
    ASSERT_LT(sunset->msOfDay, kMsPerDay - 3'600'000);  // well before midnight
    SetFixedLocalDate(std::nullopt);
    for (const bool afterSunset : {true, false}) {
        SCOPED_TRACE(afterSunset ? "start after sunset" : "sunset while reading");
        WriteHive("[HKEY_CURRENT_USER\\Quillmark\\Dayleaf-English]\n\"DayBegins\"=\"sunset\"\n");
        // One minute after sunset for the start that must open on the next day, two seconds before
        // it for the one that must move while it runs.
        SetLocalClockStart(
            LocalTime{kCommonDay, sunset->msOfDay + (afterSunset ? 60'000 : -2'000)});
        DayleafWindow* w = Start();
        ASSERT_NE(w, nullptr);
        if (afterSunset) {
            // No waiting here: the start itself has to apply the rule when it chooses its day.
            EXPECT_EQ(gReader.day.fixedDay, Today() + 1);
        } else {
            ASSERT_EQ(gReader.day.fixedDay, Today());
            const QPoint bar = TitleRect().center();
            // The help event is sent straight to the window at the bar's centre, so the test needs
            // neither a real pointer nor the delay before a tooltip.
            QHelpEvent help(QEvent::ToolTip, bar, w->mapToGlobal(bar));
            QApplication::sendEvent(w, &help);
            EXPECT_TRUE(
                QToolTip::text().startsWith(QStringLiteral("The next day begins at sunset, ")))
                << QToolTip::text().toStdString();
            // Leaves as soon as the day changes, after six seconds at the latest. The sunset is
            // two seconds after the start.
            for (int i = 0; i < 600 && gReader.day.fixedDay == Today(); ++i) QTest::qWait(10);
            EXPECT_EQ(gReader.day.fixedDay, Today() + 1);
            EXPECT_EQ(ReadLocalDate(), kCommonDay) << "the civil date is still the same";
        }
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(gReader.day.dateTitle)),
                  "11 Adar, 5785");
        FinishDayleaf();
        SetLocalClockStart(std::nullopt);
    }
    // An unset TZ and an empty one are not the same to the C library, so a variable that was not
    // there is removed, not set to nothing.
    if (oldZone) {
        setenv("TZ", keptZone.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

// The clock jumps while the timer still waits (as after a night asleep): the wake-up report and
// the window's activation each take the reader to the new day.
TEST_F(MainWindowTest, AfterWakingOrOnActivationTheReaderCatchesUpWithTheClock) {
    // The same jump of the clock is noticed in two ways, one per round. Each has to work by
    // itself, so neither round uses the other's event.
    for (const bool byActivation : {false, true}) {
        SCOPED_TRACE(byActivation ? "activation" : "wake-up");
        WriteHive("");
        SetFixedLocalDate(std::nullopt);
        // Noon, so that the wait for midnight is far from over when the clock jumps.
        SetLocalClockStart(LocalTime{kCommonDay, kMsPerDay / 2});
        DayleafWindow* w = Start();
        ASSERT_NE(w, nullptr);
        // A second window that takes the focus, so that activating the reader later is a real
        // change. In the wake-up round it is not shown.
        QWidget other;
        if (byActivation) {
            other.show();
            other.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
        }
        // From noon on 10 March to six in the morning on 12 March: two dates further, so a reader
        // that just adds one day is found out.
        SetLocalClockStart(LocalTime{GregorianDate{3, 12, 2025}, kMsPerDay / 4});
        QTest::qWait(50);
        // Still on the old day after the jump. This shows that the move below comes from the event
        // and not from a timer that happened to run.
        ASSERT_EQ(gReader.day.fixedDay, Today());
        if (byActivation) {
            w->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(w));
        } else {
            // Calls the slot by name with false, the value that reports the end of a sleep; true
            // would announce one. The call fails when the window has no slot of that name and
            // argument, so a renamed slot is noticed.
            ASSERT_TRUE(QMetaObject::invokeMethod(w, "OnPrepareForSleep", Q_ARG(bool, false)));
        }
        // Checked without a wait, so the event has to bring the reader up to date directly.
        EXPECT_EQ(gReader.day.fixedDay, Today() + 2);
        EXPECT_EQ(gReader.settings.flags & FlagChosenDay, 0u);
        FinishDayleaf();
        SetLocalClockStart(std::nullopt);
    }
}

TEST_F(MainWindowTest, BarAtTheBottomWhenTheOptionSaysSo) {
    WriteHive("[HKEY_CURRENT_USER\\software\\Quillmark]\n\"MenuBarOnBottom\"=dword:00000001\n");
    DayleafWindow* w = Start();
    ASSERT_NE(w, nullptr);
    const QRect bar = TheDayleafWindow()->Bar()->geometry();
    EXPECT_EQ(bar.bottom(), w->GetClientSize().height - 1);
    EXPECT_EQ(gReader.textWindow.titleBar.top, 0);
    EXPECT_EQ(gReader.view->area.top, gReader.textWindow.titleBar.height);
}

TEST_F(MainWindowTest, AfterAResizeTheMarginsAreWhite) {
    for (const char* bottom : {"1", "0"}) {
        SCOPED_TRACE(std::string("MenuBarOnBottom ") + bottom);
        WriteHive(
            std::string("[HKEY_CURRENT_USER\\software\\Quillmark]\n\"MenuBarOnBottom\"=dword:") +
            bottom + "\n\"SurroundingGutter\"=dword:00000006\n");
        DayleafWindow* w = Start();
        ASSERT_NE(w, nullptr);
        const auto notWhite = [](QColor c) { return c != QColor(Qt::white); };
        for (const QSize size : {QSize(600, 500), QSize(420, 500), QSize(420, 380)}) {
            SCOPED_TRACE(QString("%1x%2").arg(size.width()).arg(size.height()).toStdString());
            w->resize(size);
            for (int i = 0; i < 200 && w->size() != size; ++i) QTest::qWait(10);
            ASSERT_EQ(w->size(), size);
            const QImage shown = w->grab().toImage();
            const QImage picture = w->Picture().Image();
            const QRect client(QPoint(0, 0),
                               QSize(w->GetClientSize().width, w->GetClientSize().height));
            const QRect bar = TheDayleafWindow()->Bar()->geometry();
            int strayShown = 0, strayPicture = 0;
            for (int y = client.top(); y <= client.bottom(); ++y) {
                for (int x = client.left(); x <= client.right(); ++x) {
                    if (AreaRect().contains(x, y) || TitleRect().contains(x, y)) continue;
                    strayPicture += notWhite(QColor(picture.pixel(x, y)));  // also behind the bar
                    if (!bar.contains(x, y)) strayShown += notWhite(QColor(shown.pixel(x, y)));
                }
            }
            EXPECT_EQ(strayShown, 0);
            EXPECT_EQ(strayPicture, 0);
        }
        FinishDayleaf();
    }
}

// After any resize the scroll bar is that of a fresh layout at the new size: its range and its
// page (the thumb) equal those after the same lesson is shown again (Right, then Left).
TEST_F(MainWindowTest, AfterAResizeTheScrollBarIsThatOfAFreshLayout) {
    for (const char* gutter : {"00000006", "00000000"}) {
        SCOPED_TRACE(std::string("SurroundingGutter ") + gutter);
        WriteHive(std::string("[HKEY_CURRENT_USER\\software\\Quillmark]\n"
                              "\"SurroundingGutter\"=dword:") +
                  gutter + "\n");
        DayleafWindow* w = Start();
        ASSERT_TRUE(w && gReader.view);
        QScrollBar* bar = w->ScrollBar();
        for (const QSize size :
             {QSize(420, 560), QSize(700, 300), QSize(300, 700), QSize(420, 560)}) {
            SCOPED_TRACE(QString("%1x%2").arg(size.width()).arg(size.height()).toStdString());
            w->resize(size);
            for (int i = 0; i < 200 && w->size() != size; ++i) QTest::qWait(10);
            ASSERT_EQ(w->size(), size);
            QTest::qWait(20);
            const int max = bar->maximum(), page = bar->pageStep();
            QTest::keyClick(w, Qt::Key_Right);
            QTest::keyClick(w, Qt::Key_Left);
            ASSERT_EQ(gReader.view->topRow, 0);
            EXPECT_EQ(max, bar->maximum());
            EXPECT_EQ(page, bar->pageStep()) << "the thumb is a screenful of the old size";
            EXPECT_EQ(page, gReader.view->drawnRows);
        }
        FinishDayleaf();
    }
}

TEST_F(MainWindowTest, LeapCycleDayShowsResourceNotFoundAndStillTheTitle) {
    SetFixedLocalDate(kLeapDay);
    // Has to be there before the start: the box is modal and comes up inside Start, which would
    // not return while it stays open.
    BoxAnswerer boxes(QMessageBox::Ok);
    DayleafWindow* w = Start();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].text, "Resource not found");
    EXPECT_EQ(boxes.seen[0].title, "Error");
    EXPECT_EQ(boxes.seen[0].icon, QMessageBox::Warning);
    EXPECT_EQ(boxes.seen[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    // The view is still made when the lesson is missing; it has no text. Code that finds a view
    // must therefore also ask for its text.
    ASSERT_TRUE(gReader.view);
    EXPECT_FALSE(gReader.view->text);
    const QImage picture = w->Picture().Image();
    EXPECT_GT(CountPixels(picture, TitleRect(), [](QColor c) { return c.lightness() < 100; }), 20);
}

TEST_F(MainWindowTest, KeysActAsTheKeyTableSays) {
    DayleafWindow* w = Start();
    ASSERT_TRUE(w && gReader.view);
    LessonView& v = *gReader.view;
    const int page = v.drawnRows - 1;
    ASSERT_GT(page, 1);
    QTest::keyClick(w, Qt::Key_Down);
    EXPECT_EQ(v.topRow, 1);
    QTest::keyClick(w, Qt::Key_Up);
    EXPECT_EQ(v.topRow, 0);
    QTest::keyClick(w, Qt::Key_PageDown);
    EXPECT_EQ(v.topRow, page);
    EXPECT_EQ(w->ScrollBar()->value(), page);
    QTest::keyClick(w, Qt::Key_Home);
    EXPECT_EQ(v.topRow, 0);
    QTest::keyClick(w, Qt::Key_End);
    EXPECT_EQ(v.topRow, v.maxTopRow);
    // The step is the page just drawn, which at the end holds other rows (and blank rows) than
    // at the top: how many depends on the font.
    const int endPage = v.drawnRows - 1;
    QTest::keyClick(w, Qt::Key_PageUp);
    EXPECT_EQ(v.topRow, v.maxTopRow - endPage);

    const FixedDay today = gReader.day.fixedDay;
    QTest::keyClick(w, Qt::Key_Right);
    EXPECT_EQ(gReader.day.fixedDay, today + 1);
    EXPECT_EQ(v.topRow, 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(gReader.day.dateTitle)), "11 Adar, 5785");
    QTest::keyClick(w, Qt::Key_Left);
    QTest::keyClick(w, Qt::Key_Left);
    EXPECT_EQ(gReader.day.fixedDay, today - 1);
    // The "Ctrl+Home" label of Today works; plain Home stayed with the table above.
    QTest::keyClick(w, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(gReader.day.fixedDay, today);
}

TEST_F(MainWindowTest, ScrollBarRequestsFollowTheStepTable) {
    DayleafWindow* w = Start();
    ASSERT_TRUE(w && gReader.view);
    LessonView& v = *gReader.view;
    QScrollBar* bar = w->ScrollBar();
    ASSERT_TRUE(bar->isVisible());
    // The bar's range counts top rows, not rows of text, so its greatest value is the last row
    // that may stand at the top.
    EXPECT_EQ(bar->maximum(), v.maxTopRow);
    // Each page step is taken from the rows the last drawing fitted.
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(v.topRow, 1);
    int drawn = v.drawnRows;
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    // From row 1 with, say, 12 rows drawn, the page step of 11 leads to row 12.
    EXPECT_EQ(v.topRow, 1 + drawn - 1);
    const int before = v.topRow;
    bar->triggerAction(QAbstractSlider::SliderToMaximum);  // one line, not to the end
    EXPECT_EQ(v.topRow, before + 1);
    // Qt has put its slider at the maximum by now; the window has to set it back to the row really
    // shown.
    EXPECT_EQ(bar->value(), v.topRow);
    bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(v.topRow, before);
    drawn = v.drawnRows;
    bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    // Paging back may use another row count than paging forward did, so it can overshoot; the view
    // stops at row 0.
    EXPECT_EQ(v.topRow, std::max(0, before - (drawn - 1)));
    bar->setSliderPosition(5);  // dragging the thumb
    EXPECT_EQ(v.topRow, 5);
    bar->triggerAction(QAbstractSlider::SliderToMinimum);
    // Going to the minimum does reach the top, unlike the maximum, which moves by one line.
    EXPECT_EQ(v.topRow, 0);
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(MainWindowTest, TapsInTheLowerAndUpperHalvesPage) {
    DayleafWindow* w = Start();
    ASSERT_TRUE(w && gReader.view);
    LessonView& v = *gReader.view;
    const QRect area = AreaRect();
    const int page = v.drawnRows - 1;
    // Five points inside the lower edge, so the tap is in the lower half of the area and pages on.
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(area.center().x(), area.bottom() - 5));
    EXPECT_EQ(v.topRow, page);
    // Read again after the page turn: the number of rows that fit can change with the paragraphs
    // on view, and the next step is taken from the last drawing.
    const int second = v.drawnRows - 1;
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(area.center().x(), area.bottom() - 5));
    EXPECT_EQ(v.topRow, page + second);
    const int third = v.drawnRows - 1;
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(area.center().x(), area.top() + 5));
    // The step back is measured on the third page, so it need not land on the row where the second
    // page began.
    EXPECT_EQ(v.topRow, page + second - third);
    EXPECT_EQ(w->ScrollBar()->value(), v.topRow);
}

TEST_F(MainWindowTest, BookmarkTogglesItsCheckMark) {
    DayleafWindow* w = Start();
    ASSERT_NE(w, nullptr);
    QAction* bookmark = w->CommandAction(CmdBookmark);
    ASSERT_NE(bookmark, nullptr);
    // The item shows its state by a check mark, so it has to be checkable from the start, not from
    // the first bookmark on.
    EXPECT_TRUE(bookmark->isCheckable());
    EXPECT_FALSE(bookmark->isChecked());
    // Answers Yes to any box the toggling brings up, since an open modal box would hold up the
    // test.
    BoxAnswerer boxes(QMessageBox::Yes);
    bookmark->trigger();
    EXPECT_TRUE(bookmark->isChecked());
    // Both the mark in the menu and the bookmark itself are checked, as the two could drift apart.
    EXPECT_TRUE(IsCurrentLessonBookmarked());
    // Another day has no bookmark; back on the day the mark comes back.
    QTest::keyClick(w, Qt::Key_Right);
    EXPECT_FALSE(bookmark->isChecked());
    QTest::keyClick(w, Qt::Key_Left);
    EXPECT_TRUE(bookmark->isChecked());
    bookmark->trigger();
    EXPECT_FALSE(bookmark->isChecked());
    EXPECT_FALSE(IsCurrentLessonBookmarked());
    // Ctrl+B does what the item does, both ways.
    QTest::keyClick(w, Qt::Key_B, Qt::ControlModifier);
    EXPECT_TRUE(bookmark->isChecked());
    EXPECT_TRUE(IsCurrentLessonBookmarked());
    QTest::keyClick(w, Qt::Key_B, Qt::ControlModifier);
    EXPECT_FALSE(bookmark->isChecked());
    EXPECT_FALSE(IsCurrentLessonBookmarked());
}

TEST_F(MainWindowTest, MenuHoldsTheGoItemsWithTheirLabels) {
    DayleafWindow* w = Start();
    ASSERT_NE(w, nullptr);
    QStringList texts;
    for (QAction* a : w->GoMenu()->actions()) texts << (a->isSeparator() ? "-" : a->text());
    const QStringList expected = {"&About",
                                  "Check For &Updates",
                                  "F&ont\tCtrl+F",
                                  "Pr&eferences…\tCtrl+,",
                                  "-",
                                  "&Index\tCtrl+I",
                                  "&Bookmark\tCtrl+B",
                                  "&Mark as Read\tCtrl+R",
                                  "&Calendar\tCtrl+D",
                                  "Go to &Verse\u2026\tCtrl+G",
                                  "-",
                                  "&Today\tCtrl+Home",
                                  "&Previous day",
                                  "&Next day",
                                  "Next Unrea&d\tCtrl+U",
                                  "Catc&h Up…",
                                  "&Year at a Glance…",
                                  "-",
                                  "&Search\tAlt+F3",
                                  "Search A&gain\tF3",
                                  "-",
                                  "&Copy\tCtrl+C",
                                  "&Append to ClipBoard\tCtrl+E",
                                  "-",
                                  "&Read Aloud\tCtrl+Shift+R",
                                  "Pause Reading A&loud\tCtrl+Shift+P",
                                  "Bac&k a Sentence\tCtrl+Shift+Left",
                                  "&Forward a Sentence\tCtrl+Shift+Right",
                                  "Back a Paragraph\tCtrl+Shift+Up",
                                  "Forward a Paragraph\tCtrl+Shift+Down",
                                  "-",
                                  "E&xit\tCtrl+Q"};
    EXPECT_EQ(texts, expected);
    EXPECT_EQ(w->GoMenu()->title(), "&Go");
    // The seven buttons with their tooltips, the seventh choosing the day by the index.
    QStringList tips;
    for (int i = 1; i <= 7; ++i) {
        auto* a = TheDayleafWindow()->Bar()->findChild<QAction*>(QStringLiteral("Button%1").arg(i));
        ASSERT_NE(a, nullptr) << i;
        tips << a->toolTip();
    }
    EXPECT_EQ(tips, QStringList({"Previous Day", "Today", "Next Day", "Choose Font", "Search",
                                 "Search Again", "Choose Day"}));
    auto* next = TheDayleafWindow()->Bar()->findChild<QAction*>("Button3");
    const FixedDay today = gReader.day.fixedDay;
    next->trigger();
    EXPECT_EQ(gReader.day.fixedDay, today + 1);
}

TEST_F(MainWindowTest, CopyAndAppendPutTheLessonOnTheClipboard) {
    DayleafWindow* w = Start();
    ASSERT_TRUE(w && gReader.view && gReader.view->text);
    // The expected text comes from the same conversion the command is to use, with Windows line
    // ends; the check below pins its beginning, so an empty or misread lesson cannot pass.
    const QString lesson =
        QString::fromStdU16String(LessonToPlainText(gReader.view->text.span(), LineEnd::CrLf));
    ASSERT_TRUE(lesson.startsWith("Lesson 12/10\r\n\r\nParagraph 0 of the day"));
    // Other text first, so that a copy that does nothing is noticed.
    QGuiApplication::clipboard()->setText("before");
    QTest::keyClick(w, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), lesson);
    QGuiApplication::clipboard()->setText("Earlier text ");
    w->HandleCommand(CmdAppendClipboard);
    // The new text follows directly. The space between the two is the one that ended the earlier
    // text; the command adds none.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Earlier text " + lesson);
}

TEST_F(MainWindowTest, QuitWritesTheHive) {
    DayleafWindow* w = Start();
    ASSERT_NE(w, nullptr);
    // Moves on by a day and a row, so that the stored day and position differ from those of a
    // fresh start.
    QTest::keyClick(w, Qt::Key_Right);
    QTest::keyClick(w, Qt::Key_Down);
    QTest::keyClick(w, Qt::Key_Q, Qt::ControlModifier);
    // The window is destroyed for the user, but its object can still be asked here; FinishDayleaf
    // comes later, in TearDown.
    EXPECT_TRUE(w->Destroyed());
    EXPECT_TRUE(QuitRequested());
    const QString hive = HiveText();
    // Numbers are stored as eight hexadecimal digits filled up with zeros, so 30 would be written
    // 0000001e.
    const QString day =
        QStringLiteral("\"Day\"=dword:%1").arg(Today() + 1, 8, 16, QLatin1Char('0'));
    EXPECT_TRUE(hive.contains(day)) << hive.toStdString();
    // The same flags value that TodaySwitchOverridesTheStoredDayOnlyWhenExact stores beside a day
    // the next start has to return to.
    EXPECT_TRUE(hive.contains("\"Flags\"=dword:d1140044")) << hive.toStdString();
    EXPECT_TRUE(hive.contains("\"LastPosition\"=dword:00000001")) << hive.toStdString();
}

// The window as StartDayleaf placed it, once the platform shows it.
DayleafWindow* StartPlaced() {
    EXPECT_EQ(StartDayleaf(u""), -1);
    DayleafWindow* w = TheDayleafWindow();
    if (w) {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
    }
    return w;
}

// The part of the screen left free by panels. It is asked for anew because the tests measure
// against whatever screen the platform offers.
QRect Available() { return QGuiApplication::primaryScreen()->availableGeometry(); }

// The five lines of a stored place as one block. The tests search for the block as a whole, so the
// hive has to hold the values in this order with nothing between them.
QString PlaceLines(const QRect& r, int maximized) {
    auto line = [](const char* name, int v) {
        // The cast lets a coordinate left of or above the screen be written: -1 becomes ffffffff.
        return QStringLiteral("\"%1\"=dword:%2\n")
            .arg(QLatin1String(name))
            .arg(static_cast<uint32_t>(v), 8, 16, QLatin1Char('0'));
    };
    return line("WindowLeft", r.x()) + line("WindowTop", r.y()) + line("WindowWidth", r.width()) +
           line("WindowHeight", r.height()) + line("WindowMaximized", maximized);
}

// The key line for the reader's own settings, to be followed by the lines of its values.
constexpr char kReaderKey[] = "[HKEY_CURRENT_USER\\Quillmark\\Dayleaf-English]\n";

// The first start: about 40 em of the lesson font (and the scroll bar) across, 85% of the
// screen's height, centred. A place nobody chose is not stored.
TEST_F(MainWindowTest, FirstStartOpensAPageCentredOnTheScreen) {
    DayleafWindow* w = StartPlaced();
    ASSERT_NE(w, nullptr);
    const QRect screen = Available();
    const QRect g = w->geometry();
    // Whole-number arithmetic: on a screen 800 points high the window gets 800 * 85 / 100 = 680.
    EXPECT_EQ(g.height(), screen.height() * 85 / 100);
    // The body text's font, as the lesson is drawn with it.
    const FontHandle body = w->Picture().CreateFont(u"", 0, kWeightNormal);
    // Asks for the size of the font really in use, which can differ from the requested one when
    // the system substitutes another.
    const int em = QFontInfo(w->Picture().FontOf(body)).pixelSize();
    // The handle was made for this measurement alone, so it is given back here.
    w->Picture().ReleaseFont(body);
    ASSERT_GT(em, 4);
    const int text = g.width() - w->ScrollBar()->width();
    // Two em of play either way around 40. With an em of 16 the text width may lie between 608 and
    // 672, or be that of the screen if the screen is narrower.
    EXPECT_GE(text, std::min(38 * em, screen.width())) << "em " << em;
    EXPECT_LE(text, std::min(42 * em, screen.width())) << "em " << em;
    // One point of difference is allowed, since an odd remainder cannot be split evenly between
    // the two sides.
    EXPECT_LE(std::abs(g.center().x() - screen.center().x()), 1);
    EXPECT_LE(std::abs(g.center().y() - screen.center().y()), 1);
    QTest::keyClick(w, Qt::Key_Q, Qt::ControlModifier);
    // The quotation mark in the search matters: the file's first line also begins with the word
    // Windows, but without one.
    EXPECT_FALSE(HiveText().contains("\"Window")) << HiveText().toStdString();
}

// Moved, sized and maximised in one run, the window opens so in the next.
TEST_F(MainWindowTest, PlaceAndMaximisedStateComeBackFromTheHive) {
    const QRect screen = Available();
    const QRect chosen(screen.x() + 30, screen.y() + 40, 420, 350);
    DayleafWindow* w = StartPlaced();
    ASSERT_NE(w, nullptr);
    w->setGeometry(chosen);
    ASSERT_TRUE(Eventually([&] { return w->geometry() == chosen; }));
    QTest::keyClick(w, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_TRUE(HiveText().contains(PlaceLines(chosen, 0))) << HiveText().toStdString();
    FinishDayleaf();

    w = StartPlaced();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->geometry(), chosen);
    EXPECT_FALSE(w->isMaximized());
    w->showMaximized();
    ASSERT_TRUE(Eventually([&] { return w->isMaximized(); }));
    QTest::keyClick(w, Qt::Key_Q, Qt::ControlModifier);
    // The normal place stays beside the state.
    EXPECT_TRUE(HiveText().contains(PlaceLines(chosen, 1))) << HiveText().toStdString();
    FinishDayleaf();

    w = StartPlaced();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isMaximized());
    w->showNormal();
    ASSERT_TRUE(Eventually([&] { return w->geometry() == chosen; }));
}

// A place on a screen that is no longer there opens centred on the screen there is, at its size;
// one the load could not take opens as a first start does and stays stored as it was.
TEST_F(MainWindowTest, StoredPlaceOffTheScreensLandsCentred) {
    const QRect screen = Available();
    // Far to the right of the screen. The size is in order, so it is kept and just the position is
    // replaced.
    WriteHive(std::string(kReaderKey) +
              PlaceLines(QRect(screen.right() + 2000, screen.y() + 50, 420, 350), 0).toStdString());
    DayleafWindow* w = StartPlaced();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->size(), QSize(420, 350));
    EXPECT_LE(std::abs(w->geometry().center().x() - screen.center().x()), 1);
    EXPECT_LE(std::abs(w->geometry().center().y() - screen.center().y()), 1);
    FinishDayleaf();

    // WindowTop is -65536 when read as a signed number, while left 48, width 420 and height 350
    // are ordinary. One value out of range is enough to set the whole place aside.
    const std::string unreadable =
        std::string(kReaderKey) +
        "\"WindowLeft\"=dword:00000030\n\"WindowTop\"=dword:ffff0000\n"
        "\"WindowWidth\"=dword:000001a4\n\"WindowHeight\"=dword:0000015e\n";
    WriteHive(unreadable);
    w = StartPlaced();
    ASSERT_NE(w, nullptr);
    // The height of a first start and not the stored 350, so no part of the refused place was
    // used.
    EXPECT_EQ(w->geometry().height(), screen.height() * 85 / 100);
    QTest::keyClick(w, Qt::Key_Q, Qt::ControlModifier);
    // The run placed the window itself and the user did not move it, so the quit must leave the
    // stored values as they were, the odd one included.
    EXPECT_TRUE(HiveText().contains("\"WindowTop\"=dword:ffff0000")) << HiveText().toStdString();
    EXPECT_TRUE(HiveText().contains("\"WindowLeft\"=dword:00000030")) << HiveText().toStdString();
}

// Full screen wins over a stored place, and a full-screen run stores none.
TEST_F(MainWindowTest, FullScreenKeepsItsMeaningAndTheStoredPlace) {
    const QRect kept(10, 20, 420, 350);
    // Both are stored, the wish for a full screen under the software key and a normal place under
    // the reader's key, to see which one decides.
    WriteHive("[HKEY_CURRENT_USER\\software\\Quillmark]\n\"FullScreen\"=dword:00000001\n\n" +
              std::string(kReaderKey) + PlaceLines(kept, 0).toStdString());
    DayleafWindow* w = StartPlaced();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isFullScreen());
    QTest::keyClick(w, Qt::Key_Q, Qt::ControlModifier);
    // The block still has the old rectangle and 0 for maximised; the size of the full screen must
    // not be taken for a place the user chose.
    EXPECT_TRUE(HiveText().contains(PlaceLines(kept, 0))) << HiveText().toStdString();
}

TEST_F(MainWindowTest, ZoomKeysStepTheFontAndTheHiveKeepsTheLastStep) {
    DayleafWindow* w = Start();
    ASSERT_NE(w, nullptr);
    // 0 is the size of a reader whose font was not changed, so the first step has to replace it by
    // a real size.
    ASSERT_EQ(gReader.settings.font.fontSize, 0);
    // The equals key counts as zooming in, so that the plus on the same key of many keyboards
    // works without Shift.
    QTest::keyClick(w, Qt::Key_Equal, Qt::ControlModifier);
    const int32_t first = gReader.settings.font.fontSize;
    EXPECT_GT(first, 0);
    QTest::keyClick(w, Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier);
    const int32_t second = gReader.settings.font.fontSize;
    EXPECT_GT(second, first);
    // The open view has to take the new size at once, not with the next lesson.
    EXPECT_EQ(gReader.view->font.fontSize, second);
    QTest::keyClick(w, Qt::Key_Minus, Qt::ControlModifier);
    // One step down gives exactly the earlier size, so steps up and down go through the same
    // sizes.
    EXPECT_EQ(gReader.settings.font.fontSize, first);
    // The plus of the number pad arrives with a modifier of its own and must work like the other
    // one.
    QTest::keyClick(w, Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(gReader.settings.font.fontSize, second);
    QTest::keyClick(w, Qt::Key_Q, Qt::ControlModifier);
    const QString hive = HiveText();
    EXPECT_TRUE(
        hive.contains(QStringLiteral("\"FontSize\"=dword:%1").arg(second, 8, 16, QLatin1Char('0'))))
        << hive.toStdString();
}

// A hive whose folder cannot be made: the quit shows the box over the window, and No quits
// without the save.
TEST_F(MainWindowTest, QuitThatCannotSaveAsksAndQuitsAnyway) {
    // No folder can be made under /proc, not even by root, so saving fails whatever rights the
    // test runs with.
    const QString hive = QStringLiteral("/proc/dayleaf/registry.reg");
    // Replaces the name set by SetUp and has to come before the start. ProgramHome takes the
    // variable away again in its destructor.
    qputenv("DAYLEAF_REGISTRY", hive.toLocal8Bit());
    DayleafWindow* w = Start();
    ASSERT_NE(w, nullptr);
    // In place before the quit, as the question is modal and comes up while the key press is still
    // being handled.
    BoxAnswerer boxes(QMessageBox::No);
    QTest::keyClick(w, Qt::Key_Right);
    QTest::keyClick(w, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_TRUE(w->Destroyed());
    EXPECT_TRUE(QuitRequested());
    // Exactly one box: after No the quit goes on and does not ask a second time.
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].title, "Dayleaf");
    // The message has to name the file, so that the user can see what could not be written.
    EXPECT_TRUE(boxes.seen[0].text.contains(hive)) << boxes.seen[0].text.toStdString();
    EXPECT_TRUE(boxes.seen[0].text.contains("Try again?")) << boxes.seen[0].text.toStdString();
    EXPECT_EQ(boxes.seen[0].buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(boxes.seen[0].icon, QMessageBox::Warning);
}

TEST_F(MainWindowTest, TodaySwitchOverridesTheStoredDayOnlyWhenExact) {
    // Twenty days back is 20 Shevat, in another month, so neither the title nor the lesson could
    // be mistaken for today's.
    const FixedDay stored = Today() - 20;
    const std::string hive =
        "[HKEY_CURRENT_USER\\Quillmark\\Dayleaf-English]\n"
        "\"Flags\"=dword:d1140044\n\"Day\"=dword:" +
        QStringLiteral("%1").arg(stored, 8, 16, QLatin1Char('0')).toStdString() +
        "\n\"Lesson\"=dword:" +
        QStringLiteral("%1")
            .arg(ScheduleLessonId(FixedToHebrew(stored)), 8, 16, QLatin1Char('0'))
            .toStdString() +
        "\n";
    BoxAnswerer boxes(QMessageBox::Ok);
    struct Case {
        std::u16string line;
        FixedDay day;
    };
    // The last two cases have to stay on the stored day: an inexact switch counts as no switch at
    // all.
    const Case cases[] = {
        {u"/TODAY", Today()}, {u"/today", Today()}, {u"/today x", stored}, {u"", stored}};
    for (const Case& c : cases) {
        // Written anew for each case, so that what the run before left in the hive has no say in
        // the day.
        WriteHive(hive);
        DayleafWindow* w = Start(c.line);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(gReader.day.fixedDay, c.day) << std::string(c.line.begin(), c.line.end());
        FinishDayleaf();
    }
}

TEST_F(MainWindowTest, SecondStartMakesTheActiveFirstGoToTodayAndEndsWithZero) {
    DayleafWindow* w = Start();
    ASSERT_NE(w, nullptr);
    QTest::keyClick(w, Qt::Key_Right);
    ASSERT_EQ(gReader.day.fixedDay, Today() + 1);
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    const QString hiveBefore = HiveText();
    QProcess second;
    second.setProcessEnvironment(ChildEnvironment());
    second.start(QStringLiteral(DAYLEAF_EXE), {});
    ASSERT_TRUE(second.waitForStarted());
    ASSERT_TRUE(Eventually([&] { return second.state() == QProcess::NotRunning; }, 15000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(gReader.day.fixedDay, Today());
    // The second start wrote nothing.
    EXPECT_EQ(HiveText(), hiveBefore);
}

// A second start while the first is behind another window: a plain one only brings it forward,
// --show-today (the reminder's) brings it forward on today as well; with one of its dialogs
// open the day is left alone.
TEST_F(MainWindowTest, SecondStartWithShowTodayBringsTheFirstForwardOnToday) {
    DayleafWindow* w = Start();
    ASSERT_NE(w, nullptr);
    struct Case {
        const char* name;
        QStringList arguments;
        bool dialogOpen;
        FixedDay day;  // after the second start, from Today() + 1
    } cases[] = {
        {"plain", {}, false, Today() + 1},
        {"--show-today", {"--show-today"}, false, Today()},
        {"--show-today beside a dialog", {"--show-today"}, true, Today() + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w->HandleCommand(CmdToday);
        QTest::keyClick(w, Qt::Key_Right);
        ASSERT_EQ(gReader.day.fixedDay, Today() + 1);
        QWidget other;
        QWidget* dialog = nullptr;
        const auto secondStart = [&] {
            other.show();
            other.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
            QProcess second;
            second.setProcessEnvironment(ChildEnvironment());
            second.start(QStringLiteral(DAYLEAF_EXE), c.arguments);
            ASSERT_TRUE(second.waitForStarted());
            QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 15000);
            EXPECT_EQ(second.exitCode(), 0);
            // The request is carried out at the loop's turn after the answer.
            QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() != &other, 5000);
            QTest::qWait(100);
            EXPECT_EQ(gReader.day.fixedDay, c.day);
            EXPECT_EQ(QApplication::activeWindow(), dialog ? dialog : w);
        };
        if (c.dialogOpen) {
            WhenDialogShows([&](QDialog* shown) {
                dialog = shown;
                secondStart();
                shown->reject();
            });
            w->HandleCommand(CmdAbout);
            EXPECT_NE(dialog, nullptr);
        } else {
            secondStart();
        }
    }
}

// Runs dayleaf a second time beside this process's instance while a message box of the first is
// up: the box stays until the second start has ended (at most 5 s), so that a start that waits
// on it shows; that box and every later one are then answered with OK.
class SecondStartBesideABox {
public:
    // The timer also runs inside the event loop of a modal box, which is how the box can be seen
    // and answered while the code that opened it waits.
    explicit SecondStartBesideABox(const QProcessEnvironment& env) {
        second.setProcessEnvironment(env);
        poll_.setInterval(20);
        QObject::connect(&poll_, &QTimer::timeout, [this] { Poll(); });
        poll_.start();
    }
    // Starting the clock also marks that the second start is under way; Poll asks for that before
    // it answers a box.
    void Start() {
        second.start(QStringLiteral(DAYLEAF_EXE), {});
        clock_.start();
    }
    // Waits for the second start to end (and ends it after 15 s); true when it ended by itself
    // with 0 and said nothing.
    bool EndedQuietly() {
        // Turns of 20 ms, up to 750 of them, with events handled in between so that this process
        // can answer the second one.
        for (int waited = 0; second.state() != QProcess::NotRunning && waited < 15000;
             waited += 20) {
            QTest::qWait(20);
        }
        if (second.state() != QProcess::NotRunning) {
            // A process that hangs is ended and waited for, so it cannot disturb the tests that
            // follow.
            second.kill();
            second.waitForFinished();
            return false;
        }
        return second.exitStatus() == QProcess::NormalExit && second.exitCode() == 0 &&
               second.readAllStandardError().isEmpty();
    }

    QProcess second;
    std::function<void()> onFirstBox;  // run when a box is up before the second start is
    qint64 secondTook = -1;            // ms from its start to its end, seen while a box was up
    std::vector<QString> boxes;        // the boxes answered, in order

private:
    // Goes through three stages: with no second start yet it offers the chance to make one, then
    // it holds the box while that process runs, and then it answers the box.
    void Poll() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        if (!clock_.isValid()) {
            // The callback is expected to call Start. Until it does, the box stays open and the
            // callback runs again at the next turn.
            if (onFirstBox) onFirstBox();
            return;
        }
        if (secondTook < 0) {
            // Leaves the box open while the second start runs, for five seconds at most. If it is
            // answered because that time is up, secondTook stays at -1, and the tests read this as
            // a second start that waited for the box.
            if (second.state() != QProcess::NotRunning && clock_.elapsed() < 5000) return;
            // Measured at a turn of the timer, so the value can be some 20 ms more than the
            // process really took.
            if (second.state() == QProcess::NotRunning) secondTook = clock_.elapsed();
        }
        boxes.push_back(box->text());
        box->button(QMessageBox::Ok)->click();
    }

    // Invalid until Start is called, and used as the sign for that.
    QElapsedTimer clock_;
    QTimer poll_;
};

TEST_F(MainWindowTest, SecondStartEndsAtOnceWhileTheFirstShowsItsStartUpBox) {
    SetFixedLocalDate(kLeapDay);  // the first's window creation says "Resource not found"
    SecondStartBesideABox run(ChildEnvironment());
    run.onFirstBox = [&run] {
        // The window is to come up minimised, so that the request, once carried out, shows by
        // bringing it forward.
        TheDayleafWindow()->setWindowState(Qt::WindowMinimized);
        run.Start();
    };
    ASSERT_EQ(StartDayleaf(u""), -1);
    DayleafWindow* w = TheDayleafWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(run.EndedQuietly());
    EXPECT_GE(run.secondTook, 0) << "the second start waited for the first's box";
    EXPECT_LT(run.secondTook, 3000);
    ASSERT_EQ(run.boxes.size(), 1u);
    EXPECT_EQ(run.boxes[0], "Resource not found");
    // Handed over: the first carries the request out once its window is up.
    EXPECT_FALSE(w->isMinimized());
    EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
}

TEST_F(MainWindowTest, SecondStartEndsAtOnceWhileItsRequestShowsABox) {
    SetFixedLocalDate(kLeapDay);
    DayleafWindow* w = nullptr;
    {
        BoxAnswerer startUp(QMessageBox::Ok);
        w = Start();
    }
    ASSERT_NE(w, nullptr);
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    // The active first goes to today, which is in a leap cycle: a box says it has no lesson.
    SecondStartBesideABox run(ChildEnvironment());
    run.Start();
    EXPECT_TRUE(run.EndedQuietly());
    ASSERT_TRUE(Eventually([&] { return run.boxes.size() == size_t{1}; }, 10000));
    EXPECT_TRUE(run.boxes[0].startsWith("Could not access the")) << run.boxes[0].toStdString();
    EXPECT_GE(run.secondTook, 0) << "the second start waited for the box its request brought up";
    EXPECT_LT(run.secondTook, 3000);
}

TEST_F(MainWindowTest, SecondStartLeavesABrokenHiveAsItIs) {
    DayleafWindow* w = Start();
    ASSERT_NE(w, nullptr);
    // What a start that goes on would move aside and replace with the defaults.
    static const char kBroken[] = "\x01\x02 this is not a registry file\n";
    const QByteArray broken(kBroken, sizeof kBroken - 1);
    {
        QFile f(home_.hive);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(broken);
    }
    const QDir folder = QFileInfo(home_.hive).dir();
    constexpr QDir::Filters kEveryFile = QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot;
    const QStringList filesBefore = folder.entryList(kEveryFile);
    QProcess second;
    second.setProcessEnvironment(ChildEnvironment());
    second.start(QStringLiteral(DAYLEAF_EXE), {});
    ASSERT_TRUE(second.waitForStarted());
    ASSERT_TRUE(Eventually([&] { return second.state() == QProcess::NotRunning; }, 15000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(second.readAllStandardError(), QByteArray());
    QFile f(home_.hive);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), broken);
    EXPECT_EQ(folder.entryList(kEveryFile), filesBefore);
}

// Readers started under private X servers: each display has its own reader over one runtime
// folder, a start on a display with a reader hands over to it, and -display names the display
// as DISPLAY does.
class XServers {
public:
    ~XServers() {
        for (QProcess* p : readers_) {
            p->terminate();
            if (!p->waitForFinished(5000)) p->kill();
            p->waitForFinished();
            delete p;
        }
        for (QProcess* x : servers_) {
            x->kill();
            x->waitForFinished();
            delete x;
        }
    }
    // A new server's display name (":N"), or empty when none came up.
    QString Server() {
        auto* x = new QProcess;
        servers_.push_back(x);
        x->start(QStringLiteral("Xvfb"),
                 {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "800x600x24"});
        QString number;
        for (int i = 0; i < 1000 && !number.endsWith('\n'); ++i) {
            x->waitForReadyRead(10);
            number += QString::fromLatin1(x->readAllStandardOutput());
            if (x->state() == QProcess::NotRunning) return {};
        }
        return number.endsWith('\n') ? ':' + number.trimmed() : QString();
    }
    // A reader that reached its display: a busy machine's X server sometimes turns a first
    // connection away, which says nothing of the reader, so such a start is tried again.
    QProcess* ConnectedReader(const QProcessEnvironment& env, const QString& display,
                              const QStringList& args) {
        for (int attempt = 0;; ++attempt) {
            QProcess* p = Reader(env, display, args);
            if (attempt == 2 || p->waitForFinished(1500) == false) return p;
            const QByteArray err = p->readAllStandardError();
            if (!err.contains("could not connect to display")) {
                p->setProperty("err", err);  // what it said, read here already
                return p;
            }
            QTest::qWait(200);
        }
    }
    QProcess* Reader(QProcessEnvironment env, const QString& display, const QStringList& args) {
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("DISPLAY", display);
        auto* p = new QProcess;
        readers_.push_back(p);
        p->setProcessEnvironment(env);
        p->start(QStringLiteral(DAYLEAF_EXE), args);
        return p;
    }

private:
    std::vector<QProcess*> servers_;
    std::vector<QProcess*> readers_;
};

TEST_F(MainWindowTest, EachDisplayHasItsOwnReader) {
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) {
        GTEST_SKIP() << "no Xvfb to run the readers under";
    }
    XServers x;
    const QString one = x.Server();
    const QString two = x.Server();
    ASSERT_FALSE(one.isEmpty());
    ASSERT_FALSE(two.isEmpty());
    // Waits until `count` readers listen in the runtime folder.
    const auto listening = [&](int count) {
        int n = 0;
        for (int i = 0; i < 1500 && n != count; ++i) {
            QTest::qWait(10);
            n = 0;
            for (const QString& name : QDir(home_.run).entryList(QDir::System)) {
                struct stat st {};
                const QByteArray path = (home_.run + '/' + name).toLocal8Bit();
                n += name.startsWith("Dayleaf-English") && stat(path.constData(), &st) == 0 &&
                     S_ISSOCK(st.st_mode);
            }
        }
        return n == count;
    };
    QProcessEnvironment env = ChildEnvironment();
    // On X, Qt's bus connection leaves libdbus's memory to the end of the process; in a build
    // with the leak checker, that is not this program's leak.
    const QString suppressions = QFileInfo(home_.hive).dir().filePath("lsan.supp");
    {
        QFile f(suppressions);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("leak:libdbus-1.so\n");
    }
    const QString lsan = env.value("LSAN_OPTIONS");
    env.insert("LSAN_OPTIONS", (lsan.isEmpty() ? "" : lsan + ':') + "suppressions=" + suppressions);
    // With no session bus named, libdbus on X forks to launch one; under the address sanitizer
    // such a child can hang on the allocator's lock before it execs, and outlive the test.
    env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home_.run + "/no-bus");
    QProcess* first = x.ConnectedReader(env, one, {});
    ASSERT_TRUE(listening(1));
    QProcess* second = x.ConnectedReader(env, two, {});
    EXPECT_TRUE(listening(2)) << "the start on " << two.toStdString() << " ended with "
                              << second->exitCode() << ": "
                              << second->readAllStandardError().toStdString();
    EXPECT_EQ(second->state(), QProcess::Running);
    EXPECT_EQ(first->state(), QProcess::Running);

    // On a display with a reader, a start hands over and ends.
    QProcess* again = x.ConnectedReader(env, one, {});
    again->waitForFinished(15000);
    ASSERT_EQ(again->state(), QProcess::NotRunning);
    EXPECT_EQ(again->exitCode(), 0) << again->property("err").toByteArray().toStdString()
                                    << again->readAllStandardError().toStdString();
    EXPECT_EQ(first->state(), QProcess::Running);

    // -display names the display, whatever DISPLAY says.
    // Its end is not what is tested here: under the leak checker on a busy machine the exit's
    // own checks can take many seconds.
    second->terminate();
    ASSERT_TRUE(second->waitForFinished(60000));
    ASSERT_TRUE(listening(1));
    QProcess* named = x.ConnectedReader(env, one, {"-display", two});
    EXPECT_TRUE(listening(2)) << "the start with -display " << two.toStdString() << " ended with "
                              << named->exitCode();
    EXPECT_EQ(named->state(), QProcess::Running);
}

// A start's single-instance step against what it may find at the socket's place.
TEST(SingleInstanceStep, EndsOnlyWhenAnInstanceHoldsTheSocketAndSaysWhenItIsSilent) {
    enum class There { Nothing, LeftSocketFile, SilentListener };
    struct Case {
        const char* name;
        There there;
        bool ends;
        const char* says;  // in the messages; empty: nothing is said
    };
    const Case cases[] = {
        {"nobody", There::Nothing, false, ""},
        {"socket of an instance that is gone", There::LeftSocketFile, false, ""},
        {"instance that never answers", There::SilentListener, true,
         "the running Dayleaf did not answer within 0.3 s"},
    };
    constexpr int kTimeoutMs = 300;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const std::string path = dir.filePath("Dayleaf-English").toStdString();
        QLocalServer silent;
        if (c.there == There::SilentListener) {
            ASSERT_TRUE(silent.listen(QString::fromStdString(path)));
        } else if (c.there == There::LeftSocketFile) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            ASSERT_GE(fd, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
            ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
            ::close(fd);
        }
        InstanceServer server([](InstanceRequest) {});
        std::FILE* messages = std::tmpfile();
        ASSERT_NE(messages, nullptr);
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(HandOverOrListen(path, kTimeoutMs, server, messages), c.ends);
        const qint64 took = clock.elapsed();
        std::string said(512, '\0');
        std::rewind(messages);
        said.resize(std::fread(said.data(), 1, said.size(), messages));
        std::fclose(messages);
        if (*c.says) {
            EXPECT_NE(said.find(c.says), std::string::npos) << said;
            EXPECT_GE(took, kTimeoutMs);
            EXPECT_LT(took, 4 * kTimeoutMs + 1000);
        } else {
            EXPECT_EQ(said, "");
            // This start goes on: it is the one that answers from now on.
            QLocalSocket probe;
            probe.connectToServer(QString::fromStdString(path));
            EXPECT_TRUE(probe.waitForConnected(1000));
        }
    }
}

// What lies at the socket's path before the server listens, and what it leaves there once it
// closes: only a socket file is replaced, and only the server's own is removed.
TEST(SingleInstanceStep, ListenReplacesOnlyASocketAndCloseRemovesOnlyItsOwn) {
    enum class Before { Nothing, RegularFile, LeftSocket };
    struct Case {
        const char* name;
        Before before;
        bool listens;
        bool replacedAfterListen;  // another start put its own socket there meanwhile
        bool fileLeft;             // something is at the path once the server closed
    };
    const Case cases[] = {
        {"nothing there", Before::Nothing, true, false, false},
        {"a socket left behind", Before::LeftSocket, true, false, false},
        {"a file that is no socket", Before::RegularFile, false, false, true},
        {"a later start's socket", Before::Nothing, true, true, true},
    };
    const auto bindAt = [](const std::string& path) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        return bound;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const std::string path = dir.filePath("Dayleaf-English").toStdString();
        if (c.before == Before::RegularFile) {
            QFile file(QString::fromStdString(path));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("kept");
        } else if (c.before == Before::LeftSocket) {
            ASSERT_TRUE(bindAt(path));
        }
        InstanceServer server([](InstanceRequest) {});
        EXPECT_EQ(server.Listen(path), c.listens);
        if (c.listens) {
            EXPECT_EQ(HandOverToRunningInstance(path, 200), HandOver::NoAnswer)
                << "the loop does not run here, so the request is not answered";
            struct stat st {};
            ASSERT_EQ(::lstat(path.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0600u);
        }
        if (c.replacedAfterListen) {
            ASSERT_EQ(::unlink(path.c_str()), 0);
            ASSERT_TRUE(bindAt(path));
        }
        server.Close();
        EXPECT_EQ(QFileInfo::exists(QString::fromStdString(path)), c.fileLeft);
        if (c.before == Before::RegularFile) {
            QFile file(QString::fromStdString(path));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), QByteArray("kept"));
        }
    }
}

TEST_F(MainWindowTest, InstanceServerIgnoresAnythingButTheRequest) {
    DayleafWindow* w = Start();
    ASSERT_NE(w, nullptr);
    QTest::keyClick(w, Qt::Key_Right);
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    QLocalSocket socket;
    socket.connectToServer(home_.run + "/Dayleaf-English@offscreen");
    ASSERT_TRUE(socket.waitForConnected(2000));
    socket.write("dayleaf something-else\n");
    ASSERT_TRUE(Eventually([&] { return socket.state() == QLocalSocket::UnconnectedState; }));
    EXPECT_EQ(gReader.day.fixedDay, Today() + 1);
}

TEST_F(MainWindowTest, TerminationSignalEndsTheProgramWithItsSettingsSaved) {
    QProcess first;
    first.setProcessEnvironment(ChildEnvironment());
    first.start(QStringLiteral(DAYLEAF_EXE), {});
    ASSERT_TRUE(first.waitForStarted());
    // Once the running instance answers a hand-over, its loop runs with the signals taken.
    const std::string socket = (home_.run + "/Dayleaf-English@offscreen").toStdString();
    HandOver answer = HandOver::NoInstance;
    for (int i = 0; i < 100 && answer != HandOver::Done; ++i) {
        answer = HandOverToRunningInstance(socket, 2000);
        if (answer != HandOver::Done) QTest::qWait(100);
    }
    ASSERT_EQ(answer, HandOver::Done);
    ASSERT_EQ(::kill(static_cast<pid_t>(first.processId()), SIGTERM), 0);
    ASSERT_TRUE(first.waitForFinished(15000));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
    const QString hive = HiveText();
    EXPECT_TRUE(
        hive.contains(QStringLiteral("\"Day\"=dword:%1").arg(Today(), 8, 16, QLatin1Char('0'))))
        << hive.toStdString();
}

// The switch as the program's own command line gives it: each argument as typed, blanks and
// empty arguments included. Only the exact switch shows today over the stored chosen day.
TEST_F(MainWindowTest, TodaySwitchOnTheProgramsCommandLineIsExact) {
    const FixedDay stored = Today() - 20;
    const std::string hive =
        "[HKEY_CURRENT_USER\\Quillmark\\Dayleaf-English]\n"
        "\"Flags\"=dword:d1140044\n\"Day\"=dword:" +
        QStringLiteral("%1").arg(stored, 8, 16, QLatin1Char('0')).toStdString() +
        "\n\"Lesson\"=dword:" +
        QStringLiteral("%1")
            .arg(ScheduleLessonId(FixedToHebrew(stored)), 8, 16, QLatin1Char('0'))
            .toStdString() +
        "\n";
    struct Case {
        QStringList arguments;
        FixedDay day;
    };
    const Case cases[] = {
        {{"/today"}, Today()},
        {{"--text", "web", "/TODAY"}, Today()},
        {{" /today"}, stored},
        {{"/today "}, stored},
        {{"/today", ""}, stored},
        {{"", "/today"}, stored},
        {{"/today", "--text", "web", ""}, stored},
    };
    const QString socketPath = home_.run + "/Dayleaf-English@offscreen";
    for (const Case& c : cases) {
        SCOPED_TRACE(("[" + c.arguments.join("|") + "]").toStdString());
        WriteHive(hive);
        QProcess reader;
        reader.setProcessEnvironment(ChildEnvironment());
        reader.start(QStringLiteral(DAYLEAF_EXE), c.arguments);
        ASSERT_TRUE(reader.waitForStarted());
        // A line the instance does not know is dropped once its loop runs; the day is set by then.
        bool answered = false;
        for (int i = 0; i < 150 && !answered; ++i) {
            QLocalSocket socket;
            socket.connectToServer(socketPath);
            if (socket.waitForConnected(200)) {
                socket.write("dayleaf no-such-request\n");
                socket.waitForBytesWritten(1000);
                answered = socket.state() == QLocalSocket::UnconnectedState ||
                           socket.waitForDisconnected(5000);
            } else {
                QTest::qWait(100);
            }
        }
        ASSERT_TRUE(answered);
        ASSERT_EQ(::kill(static_cast<pid_t>(reader.processId()), SIGTERM), 0);
        ASSERT_TRUE(reader.waitForFinished(15000));
        EXPECT_EQ(reader.exitCode(), 0);
        const QString text = HiveText();
        EXPECT_TRUE(
            text.contains(QStringLiteral("\"Day\"=dword:%1").arg(c.day, 8, 16, QLatin1Char('0'))))
            << text.toStdString();
    }
}

// A settings path that is a folder is told once at the start, not at a quit that changed
// nothing; a signal ends the program within a second though a box is up, and standard error
// says what was not saved.
TEST_F(MainWindowTest, SignalEndsTheProgramAtOnceWhenTheSettingsCannotBeSaved) {
    const QString folder = home_.hive;
    ASSERT_TRUE(QFile::remove(folder));
    ASSERT_TRUE(QDir().mkpath(folder));
    QProcess first;
    first.setProcessEnvironment(ChildEnvironment());
    first.start(QStringLiteral(DAYLEAF_EXE), {});
    ASSERT_TRUE(first.waitForStarted());
    const std::string socket = (home_.run + "/Dayleaf-English@offscreen").toStdString();
    HandOver answer = HandOver::NoInstance;
    for (int i = 0; i < 100 && answer != HandOver::Done; ++i) {
        answer = HandOverToRunningInstance(socket, 2000);
        if (answer != HandOver::Done) QTest::qWait(100);
    }
    ASSERT_EQ(answer, HandOver::Done);
    QTest::qWait(300);
    ASSERT_EQ(::kill(static_cast<pid_t>(first.processId()), SIGTERM), 0);
    QElapsedTimer waited;
    waited.start();
    const bool ended = first.waitForFinished(1500);
    if (!ended) first.kill();
    ASSERT_TRUE(ended) << "still running after a SIGTERM";
    EXPECT_LT(waited.elapsed(), 1200);
    const QString err = QString::fromLocal8Bit(first.readAllStandardError());
    EXPECT_EQ(err.count(QStringLiteral("cannot be used")), 1) << err.toStdString();
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

}  // namespace

// A stored theme colours the first window: the title bar and the page.
TEST_F(MainWindowTest, StoredThemeColoursTheFirstWindow) {
    WriteHive("[HKEY_CURRENT_USER\\Quillmark\\Dayleaf-English]\n\"Theme\"=\"dark\"\n");
    DayleafWindow* w = Start();
    ASSERT_NE(w, nullptr);
    // The colours are taken from the theme's own table, so a change of shade needs no change here.
    const Palette& dark = PaletteOf(Theme::Dark, false);
    // Makes a test for one colour. The colour is captured by value because the test outlives the
    // call that made it.
    const auto is = [](Colour k) {
        return [k](QColor c) { return c == QColor(k.red, k.green, k.blue); };
    };
    const QImage picture = w->Picture().Image();
    const QRect title = TitleRect();
    EXPECT_GT(CountPixels(picture, title, is(dark.titleBar)), title.width() * title.height() / 2);
    const QRect area = AreaRect();
    // More than half and not the whole area, as the letters cover part of the page.
    EXPECT_GT(CountPixels(picture, area, is(dark.page)), area.width() * area.height() / 2);
    EXPECT_GT(CountPixels(picture, area, [](QColor c) { return c.lightness() > 180; }), 200)
        << "no light body text";
    // A single white point would be a place still drawn with the light theme's page.
    EXPECT_EQ(CountPixels(picture, area, is(kWhite)), 0);
    // Dialogs and menus take their colours from the application's palette, so that has to change
    // with the page.
    EXPECT_EQ(QApplication::palette().color(QPalette::Window),
              QColor(dark.face.red, dark.face.green, dark.face.blue));
}

namespace {

// Counts the application's palette changes: each one repolishes and repaints every widget.
class PaletteChanges final : public QObject {
public:
    PaletteChanges() { qApp->installEventFilter(this); }
    ~PaletteChanges() override { qApp->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange) ++count;
        return false;
    }
};

}  // namespace

// A chosen theme is one palette change; the desktop's own palette is read again only when the
// desktop says its look changed.
TEST_F(MainWindowTest, AThemeChangeSetsThePaletteOnce) {
    DayleafWindow* w = Start();
    ASSERT_NE(w, nullptr);
    const Palette& dark = PaletteOf(Theme::Dark, false);
    const QColor lightFace = QApplication::palette().color(QPalette::Window);  // Light's face
    ASSERT_TRUE(w->HandleCommand(CmdThemeFirst + static_cast<int>(Theme::Sepia)));
    {
        // From one of the reader's own palettes to another: the desktop's is not put back first.
        PaletteChanges changes;
        ASSERT_TRUE(w->HandleCommand(CmdThemeFirst + static_cast<int>(Theme::Dark)));
        EXPECT_EQ(changes.count, 1);
    }
    EXPECT_EQ(QApplication::palette().color(QPalette::Window),
              QColor(dark.face.red, dark.face.green, dark.face.blue));
    PaletteChanges changes;
    QEvent themeChange(QEvent::ThemeChange);
    QApplication::sendEvent(w, &themeChange);
    QTRY_VERIFY_WITH_TIMEOUT(changes.count >= 2, 5000);  // the desktop's read, then the theme's
    EXPECT_EQ(QApplication::palette().color(QPalette::Window),
              QColor(dark.face.red, dark.face.green, dark.face.blue));
    ASSERT_TRUE(w->HandleCommand(CmdThemeFirst + static_cast<int>(Theme::Light)));
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), lightFace);
}

// Preferences: a change shows at once, Cancel (Escape) puts it back, OK keeps it for the hive.
TEST_F(MainWindowTest, PreferencesApplyAtOnceCancelUndoesOkKeeps) {
    DayleafWindow* w = Start();
    ASSERT_NE(w, nullptr);
    const int32_t column = gReader.settings.readingColumn;
    // What the reader showed while the dialog was open, noted before it was closed, as Escape
    // undoes it.
    struct Seen {
        Theme theme = Theme::Light;
        QRgb page = 0;
        int32_t column = 0;
        bool found = false;
    };
    // Opens Preferences, changes the theme and the column, and closes it by OK or Escape. It
    // returns what was in force in between; what is in force afterwards is left for the caller to
    // check.
    const auto run = [&](bool ok, int32_t newColumn) {
        Seen seen;
        // Set up before the key is pressed, because the press does not return until the dialog is
        // closed. The references it captures are still there for the same reason.
        QTimer::singleShot(50, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || dialog->objectName() != "PreferencesDialog") {
                // An unexpected dialog is closed too, so that the test fails on found and does not
                // hang.
                if (dialog) dialog->reject();
                return;
            }
            seen.found = true;
            auto* theme = dialog->findChild<QComboBox*>("Theme");
            auto* spin = dialog->findChild<QSpinBox*>("ReadingColumn");
            // Looks the entry up by its data, so the order of the themes in the list does not
            // matter.
            theme->setCurrentIndex(theme->findData(static_cast<int>(Theme::Sepia)));
            spin->setValue(newColumn);
            // Lets the change and the new drawing go through before the state is read.
            QCoreApplication::processEvents();
            seen.theme = gReader.settings.theme;
            seen.column = gReader.settings.readingColumn;
            const ViewArea& a = gReader.view->area;
            // Two points in from the lower right corner of the text area, where the page colour is
            // expected and not a letter.
            seen.page = w->Picture().Image().pixel(a.left + a.width - 2, a.top + a.height - 2);
            if (ok) {
                dialog->accept();
            } else {
                QTest::keyClick(dialog, Qt::Key_Escape);
            }
        });
        QTest::keyClick(w, Qt::Key_Comma, Qt::ControlModifier);
        return seen;
    };
    const Palette& sepia = PaletteOf(Theme::Sepia, false);
    // The picture's points are compared as packed values, so the theme's three parts are packed
    // the same way.
    const QRgb sepiaPage = qRgb(sepia.page.red, sepia.page.green, sepia.page.blue);

    Seen cancelled = run(false, 20);
    ASSERT_TRUE(cancelled.found) << "Ctrl+, opens no Preferences";
    EXPECT_EQ(cancelled.theme, Theme::Sepia);
    EXPECT_EQ(cancelled.column, 20);
    EXPECT_EQ(cancelled.page, sepiaPage) << "the theme shows while the dialog is open";
    // Escape has to put back all three: the stored theme, the column and the colours in use.
    EXPECT_EQ(gReader.settings.theme, Theme::Light);
    EXPECT_EQ(gReader.settings.readingColumn, column);
    EXPECT_EQ(gPalette.page, kWhite);

    // A column other than the 20 of the cancelled round, so a value left over from it could not
    // pass.
    Seen kept = run(true, 30);
    ASSERT_TRUE(kept.found);
    EXPECT_EQ(gReader.settings.theme, Theme::Sepia);
    EXPECT_EQ(gReader.settings.readingColumn, 30);
    EXPECT_EQ(gPalette.page, sepia.page);

    QTest::keyClick(w, Qt::Key_Q, Qt::ControlModifier);
    ASSERT_TRUE(w->Destroyed());
    const QString hive = HiveText();
    EXPECT_TRUE(hive.contains("\"Theme\"=\"sepia\"")) << hive.toStdString();
    // 30 in hexadecimal is 1e.
    EXPECT_TRUE(hive.contains("\"ReadingColumn\"=dword:0000001e")) << hive.toStdString();
    // The palette belongs to the process and is not reset by TearDown, and other tests expect the
    // light colours.
    ApplyTheme(Theme::Light, false);
}

// Preferences' day rule: OK stores the rule and the place, a coordinate that cannot be read
// keeps the dialog open with the fault shown and nothing stored, Cancel stores nothing, and the
// hive keeps what was chosen.
TEST_F(MainWindowTest, PreferencesChooseWhenTheDayBegins) {
    DayleafWindow* w = Start();
    ASSERT_NE(w, nullptr);
    // What is typed, which button ends it, and the state expected afterwards. The stored values
    // describe the settings after the case, not the ones entered.
    struct Case {
        const char* name;
        DayBegins rule;
        const char* latitude;
        const char* longitude;
        bool ok;      // OK pressed (else Escape)
        bool closes;  // the dialog closed
        DayBegins storedRule;
        int32_t storedLatitude;
    } cases[] = {
        {"cancel", DayBegins::Sunset, "31.5", "35", false, true, DayBegins::Midnight,
         kNoCoordinate},
        {"a latitude beyond the pole", DayBegins::Sunset, "91", "35", true, false,
         DayBegins::Midnight, kNoCoordinate},
        {"a latitude alone", DayBegins::Sunset, "31.5", "", true, false, DayBegins::Midnight,
         kNoCoordinate},
        {"nightfall at a place", DayBegins::Nightfall, "31.5", "35.25", true, true,
         DayBegins::Nightfall, 31'500'000},
    };
    for (const Case& c : cases) {
        bool found = false, closed = false;
        QString note;
        QTimer::singleShot(50, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || dialog->objectName() != "PreferencesDialog") {
                if (dialog) dialog->reject();
                return;
            }
            found = true;
            auto* rule = dialog->findChild<QComboBox*>("DayBegins");
            rule->setCurrentIndex(rule->findData(static_cast<int>(c.rule)));
            dialog->findChild<QLineEdit*>("Latitude")->setText(QString::fromLatin1(c.latitude));
            dialog->findChild<QLineEdit*>("Longitude")->setText(QString::fromLatin1(c.longitude));
            if (c.ok) {
                // Presses the button as the user would, so the entries are checked on the way; a
                // refusal leaves the dialog open.
                dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
            } else {
                QTest::keyClick(dialog, Qt::Key_Escape);
            }
            QCoreApplication::processEvents();
            // Judged by whether it can still be seen. The note is read here as well, while the
            // dialog object still exists.
            closed = !dialog->isVisible();
            note = dialog->findChild<QLabel*>("DayRuleNote")->text();
            // A dialog that refused its entries is closed by hand, as the key press below would
            // otherwise not return.
            if (!closed) dialog->reject();
        });
        QTest::keyClick(w, Qt::Key_Comma, Qt::ControlModifier);
        ASSERT_TRUE(found) << c.name;
        EXPECT_EQ(closed, c.closes) << c.name;
        if (!c.closes) {
            // The user has to be told what is wrong, but the wording is left open.
            EXPECT_FALSE(note.isEmpty()) << c.name;
        }
        EXPECT_EQ(gReader.settings.dayBegins, c.storedRule) << c.name;
        EXPECT_EQ(gReader.settings.latitude, c.storedLatitude) << c.name;
    }
    // Left from the last case: 35.25 degrees in millionths.
    EXPECT_EQ(gReader.settings.longitude, 35'250'000);
    QTest::keyClick(w, Qt::Key_Q, Qt::ControlModifier);
    ASSERT_TRUE(w->Destroyed());
    const QString hive = HiveText();
    EXPECT_TRUE(hive.contains(QStringLiteral("\"DayBegins\"=\"nightfall\""))) << hive.toStdString();
    // The hive holds the coordinates as decimal text without needless zeros, not as the whole
    // numbers used in memory.
    EXPECT_TRUE(hive.contains(QStringLiteral("\"Latitude\"=\"31.5\""))) << hive.toStdString();
    EXPECT_TRUE(hive.contains(QStringLiteral("\"Longitude\"=\"35.25\""))) << hive.toStdString();
}

// Preferences' reminder: each kind stored as chosen (the minutes before the day ends with the
// rule named beside them, the last reminder on again when the reminder is turned on), loaded
// back into the controls on the next opening, scheduled at OK (here the entry at login, with no
// systemctl to be found) and removed when turned off; the hive keeps the values.
TEST_F(MainWindowTest, PreferencesChooseTheReminder) {
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString bin = scratch.filePath("bin"), config = scratch.filePath("config");
    ASSERT_TRUE(QDir().mkpath(bin));
    QFile cli(bin + "/dayleaf-cli");
    ASSERT_TRUE(cli.open(QIODevice::WriteOnly));
    cli.write("#!/bin/sh\n");
    cli.close();
    cli.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const QByteArray keptPath = qgetenv("PATH"), keptConfig = qgetenv("XDG_CONFIG_HOME");
    const bool hadConfig = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    qputenv("PATH", bin.toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", config.toLocal8Bit());
    const QString entry = config + "/autostart/dayleaf-remind.desktop";

    DayleafWindow* w = Start();
    ASSERT_NE(w, nullptr);
    struct Case {
        const char* name;
        bool remind;
        bool before;  // the kind: before the day ends, else at a time
        int at;       // minutes after midnight
        int minutes;  // before the day ends
        bool last;    // the last one's box (after turning the reminder on)
        DayBegins rule;
        const char* dayEnd;  // the label beside the minutes
        int32_t storedAt, storedBefore;
        bool storedLast;
    } cases[] = {
        {"at 21:30 without the last", true, false, 21 * 60 + 30, 30, false, DayBegins::Midnight,
         "before midnight", 21 * 60 + 30, kNoReminder, false},
        {"45 minutes before sunset", true, true, 0, 45, true, DayBegins::Sunset, "before sunset",
         kNoReminder, 45, true},
        {"turned off", false, true, 0, 45, true, DayBegins::Nightfall, "before nightfall",
         kNoReminder, kNoReminder, true},
        {"before 72 minutes after sunset", true, true, 0, 15, true, DayBegins::SunsetPlus72,
         "before 72 minutes after sunset", kNoReminder, 15, true},
    };
    const Case* previous = nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool found = false, lastOnWhenTurnedOn = true;
        QString dayEnd;
        struct Shown {
            bool remind, before, last;
            int at, minutes;
        } shown{};
        QTimer::singleShot(50, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || dialog->objectName() != "PreferencesDialog") {
                if (dialog) dialog->reject();
                return;
            }
            found = true;
            auto* remind = dialog->findChild<QCheckBox*>("Remind");
            auto* atKind = dialog->findChild<QRadioButton*>("RemindAtKind");
            auto* beforeKind = dialog->findChild<QRadioButton*>("RemindBeforeKind");
            auto* at = dialog->findChild<QTimeEdit*>("RemindAt");
            auto* before = dialog->findChild<QSpinBox*>("RemindBefore");
            auto* last = dialog->findChild<QCheckBox*>("RemindLast");
            auto* rule = dialog->findChild<QComboBox*>("DayBegins");
            if (!remind || !atKind || !beforeKind || !at || !before || !last || !rule) {
                dialog->reject();
                return;
            }
            shown = {remind->isChecked(), beforeKind->isChecked(), last->isChecked(),
                     at->time().hour() * 60 + at->time().minute(), before->value()};
            if (remind->isChecked() && !c.remind) remind->setChecked(false);
            if (!remind->isChecked() && c.remind) {
                last->setChecked(false);
                remind->setChecked(true);
                lastOnWhenTurnedOn = last->isChecked();
            }
            (c.before ? beforeKind : atKind)->setChecked(true);
            at->setTime(QTime(c.at / 60, c.at % 60));
            before->setValue(c.minutes);
            last->setChecked(c.last);
            rule->setCurrentIndex(rule->findData(static_cast<int>(c.rule)));
            dayEnd = dialog->findChild<QLabel*>("RemindDayEnd")->text();
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
        QTest::keyClick(w, Qt::Key_Comma, Qt::ControlModifier);
        ASSERT_TRUE(found);
        EXPECT_TRUE(lastOnWhenTurnedOn);
        EXPECT_EQ(dayEnd.toStdString(), c.dayEnd);
        EXPECT_EQ(gReader.settings.remindAt, c.storedAt);
        EXPECT_EQ(gReader.settings.remindBefore, c.storedBefore);
        EXPECT_EQ(gReader.settings.remindLast, c.storedLast);
        EXPECT_EQ(QFile::exists(entry), c.remind) << entry.toStdString();
        if (previous) {
            // This opening showed what the one before stored.
            EXPECT_EQ(shown.remind, previous->remind);
            if (previous->remind) {
                EXPECT_EQ(shown.before, previous->before);
                EXPECT_EQ(shown.last, previous->last);
                EXPECT_EQ(previous->before ? shown.minutes : shown.at,
                          previous->before ? previous->minutes : previous->at);
            }
        } else {
            EXPECT_FALSE(shown.remind);
            EXPECT_TRUE(shown.last) << "on by default";
        }
        previous = &c;
    }
    QTest::keyClick(w, Qt::Key_Q, Qt::ControlModifier);
    ASSERT_TRUE(w->Destroyed());
    qputenv("PATH", keptPath);
    if (hadConfig) {
        qputenv("XDG_CONFIG_HOME", keptConfig);
    } else {
        qunsetenv("XDG_CONFIG_HOME");
    }
    const QString hive = HiveText();
    EXPECT_FALSE(hive.contains(QStringLiteral("\"RemindAt\"=dword:0"))) << hive.toStdString();
    EXPECT_TRUE(hive.contains(QStringLiteral("\"RemindBefore\"=dword:0000000f")))
        << hive.toStdString();
}

// The read rule in the window: a glance at the end does not count, the end held for the dwell
// does, and "&Mark as Read" shows it checked.
TEST_F(MainWindowTest, TheEndHeldCountsTheLessonAsRead) {
    DayleafWindow* w = Start();
    ASSERT_NE(w, nullptr);
    ASSERT_GT(gReader.view->maxTopRow, 0);
    QAction* markRead = w->CommandAction(CmdMarkRead);
    ASSERT_NE(markRead, nullptr);
    EXPECT_TRUE(markRead->isCheckable());
    // The top of the lesson, however long, and a glance at the end of the next day's.
    QTest::qWait(static_cast<int>(kReadDwellMs) + 300);
    EXPECT_FALSE(IsDayRead(gReader.progress, Today()));
    QTest::keyClick(w, Qt::Key_Right);
    QTest::keyClick(w, Qt::Key_End);
    QTest::qWait(200);
    QTest::keyClick(w, Qt::Key_Home);
    QTest::qWait(static_cast<int>(kReadDwellMs) + 300);
    EXPECT_FALSE(IsDayRead(gReader.progress, Today() + 1));
    // Back on today, End held: the lesson counts, under its own day.
    QTest::keyClick(w, Qt::Key_Left);
    QTest::keyClick(w, Qt::Key_End);
    ASSERT_TRUE(Eventually([&] { return IsDayRead(gReader.progress, Today()); }, 3 * kReadDwellMs));
    EXPECT_TRUE(markRead->isChecked());
    EXPECT_FALSE(IsDayRead(gReader.progress, Today() + 1));
}

// Ctrl+R toggles the mark; Ctrl+U goes to the earliest unread day of the cycle up to today and
// says so when there is none; the marks reach the hive at the end.
// Catch Up: Skip leaves a day out of the days behind (the date bar says so) without reading it,
// Read marks one, the pace changes the caught-up day, Return on a row goes to its day, and the
// skip is saved beside the read marks. The Year view names each day with its standing.
TEST_F(MainWindowTest, CatchUpSkipsReadsAndGoesToADay) {
    StudyProgress stored;
    ASSERT_TRUE(SetDayRead(&stored, Today() - 5, true));
    WriteHive(HiveOfMarks(stored));
    DayleafWindow* w = Start();
    ASSERT_NE(w, nullptr);
    BoxAnswerer boxes(QMessageBox::Ok);
    ASSERT_EQ(DaysBehind(gReader.progress, Today()), 4);
    bool looked = false;
    WhenDialogShows([&](QDialog* dialog) {
        auto* list = dialog->findChild<QTreeWidget*>(QStringLiteral("behindList"));
        auto* sentence = dialog->findChild<QLabel*>(QStringLiteral("caughtUp"));
        auto* pace = dialog->findChild<QComboBox*>(QStringLiteral("pace"));
        ASSERT_TRUE(list && sentence && pace);
        ASSERT_EQ(list->topLevelItemCount(), 4);
        EXPECT_TRUE(sentence->text().startsWith(QStringLiteral("At two lessons a day")));
        const auto button = [&](int row, const char* name) {
            QWidget* cell = list->itemWidget(list->topLevelItem(row), 3);
            return cell ? cell->findChild<QPushButton*>(QString::fromLatin1(name)) : nullptr;
        };
        ASSERT_NE(button(0, "skip"), nullptr);
        button(0, "skip")->click();
        ASSERT_TRUE(Eventually([&] {
            return button(0, "skip") && button(0, "skip")->text() == QStringLiteral("Unskip");
        }));
        EXPECT_TRUE(IsDaySkipped(gReader.progress, Today() - 4));
        EXPECT_FALSE(IsDayRead(gReader.progress, Today() - 4));
        button(1, "read")->click();
        ASSERT_TRUE(Eventually([&] { return list->topLevelItemCount() == 3; }));
        EXPECT_TRUE(IsDayRead(gReader.progress, Today() - 3));
        EXPECT_EQ(DaysBehind(gReader.progress, Today()), 2);
        pace->setCurrentIndex(2);
        EXPECT_TRUE(sentence->text().startsWith(QStringLiteral("At four lessons a day")));
        list->setFocus();
        list->setCurrentItem(list->topLevelItem(2));
        looked = true;
        QTest::keyClick(list, Qt::Key_Return);
    });
    w->HandleCommand(CmdCatchUp);
    ASSERT_TRUE(looked);
    EXPECT_EQ(gReader.day.fixedDay, Today() - 1);
    EXPECT_TRUE(boxes.seen.empty());

    looked = false;
    WhenDialogShows([&](QDialog* dialog) {
        auto* grid = dialog->findChild<QTableWidget*>(QStringLiteral("yearGrid"));
        ASSERT_NE(grid, nullptr);
        QStringList names;
        for (int r = 0; r < grid->rowCount(); ++r) {
            for (int c = 0; c < 30; ++c) {
                const QTableWidgetItem* item = grid->item(r, c);
                if (item) names << item->data(Qt::AccessibleTextRole).toString();
            }
        }
        EXPECT_EQ(names.filter(QStringLiteral(": skipped")).size(), 1);
        EXPECT_EQ(names.filter(QStringLiteral(": missed")).size(), 2);
        EXPECT_EQ(names.filter(QStringLiteral(": today, unread")).size(), 1);
        EXPECT_EQ(names.filter(QStringLiteral(": read")).size(), 2);
        looked = true;
        dialog->reject();
    });
    w->HandleCommand(CmdYear);
    ASSERT_TRUE(looked);

    QTest::keyClick(w, Qt::Key_Q, Qt::ControlModifier);
    FinishDayleaf();
    HiveFileRegistry file(home_.hive.toStdString(), HiveFileMode::ReadOnly, nullptr);
    InstallRegistry(&file);
    StudyProgress saved;
    LoadStudyProgress(&saved);
    InstallRegistry(nullptr);
    EXPECT_TRUE(IsDaySkipped(saved, Today() - 4));
    EXPECT_TRUE(IsDayRead(saved, Today() - 3));
    EXPECT_EQ(DaysBehind(saved, Today()), 2);
}

TEST_F(MainWindowTest, MarkAsReadAndNextUnread) {
    // Read three and one days ago: two days ago and today are unread.
    StudyProgress stored;
    ASSERT_TRUE(SetDayRead(&stored, Today() - 3, true));
    ASSERT_TRUE(SetDayRead(&stored, Today() - 1, true));
    WriteHive(HiveOfMarks(stored));
    DayleafWindow* w = Start();
    ASSERT_NE(w, nullptr);
    QAction* markRead = w->CommandAction(CmdMarkRead);
    ASSERT_NE(markRead, nullptr);
    BoxAnswerer boxes(QMessageBox::Ok);
    QTest::keyClick(w, Qt::Key_U, Qt::ControlModifier);
    EXPECT_EQ(gReader.day.fixedDay, Today() - 2);
    EXPECT_FALSE(markRead->isChecked());
    QTest::keyClick(w, Qt::Key_R, Qt::ControlModifier);
    EXPECT_TRUE(markRead->isChecked());
    EXPECT_TRUE(IsDayRead(gReader.progress, Today() - 2));
    QTest::keyClick(w, Qt::Key_U, Qt::ControlModifier);
    EXPECT_EQ(gReader.day.fixedDay, Today());
    markRead->trigger();
    EXPECT_TRUE(IsDayRead(gReader.progress, Today()));
    EXPECT_TRUE(boxes.seen.empty());
    QTest::keyClick(w, Qt::Key_U, Qt::ControlModifier);
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].text.toStdU16String(), kNothingUnreadText);
    EXPECT_EQ(gReader.day.fixedDay, Today());
    // Cleared again, and the clearing is what is saved.
    QTest::keyClick(w, Qt::Key_R, Qt::ControlModifier);
    EXPECT_FALSE(markRead->isChecked());
    QTest::keyClick(w, Qt::Key_Q, Qt::ControlModifier);
    FinishDayleaf();
    HiveFileRegistry file(home_.hive.toStdString(), HiveFileMode::ReadOnly, nullptr);
    InstallRegistry(&file);
    StudyProgress saved;
    LoadStudyProgress(&saved);
    InstallRegistry(nullptr);
    EXPECT_TRUE(IsDayRead(saved, Today() - 3));
    EXPECT_TRUE(IsDayRead(saved, Today() - 2));
    EXPECT_TRUE(IsDayRead(saved, Today() - 1));
    EXPECT_FALSE(IsDayRead(saved, Today()));
}

// Notes in the window: a damaged notes file is kept aside and told once; a note typed in the
// editor is saved at once, survives a restart, and an edit and Delete go through the same editor.
TEST_F(MainWindowTest, NotesThroughTheEditorADamagedFileAndARestart) {
    const QString notesPath = QFileInfo(home_.hive).dir().filePath(QStringLiteral("notes.json"));
    {
        QFile damaged(notesPath);
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write("{\"format\": \"dayleaf-notes\", \"version\": 1, \"notes\": [");
    }
    {
        BoxAnswerer answerer;
        DayleafWindow* w = Start();
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(Eventually([&] { return !answerer.seen.empty(); }));
        EXPECT_TRUE(answerer.seen[0].text.contains(QStringLiteral("kept as")))
            << answerer.seen[0].text.toStdString();
        EXPECT_EQ(answerer.seen.size(), 1u);
        const QStringList aside =
            QFileInfo(home_.hive)
                .dir()
                .entryList({QStringLiteral("notes.json.broken-*")}, QDir::Files);
        EXPECT_EQ(aside.size(), 1);

        const VerseRange verses{{0, 1, 1}, {0, 1, 3}};
        WhenDialogShows([](QDialog* dialog) {
            auto* edit = dialog->findChild<QPlainTextEdit*>(QStringLiteral("noteText"));
            ASSERT_NE(edit, nullptr);
            EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("noteReference"))->text(),
                      QStringLiteral("Genesis 1:1\u20133"));
            QTest::keyClicks(edit, QStringLiteral("First line"));
            QTest::keyClick(edit, Qt::Key_Return);
            QTest::keyClicks(edit, QStringLiteral("second"));
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
        w->AddNoteOn(verses);
        ASSERT_EQ(gReader.notes.notes.size(), 1u);
        EXPECT_EQ(gReader.notes.notes[0].text, "First line\nsecond");
        EXPECT_FALSE(NotesPending());  // saved at once
    }
    FinishDayleaf();
    ResetReaderState();
    SetFixedLocalDate(kCommonDay);  // the reset forgets the date and the tables
    edition_->Install();
    {
        BoxAnswerer answerer;
        DayleafWindow* w = Start();
        ASSERT_NE(w, nullptr);
        QTest::qWait(100);
        EXPECT_TRUE(answerer.seen.empty())
            << (answerer.seen.empty()
                    ? std::string()
                    : answerer.seen[0].text.toStdString());  // told once, at the start it was found
        ASSERT_EQ(gReader.notes.notes.size(), 1u);
        const std::string id = gReader.notes.notes[0].id;
        WhenDialogShows([](QDialog* dialog) {
            dialog->findChild<QPushButton*>(QStringLiteral("noteDelete"))->click();
        });
        w->OpenNote(id);
        EXPECT_TRUE(gReader.notes.notes.empty());
    }
    FinishDayleaf();
    ResetReaderState();
    SetFixedLocalDate(kCommonDay);  // the reset forgets the date and the tables
    edition_->Install();
    LoadNotes(notesPath.toStdString());
    EXPECT_TRUE(gReader.notes.notes.empty());
}

namespace {

// The letter after each single "&" of the actions' texts, in lower case, with the text it came
// from: a letter met twice is a clash.
QStringList MnemonicClashes(const QList<QAction*>& actions) {
    QStringList clashes;
    QHash<QChar, QString> seen;
    for (QAction* a : actions) {
        if (a->isSeparator()) continue;
        const QString text = a->text().section(QLatin1Char('\t'), 0, 0);
        const int at = QString(text)
                           .replace(QStringLiteral("&&"), QStringLiteral("\x01\x01"))
                           .indexOf(QLatin1Char('&'));
        if (at < 0 || at + 1 >= text.size()) {
            clashes << QStringLiteral("no mnemonic: ") + text;
            continue;
        }
        const QChar c = text.at(at + 1).toLower();
        if (seen.contains(c)) clashes << seen.value(c) + QStringLiteral(" / ") + text;
        seen.insert(c, text);
    }
    return clashes;
}

QStringList Texts(const QList<QAction*>& actions) {
    QStringList texts;
    for (QAction* a : actions) texts << (a->isSeparator() ? "-" : a->text());
    return texts;
}

}  // namespace

// The View menu after Go: its items and keys, each radio list built from its table with letters
// of its own, and each choice acting at once, showing its mark and reaching the hive.
TEST_F(MainWindowTest, ViewMenuItemsStatesAndKeys) {
    InstallTexts(BuiltTexts());
    DayleafWindow* w = Start();
    ASSERT_NE(w, nullptr);
    QMenu* view = w->ViewMenu();
    ASSERT_NE(view, nullptr);
    auto* bar = w->Bar()->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(Texts(bar->actions()), QStringList({"&Go", "&View"}));
    EXPECT_EQ(Texts(view->actions()),
              QStringList({"&Theme", "-", "Zoom &In\tCtrl+Plus", "Zoom &Out\tCtrl+Minus",
                           "&Actual Size\tCtrl+0", "-", "Te&xt", "&Parallel Text", "-",
                           "&Full Screen\tF11"}));
    QMenu* themes = view->actions().at(0)->menu();
    QMenu* texts = view->actions().at(6)->menu();
    QMenu* parallels = view->actions().at(7)->menu();
    ASSERT_NE(themes, nullptr);
    ASSERT_NE(texts, nullptr);
    ASSERT_NE(parallels, nullptr);
    // One item per row of the tables, so that a theme or text added to them shows by itself.
    ASSERT_EQ(themes->actions().size(), kThemeCount);
    for (int i = 0; i < kThemeCount; ++i) {
        const std::string_view label = ThemeLabel(static_cast<Theme>(i));
        EXPECT_EQ(themes->actions().at(i)->text().remove(QLatin1Char('&')),
                  QString::fromLatin1(label.data(), static_cast<qsizetype>(label.size())));
    }
    EXPECT_EQ(Texts(themes->actions()),
              QStringList({"&Light", "&Sepia", "&Dark", "S&ystem", "&High Contrast"}));
    ASSERT_EQ(texts->actions().size(), static_cast<qsizetype>(InstalledTexts().size()));
    ASSERT_GE(texts->actions().size(), 2);
    // (The Go menu keeps the letters it has always had.)
    // None, then every text; the one shown is not offered beside itself.
    ASSERT_EQ(parallels->actions().size(), texts->actions().size() + 1);
    EXPECT_EQ(parallels->actions().at(0)->text(), "&None");
    EXPECT_FALSE(parallels->actions().at(1)->isVisible());
    EXPECT_TRUE(parallels->actions().at(2)->isVisible());
    for (QMenu* m : {view, themes, texts, parallels}) {
        EXPECT_TRUE(MnemonicClashes(m->actions()).isEmpty())
            << m->title().toStdString() << ": "
            << MnemonicClashes(m->actions()).join(", ").toStdString();
    }
    EXPECT_TRUE(MnemonicClashes(bar->actions()).isEmpty());

    const auto checked = [](QMenu* m) {
        QStringList on;
        for (QAction* a : m->actions()) {
            EXPECT_TRUE(a->isCheckable()) << a->text().toStdString();
            if (a->isChecked()) on << a->text();
        }
        return on;
    };
    EXPECT_EQ(checked(themes), QStringList({"&Light"}));
    EXPECT_EQ(checked(texts), QStringList({texts->actions().at(0)->text()}));
    EXPECT_EQ(checked(parallels), QStringList({"&None"}));
    QAction* full = w->CommandAction(CmdFullScreen);
    ASSERT_NE(full, nullptr);
    EXPECT_TRUE(full->isCheckable());
    EXPECT_FALSE(full->isChecked());

    themes->actions().at(2)->trigger();
    EXPECT_EQ(gReader.settings.theme, Theme::Dark);
    EXPECT_EQ(gPalette.page, PaletteOf(Theme::Dark, false).page) << "the theme shows at once";
    EXPECT_EQ(checked(themes), QStringList({"&Dark"}));
    texts->actions().at(1)->trigger();
    EXPECT_EQ(gReader.settings.text, 1);
    EXPECT_EQ(checked(texts), QStringList({texts->actions().at(1)->text()}));
    parallels->actions().at(1)->trigger();
    EXPECT_EQ(gReader.settings.parallelText, 0);
    EXPECT_EQ(checked(parallels), QStringList({parallels->actions().at(1)->text()}));
    EXPECT_FALSE(parallels->actions().at(2)->isVisible());

    // The zoom items step as their keys do, and Actual Size goes back to the plain size.
    w->CommandAction(CmdZoomIn)->trigger();
    const int32_t larger = gReader.settings.font.fontSize;
    EXPECT_GT(larger, 0);
    QTest::keyClick(w, Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_GT(gReader.settings.font.fontSize, larger);
    w->CommandAction(CmdZoomOut)->trigger();
    EXPECT_EQ(gReader.settings.font.fontSize, larger);
    // The plain size, as a number so that no stored size comes back in its place.
    w->CommandAction(CmdZoomDefault)->trigger();
    const int32_t actual = gReader.settings.font.fontSize;
    EXPECT_GT(actual, 0);
    EXPECT_LT(actual, larger);
    QTest::keyClick(w, Qt::Key_Equal, Qt::ControlModifier);
    QTest::keyClick(w, Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(gReader.settings.font.fontSize, actual);

    // A choice made in Preferences moves the radio mark too.
    gReader.settings.theme = Theme::Sepia;
    w->UpdateViewItems();
    EXPECT_EQ(checked(themes), QStringList({"&Sepia"}));
    themes->actions().at(2)->trigger();

    QTest::keyClick(w, Qt::Key_Q, Qt::ControlModifier);
    ASSERT_TRUE(w->Destroyed());
    const QString hive = HiveText();
    EXPECT_TRUE(hive.contains("\"Theme\"=\"dark\"")) << hive.toStdString();
    const std::string_view first = InstalledTexts()[0].id;
    EXPECT_TRUE(hive.contains(
        QStringLiteral("\"ParallelText\"=\"%1\"")
            .arg(QString::fromLatin1(first.data(), static_cast<qsizetype>(first.size())))))
        << hive.toStdString();
    const std::string_view id = InstalledTexts()[1].id;
    EXPECT_TRUE(
        hive.contains(QStringLiteral("\"Text\"=\"%1\"")
                          .arg(QString::fromLatin1(id.data(), static_cast<qsizetype>(id.size())))))
        << hive.toStdString();
    ApplyTheme(Theme::Light, false);
}

// F11 reads full screen: the frame goes, and after a moment without the pointer the bar too; the
// pointer at the top brings it back; Escape or F11 leaves; the line at the top stays throughout.
TEST_F(MainWindowTest, FullScreenForReadingKeepsTheReadingPlace) {
    DayleafWindow* w = Start();
    ASSERT_NE(w, nullptr);
    LessonView* view = gReader.view.get();
    ASSERT_NE(view, nullptr);
    for (int i = 0; i < 25; ++i) QTest::keyClick(w, Qt::Key_Down);
    const uint16_t place = TopAnchor(*view);
    ASSERT_GT(place, 0);
    const auto waitFor = [](const std::function<bool()>& done, int ms) {
        for (int i = 0; i < ms / 10 && !done(); ++i) QTest::qWait(10);
        return done();
    };
    QAction* full = w->CommandAction(CmdFullScreen);
    ASSERT_NE(full, nullptr);
    struct Case {
        const char* what;
        Qt::Key leave;
    };
    for (const Case& c : {Case{"Escape", Qt::Key_Escape}, Case{"F11", Qt::Key_F11}}) {
        SCOPED_TRACE(c.what);
        const int narrow = w->width();
        QTest::mouseMove(w, QPoint(w->width() / 2, w->height() / 2));
        QTest::keyClick(w, Qt::Key_F11);
        EXPECT_TRUE(w->isFullScreen());
        EXPECT_TRUE(w->ReadingFullScreen());
        EXPECT_TRUE(full->isChecked());
        ASSERT_TRUE(waitFor([&] { return w->width() > narrow; }, 2000)) << "no full-screen size";
        EXPECT_EQ(TopAnchor(*view), place) << "full screen moved the reading place";
        EXPECT_EQ(view->topRow, RowOfOffset(*view, place));
        EXPECT_TRUE(w->Bar()->isVisible());
        EXPECT_TRUE(waitFor([&] { return !w->Bar()->isVisible(); }, 4000))
            << "the bar stays without the pointer";
        EXPECT_TRUE(w->isVisible());
        EXPECT_GT(gReader.textWindow.titleBar.height, 0) << "the date bar stays";
        QTest::mouseMove(w, QPoint(w->width() / 2, w->height() / 2));
        EXPECT_FALSE(w->Bar()->isVisible());
        QTest::mouseMove(w, QPoint(w->width() / 2, 0));
        EXPECT_TRUE(w->Bar()->isVisible()) << "the pointer at the top brings the menu back";
        QTest::keyClick(w, c.leave);
        EXPECT_FALSE(w->isFullScreen());
        EXPECT_FALSE(w->ReadingFullScreen());
        EXPECT_FALSE(full->isChecked());
        EXPECT_TRUE(w->Bar()->isVisible());
        ASSERT_TRUE(waitFor([&] { return w->width() == narrow; }, 2000)) << w->width();
        EXPECT_EQ(TopAnchor(*view), place) << "leaving full screen moved the reading place";
    }
    // Escape outside full screen does not go full screen or leave anything.
    QTest::keyClick(w, Qt::Key_Escape);
    EXPECT_FALSE(w->isFullScreen());
}
