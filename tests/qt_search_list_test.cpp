// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The search dialog's list of every hit on the offscreen platform, over a small edition: the
// same lessons, dates and lines as dayleaf-cli search, the keys between hits, going to a hit,
// the list kept for the next opening, filling without holding up the window, and what a screen
// reader is told of its rows.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "calendar/hebrew_calendar.h"
#include "edition_fixture.h"
#include "platform/clock.h"
#include "program_home.h"
#include "qt/window/main_window.h"
#include "resources/ui_bitmaps.h"
#include "settings/settings_model.h"
#include "shell/commands.h"
#include "state/reader_state.h"
#include "tests/cli_run.h"
#include "tests/eventually.h"
#include "tests/qt_modal.h"
#include "textview/lesson_view.h"
#include "tools/cli/commands.h"

namespace {

constexpr GregorianDate kToday{3, 10, 2025};  // 10 Adar 5785, a common cycle

std::string Heading(LessonId id) {
    return "Range " + std::to_string((id >> 8) & 0xF) + "/" + std::to_string(id & 0x1F);
}

// A few lessons with words to find; the others hold none of them.
std::vector<uint8_t> TextFor(LessonId id) {
    auto lesson = [id](std::vector<FixtureParagraph> body) {
        body.insert(body.begin(), {0xCC, 0, Heading(id)});
        return LessonBytes(body);
    };
    switch (id) {
        case 0x0C11: return lesson({{0x81, 0, "12 Methuselah lived long."}});
        case 0x0101: return lesson({{0x81, 0, "1 a lamp and a Lamp"}, {0x81, 0, "2 no lamps"}});
        case 0x0905: return lesson({{0x81, 64, "\x95 the LAMP gives light"}});
        case 0x0914: return lesson({{0x81, 0, "lamp"}});
        case 0x081F: return lesson({{0x81, 0, "9 the cedar of \x93Lebanon\x94"}});
        case 0x0913:
            return lesson({{0x81, 0,
                            "In the beginning there was a banana, and it was good to see, as the "
                            "story goes on for a long while after"}});
        default: return PlainLesson(id);
    }
}

// Every lesson full of one word, for a listing long enough to fill in slices.
std::vector<uint8_t> CrowdedText(LessonId id) {
    std::string body;
    for (int i = 0; i < 600; ++i) body += "the ";
    return LessonBytes({{0xCC, 0, Heading(id)}, {0x81, 0, body}});
}

QStringList Rows(const QAbstractItemModel* model) {
    QStringList rows;
    for (int i = 0; i < model->rowCount(); ++i) rows << model->index(i, 0).data().toString();
    return rows;
}

// What dayleaf-cli search prints, as the dialog's rows: "Hebrew date · civil date · range line"
// for a lesson (the range line from the fixture, by the printed id), the line of context without
// its indent for a hit.
struct CliListing {
    int status = 0;
    QStringList rows;
    std::vector<FixedDay> days;  // of each lesson, in order
};

CliListing ListWithCli(const std::string& text, bool matchCase) {
    std::vector<std::string_view> args;
    if (matchCase) args.push_back("--match-case");
    args.push_back(text);
    const CommandRun run = RunCommand(RunSearchCommand, args);
    CliListing listing{run.status, {}, {}};
    const QStringList lines = QString::fromStdString(run.out).split('\n', Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        const QStringList fields = line.split('\t');
        if (fields.size() == 3) {
            const auto id = static_cast<LessonId>(fields[2].toUInt(nullptr, 16));
            listing.rows << fields[0] + QString::fromUtf16(u" \u00B7 ") + fields[1] +
                                QString::fromUtf16(u" \u00B7 ") +
                                QString::fromStdString(Heading(id));
            const QDate civil = QDate::fromString(fields[1], Qt::ISODate);
            listing.days.push_back(GregorianToFixed(civil.month(), civil.day(), civil.year()));
        } else {
            EXPECT_TRUE(line.startsWith("    ")) << line.toStdString();
            listing.rows << line.mid(4);
        }
    }
    return listing;
}

class SearchListTest : public ::testing::Test {
protected:
    void Start(const FixtureEdition::TextFor& textFor) {
        ResetReaderState();
        if (home_.hive.isEmpty()) {
            ASSERT_NO_FATAL_FAILURE(home_.Make());
        }
        SetFixedLocalDate(kToday);
        edition_ = std::make_unique<FixtureEdition>(textFor);
        AddUiResources();
        ASSERT_EQ(StartDayleaf(u""), -1);
        window_ = TheDayleafWindow();
        ASSERT_NE(window_, nullptr);
        window_->resize(480, 520);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_));
    }
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(Start(TextFor)); }
    void TearDown() override {
        FinishDayleaf();
        SetFixedLocalDate(std::nullopt);
        edition_.reset();
        ResetReaderState();
    }

    // Opens the dialog, lists `text` and hands the dialog, its list and its status line to
    // `act` once every lesson is searched.
    void ListAll(const QString& text, bool matchCase,
                 const std::function<void(QDialog*, QListView*, QLabel*)>& act) {
        WhenDialogShows([&](QDialog* dialog) {
            // Whatever fails inside, the dialog closes so that the command returns.
            [&] {
                dialog->findChild<QLineEdit*>("searchText")->setText(text);
                dialog->findChild<QCheckBox*>("matchCase")->setChecked(matchCase);
                auto* list = dialog->findChild<QListView*>("hitList");
                auto* status = dialog->findChild<QLabel*>("listStatus");
                auto* listAll = dialog->findChild<QPushButton*>("listAll");
                ASSERT_NE(list, nullptr);
                ASSERT_NE(status, nullptr);
                ASSERT_NE(listAll, nullptr);
                // Alt+L lists; Return stays with OK.
                EXPECT_EQ(listAll->shortcut(), QKeySequence(Qt::AltModifier | Qt::Key_L));
                EXPECT_FALSE(listAll->autoDefault());
                EXPECT_FALSE(listAll->isDefault());
                QTest::mouseClick(listAll, Qt::LeftButton);
                EXPECT_TRUE(list->isVisible());
                ASSERT_TRUE(Eventually(
                    [&] { return !status->text().startsWith(QString::fromUtf16(u"Listing")); }));
                act(dialog, list, status);
            }();
            if (dialog->isVisible()) dialog->reject();
        });
        window_->HandleCommand(CmdSearch);
    }

    ProgramHome home_;
    std::unique_ptr<FixtureEdition> edition_;
    DayleafWindow* window_ = nullptr;
};

}  // namespace

