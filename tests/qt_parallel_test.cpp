// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Two texts side by side in the main window: the View menu's Parallel Text choice, the window too
// narrow for two columns and its item saying so, Copy quoting both texts, and full screen for
// reading keeping the place and coming back at the next start.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMenu>
#include <QTest>
#include <functional>
#include <string>

#include "platform/clock.h"
#include "program_home.h"
#include "qt/window/main_window.h"
#include "resources/edition.h"
#include "shell/commands.h"
#include "state/reader_state.h"
#include "textview/lesson_view.h"
#include "textview/parallel.h"
#include "textview/text_window.h"

namespace {

bool WaitFor(const std::function<bool()>& done, int ms) {
    for (int i = 0; i < ms / 10 && !done(); ++i) QTest::qWait(10);
    return done();
}

class ParallelWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(home_.Make());
        InstallEditionResources();
        SetFixedLocalDate(GregorianDate{12, 19, 2027});  // 19 Kislev 5788: Genesis 1
    }
    void TearDown() override {
        FinishDayleaf();
        SetFixedLocalDate(std::nullopt);
    }

    void WriteHive(const std::string& values) {
        QFile f(home_.hive);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(
            "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Quillmark\\Dayleaf-"
            "English]\n");
        f.write(values.c_str());
        f.write("\n");
    }
    QString HiveText() const {
        QFile f(home_.hive);
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(f.readAll());
    }

    DayleafWindow* Start(int width, int height) {
        EXPECT_EQ(StartDayleaf(u""), -1);
        DayleafWindow* w = TheDayleafWindow();
        if (w && !w->isFullScreen()) {
            w->resize(width, height);
            EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
            EXPECT_TRUE(WaitFor([&] { return w->GetClientSize().height == height; }, 2000));
        }
        return w;
    }
    static void Resize(DayleafWindow* w, int width, int height) {
        w->resize(width, height);
        EXPECT_TRUE(WaitFor([&] { return w->width() == width; }, 2000)) << w->width();
    }

    ProgramHome home_;
};

QAction* ParallelItem(DayleafWindow* w) {
    for (QAction* a : w->ViewMenu()->actions()) {
        if (a->menu() && a->menu()->objectName() == QStringLiteral("CmdParallelMenu")) return a;
    }
    return nullptr;
}

// The stored choice shows two columns; a window too narrow for them shows the main text alone
// and the item says why, until the window is wide again; None goes back to one column and is
// stored as empty.
TEST_F(ParallelWindowTest, TheChoiceTheNarrowWindowAndTheStore) {
    WriteHive("\"ParallelText\"=\"rv1909\"");
    DayleafWindow* w = Start(1400, 900);
    ASSERT_TRUE(w && gReader.view && gReader.view->text);
    EXPECT_EQ(gReader.settings.parallelText, 2);
    LessonView& view = *gReader.view;
    EXPECT_EQ(view.parallelShown, ParallelShown::Shown);
    ASSERT_NE(ShownParallel(view), nullptr);
    QAction* item = ParallelItem(w);
    ASSERT_NE(item, nullptr);
    w->UpdateViewItems();
    EXPECT_EQ(item->text(), QStringLiteral("&Parallel Text"));
    EXPECT_FALSE(item->toolTip().contains(QStringLiteral("narrow")));
    QMenu* choices = item->menu();
    ASSERT_EQ(choices->actions().size(), 4);
    EXPECT_TRUE(choices->actions().at(3)->isChecked());

    // Down a little, then too narrow: the reading place stays.
    for (int i = 0; i < 12; ++i) QTest::keyClick(w, Qt::Key_Down);
    const uint16_t place = TopAnchor(view);
    Resize(w, 500, 900);
    EXPECT_EQ(view.parallelShown, ParallelShown::TooNarrow);
    EXPECT_EQ(ShownParallel(view), nullptr);
    EXPECT_EQ(TopAnchor(view), place);
    w->UpdateViewItems();
    EXPECT_EQ(item->text(), QStringLiteral("&Parallel Text (window too narrow)"));
    EXPECT_TRUE(item->toolTip().contains(QStringLiteral("too narrow")))
        << item->toolTip().toStdString();
    EXPECT_TRUE(choices->actions().at(3)->isChecked()) << "the choice stays while it cannot show";

    Resize(w, 1400, 900);
    EXPECT_EQ(view.parallelShown, ParallelShown::Shown);
    EXPECT_EQ(TopAnchor(view), place);
    w->UpdateViewItems();
    EXPECT_EQ(item->text(), QStringLiteral("&Parallel Text"));

    const int32_t twoColumns = view.area.left;
    choices->actions().at(0)->trigger();
    EXPECT_EQ(gReader.settings.parallelText, -1);
    EXPECT_EQ(view.parallelShown, ParallelShown::Off);
    EXPECT_GT(view.area.left, twoColumns) << "the one column is not centred";
    EXPECT_EQ(TopAnchor(view), place) << "the choice moved the reading place";
    choices->actions().at(2)->trigger();  // KJV
    EXPECT_EQ(view.parallelShown, ParallelShown::Shown);
    EXPECT_EQ(TopAnchor(view), place);
    choices->actions().at(0)->trigger();

    QTest::keyClick(w, Qt::Key_Q, Qt::ControlModifier);
    ASSERT_TRUE(w->Destroyed());
    EXPECT_TRUE(HiveText().contains(QStringLiteral("\"ParallelText\"=\"\"")))
        << HiveText().toStdString();
}