TEST_F(SearchListTest, ListMatchesTheTerminalsListing) {
    struct Case {
        const char* name;
        const char* text;  // UTF-8, as typed
        bool matchCase;
        int lessons;
    } cases[] = {
        {"one hit in one lesson", "Methuselah", false, 1},
        {"hits in several lessons, in study-year order from 19 Kislev", "lamp", false, 3},
        {"matching case keeps only the exact word", "LAMP", true, 1},
        {"a day-31 lesson is read on the 29th", "cedar", false, 1},
        {"typed curly quotes find the Windows-1252 bytes", "\xE2\x80\x9CLebanon\xE2\x80\x9D", false,
         1},
        {"overlapping hits are each listed", "ana", false, 1},
        {"a long paragraph is cut at words", "story", false, 1},
        {"no hit anywhere", "absent", false, 0},
        {"no hit when the case differs", "methuselah", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliListing cli = ListWithCli(c.text, c.matchCase);
        ListAll(QString::fromUtf8(c.text), c.matchCase,
                [&](QDialog*, QListView* list, QLabel* status) {
                    EXPECT_EQ(Rows(list->model()), cli.rows);
                    EXPECT_EQ(static_cast<int>(gReader.searchList.lessons.size()), c.lessons);
                    if (c.lessons == 0) {
                        EXPECT_EQ(cli.status, 1);
                        EXPECT_TRUE(status->text().startsWith("No lesson holds"))
                            << status->text().toStdString();
                    } else {
                        EXPECT_EQ(cli.status, 0);
                        EXPECT_TRUE(status->text().contains(QString("in %1 lesson").arg(c.lessons)))
                            << status->text().toStdString();
                        // The first hit is selected.
                        EXPECT_EQ(list->currentIndex().row(), 1);
                    }
                });
        for (size_t i = 0; i < cli.days.size() && i < gReader.searchList.lessons.size(); ++i) {
            EXPECT_EQ(gReader.searchList.lessons[i].day, cli.days[i])
                << gReader.searchList.lessons[i].id << " " << gReader.searchList.today << " "
                << gReader.searchList.needle;
        }
    }
    // The day-31 lesson of Cheshvan is listed on a 29th of a 29-day Cheshvan.
    ListAll("cedar", false, [](QDialog*, QListView*, QLabel*) {});
    ASSERT_EQ(gReader.searchList.lessons.size(), 1u);
    const HebrewDate cedar = FixedToHebrew(gReader.searchList.lessons[0].day);
    EXPECT_EQ(cedar.month, 8);
    EXPECT_EQ(cedar.day, 29);
    EXPECT_EQ(HebrewMonthLength(8, cedar.year), 29);
}

TEST_F(SearchListTest, KeysMoveBetweenHitsAndReturnGoesToOne) {
    // Rows: 0 Kislev 20, 1 "lamp"; 2 Nisan 1, 3 "lamp", 4 "Lamp", 5 "lamps"; 6 Kislev 5, 7 "LAMP".
    FixedDay nisanDay = 0;
    ListAll("lamp", false, [&](QDialog*, QListView* list, QLabel*) {
        ASSERT_EQ(list->model()->rowCount(), 8);
        nisanDay = gReader.searchList.lessons[1].day;
        struct Step {
            Qt::Key key;
            int row;
        } steps[] = {
            {Qt::Key_Down, 3},  // over the heading of Nisan 1
            {Qt::Key_Down, 4},     {Qt::Key_Up, 3},     {Qt::Key_Up, 1},
            {Qt::Key_Up, 1},        // stays on the first hit
            {Qt::Key_PageDown, 7},  // a screen on, at most to the last hit
            {Qt::Key_Down, 7},     {Qt::Key_PageUp, 1}, {Qt::Key_End, 7},
            {Qt::Key_Home, 1},     {Qt::Key_Down, 3},   {Qt::Key_Down, 4},
        };
        for (const Step& s : steps) {
            QTest::keyClick(list, s.key);
            EXPECT_EQ(list->currentIndex().row(), s.row) << "after key " << s.key;
        }
        QTest::keyClick(list, Qt::Key_Return);
    });
    // The day of Nisan 1 as a chosen day, the view on the second hit "Lamp" of its first verse.
    EXPECT_EQ(gReader.day.fixedDay, nisanDay);
    EXPECT_EQ(gReader.day.lessonId, 0x0101);
    EXPECT_NE(gReader.settings.flags & FlagChosenDay, 0u);
    ASSERT_TRUE(gReader.view && gReader.view->text);
    const std::string shown(reinterpret_cast<const char*>(gReader.view->text.data()),
                            gReader.view->text.size);
    EXPECT_EQ(gReader.view->markStart, shown.find("Lamp"));
    EXPECT_EQ(gReader.view->markEnd, gReader.view->markStart + 4);

    // Reopened with the same text: the list as it was, the chosen hit still selected; Return in
    // the text field still runs the search of one hit at a time, which goes on after the mark.
    WhenDialogShows([&](QDialog* dialog) {
        auto* list = dialog->findChild<QListView*>("hitList");
        ASSERT_NE(list, nullptr);
        EXPECT_TRUE(list->isVisible());
        EXPECT_EQ(list->model()->rowCount(), 8);
        EXPECT_EQ(list->currentIndex().row(), 4);
        auto* edit = dialog->findChild<QLineEdit*>("searchText");
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Return);
    });
    window_->HandleCommand(CmdSearch);
    const std::string after(reinterpret_cast<const char*>(gReader.view->text.data()),
                            gReader.view->text.size);
    EXPECT_EQ(gReader.view->markStart, after.find("lamps"));

    // A double-click on a row of another lesson goes there.
    WhenDialogShows([&](QDialog* dialog) {
        auto* list = dialog->findChild<QListView*>("hitList");
        const QRect row = list->visualRect(list->model()->index(7, 0));
        ASSERT_TRUE(list->viewport()->rect().contains(row.center()));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row.center());
        if (dialog->isVisible()) dialog->reject();
    });
    window_->HandleCommand(CmdSearch);
    EXPECT_EQ(gReader.day.lessonId, 0x0905);
    const std::string kislev(reinterpret_cast<const char*>(gReader.view->text.data()),
                             gReader.view->text.size);
    EXPECT_EQ(gReader.view->markStart, kislev.find("LAMP"));

    // Other text: no list until List All.
    WhenDialogShows([&](QDialog* dialog) {
        dialog->findChild<QLineEdit*>("searchText")->setText("Methuselah");
        QTest::keyClick(dialog->findChild<QLineEdit*>("searchText"), Qt::Key_Return);
    });
    window_->HandleCommand(CmdSearch);
    WhenDialogShows([&](QDialog* dialog) {
        EXPECT_FALSE(dialog->findChild<QListView*>("hitList")->isVisible());
        dialog->reject();
    });
    window_->HandleCommand(CmdSearch);
}

TEST_F(SearchListTest, RowsAreAccessibleItemsWithTheirText) {
    ListAll("lamp", false, [](QDialog*, QListView* list, QLabel*) {
        QAccessibleInterface* table = QAccessible::queryAccessibleInterface(list);
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->text(QAccessible::Name), "Hits");
        const QStringList rows = Rows(list->model());
        ASSERT_EQ(table->childCount(), rows.size());
        for (int i = 0; i < rows.size(); ++i) {
            QAccessibleInterface* item = table->child(i);
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->text(QAccessible::Name), rows[i]);
        }
        EXPECT_TRUE(table->child(1)->state().selected);
        EXPECT_EQ(rows[1], "lamp");
    });
}

TEST_F(SearchListTest, ALongListingShowsItsFirstRowsAtOnceAndFillsFromTheEventLoop) {
    TearDown();
    ASSERT_NO_FATAL_FAILURE(Start(CrowdedText));
    bool keptResponding = false;
    WhenDialogShows([&](QDialog* dialog) {
        dialog->findChild<QLineEdit*>("searchText")->setText("the");
        auto* list = dialog->findChild<QListView*>("hitList");
        auto* status = dialog->findChild<QLabel*>("listStatus");
        QTest::mouseClick(dialog->findChild<QPushButton*>("listAll"), Qt::LeftButton);
        // One slice has run: rows to read, the rest still to come, and the progress shown.
        EXPECT_GT(list->model()->rowCount(), 0);
        EXPECT_FALSE(SearchListDone(gReader.searchList));
        EXPECT_TRUE(status->text().startsWith(QString::fromUtf16(u"Listing\u2026")))
            << status->text().toStdString();
        EXPECT_EQ(list->currentIndex().row(), 1);
        // A timer of the loop runs while the list fills.
        QTimer::singleShot(0, [&] { keptResponding = !SearchListDone(gReader.searchList); });
        ASSERT_TRUE(Eventually([&] { return SearchListDone(gReader.searchList); }, 20000));
        EXPECT_EQ(list->model()->rowCount(), 357 * 601);
        EXPECT_EQ(status->text(), "214,200 hits in 357 lessons");
        dialog->reject();
    });
    window_->HandleCommand(CmdSearch);
    EXPECT_TRUE(keptResponding);
}