// Shift+Down twice, then Copy: the two verses in the main text with its reference, then in the
// text beside it with its own.
TEST_F(ParallelWindowTest, CopyQuotesTheSelectionInBothTexts) {
    WriteHive("\"Text\"=\"kjv\"\n\"ParallelText\"=\"rv1909\"");
    DayleafWindow* w = Start(1400, 900);
    ASSERT_TRUE(w && gReader.view && gReader.view->text);
    ASSERT_NE(ShownParallel(*gReader.view), nullptr);
    for (int i = 0; i < 2; ++i) QTest::keyClick(w, Qt::Key_Down, Qt::ShiftModifier);
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::keyClick(w, Qt::Key_C, Qt::ControlModifier);
    const QStringList lines = QGuiApplication::clipboard()->text().split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 7) << lines.join("|").toStdString();
    EXPECT_EQ(lines[0].toStdString(), "1 In the beginning God created the heaven and the earth.");
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("2 And the earth")));
    EXPECT_EQ(lines[2].toStdString(), "Genesis 1:1\u20132 (KJV)");
    EXPECT_EQ(lines[3].toStdString(), "1 EN el principio cri\u00f3 Dios los cielos y la tierra.");
    EXPECT_TRUE(lines[4].startsWith(QStringLiteral("2 ")));
    EXPECT_EQ(lines[5].toStdString(), "G\u00e9nesis 1:1\u20132 (RV1909)");
    EXPECT_EQ(lines[6], QString());
}

// F11 beside a parallel text keeps the line at the top both ways; a window left full screen
// starts full screen again, and one taken out of it starts in its window.
TEST_F(ParallelWindowTest, FullScreenKeepsThePlaceAndIsStored) {
    WriteHive("\"ParallelText\"=\"kjv\"");
    DayleafWindow* w = Start(500, 400);
    ASSERT_TRUE(w && gReader.view && gReader.view->text);
    for (int i = 0; i < 30; ++i) QTest::keyClick(w, Qt::Key_Down);
    const uint16_t place = TopAnchor(*gReader.view);
    ASSERT_GT(place, 0);
    const int narrow = w->width();
    QTest::keyClick(w, Qt::Key_F11);
    EXPECT_TRUE(w->ReadingFullScreen());
    ASSERT_TRUE(WaitFor([&] { return w->width() > narrow; }, 2000)) << "no full-screen size";
    EXPECT_EQ(TopAnchor(*gReader.view), place) << "full screen moved the reading place";
    // The screen may or may not have room for two columns; either way they go together.
    if (const LessonView* other = ShownParallel(*gReader.view)) {
        EXPECT_EQ(other->topRow, gReader.view->topRow);
    }
    QTest::keyClick(w, Qt::Key_Q, Qt::ControlModifier);
    ASSERT_TRUE(w->Destroyed());
    EXPECT_TRUE(HiveText().contains(QStringLiteral("\"FullScreenReading\"=dword:00000001")))
        << HiveText().toStdString();
    FinishDayleaf();

    w = Start(500, 400);
    ASSERT_TRUE(w && gReader.view);
    EXPECT_TRUE(w->ReadingFullScreen()) << "the stored full screen did not come back";
    EXPECT_TRUE(WaitFor([&] { return w->isFullScreen(); }, 2000));
    EXPECT_TRUE(w->CommandAction(CmdFullScreen)->isChecked());
    ASSERT_TRUE(WaitFor([&] { return w->width() > narrow; }, 2000));
    // The place kept is a byte of the top line, not its start: a line wrapped at another width
    // starts elsewhere, and the byte stays in the top line.
    const uint16_t again = TopAnchor(*gReader.view);
    uint16_t againEnd = again;
    for (uint32_t i = 0; i < gReader.view->lineCount; ++i) {
        const ViewLine& line = gReader.view->lines[i];
        if (line.start == again) againEnd = static_cast<uint16_t>(line.start + line.length);
    }
    ASSERT_GT(againEnd, again);
    QTest::keyClick(w, Qt::Key_F11);
    EXPECT_FALSE(w->ReadingFullScreen());
    ASSERT_TRUE(WaitFor([&] { return !w->isFullScreen() && w->width() <= narrow; }, 2000));
    const uint16_t after = TopAnchor(*gReader.view);
    EXPECT_TRUE(after >= again && after < againEnd)
        << "leaving full screen moved the reading place: the top line was " << again << "-"
        << againEnd << ", the top line now starts at " << after;
    QTest::keyClick(w, Qt::Key_Q, Qt::ControlModifier);
    ASSERT_TRUE(w->Destroyed());
    EXPECT_TRUE(HiveText().contains(QStringLiteral("\"FullScreenReading\"=dword:00000000")))
        << HiveText().toStdString();
}

}  // namespace