// Counts the paints a widget gets.
class PaintCounter final : public QObject {
public:
    explicit PaintCounter(QObject* watched) { watched->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

TEST_F(SearchListTest, AltLListsAtOnceAndRowsAddedBelowTheViewDoNotRepaintIt) {
    TearDown();
    ASSERT_NO_FATAL_FAILURE(Start(CrowdedText));
    int paintsWhileFilling = -1;
    WhenDialogShows([&](QDialog* dialog) {
        dialog->findChild<QLineEdit*>("searchText")->setText("the");
        auto* list = dialog->findChild<QListView*>("hitList");
        dialog->activateWindow();
        if (!QTest::qWaitForWindowActive(dialog)) {
            ADD_FAILURE() << "the dialog did not become active";
            return dialog->reject();
        }
        // The key lists as it is pressed, without the button's pressed look first.
        QTest::keyClick(dialog, Qt::Key_L, Qt::AltModifier);
        EXPECT_GT(list->model()->rowCount(), 0);
        EXPECT_FALSE(SearchListDone(gReader.searchList));
        if (list->model()->rowCount() == 0) return dialog->reject();
        const QString firstShown = list->indexAt({0, 0}).data().toString();
        PaintCounter counter(list->viewport());
        // The first rows painted; from then on the rows come below the last one shown.
        QTRY_VERIFY_WITH_TIMEOUT(counter.paints > 0, 20000);
        const int before = counter.paints;
        QTRY_VERIFY_WITH_TIMEOUT(SearchListDone(gReader.searchList), 20000);
        QApplication::processEvents();
        paintsWhileFilling = counter.paints - before;
        EXPECT_EQ(list->model()->rowCount(), 357 * 601);
        EXPECT_EQ(list->indexAt({0, 0}).data().toString(), firstShown);
        // Scrolled to the end, the rows added last are there to be painted.
        QTest::keyClick(list, Qt::Key_End);
        QTRY_VERIFY_WITH_TIMEOUT(list->indexAt({0, 0}).row() > 356 * 601, 5000);
        dialog->reject();
    });
    window_->HandleCommand(CmdSearch);
    // Hundreds of slices added rows below the view; the view itself was not painted for them.
    EXPECT_LE(paintsWhileFilling, 1);
}
