// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The reader as built, with the edition the build carries by default, on a day of a leap cycle:
// it opens on the day's lesson without a message.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "program_home.h"
#include "resources/edition.h"
#include "shell/main_window.h"
#include "state/reader_state.h"
#include "textview/lesson_view.h"

namespace {

TEST(DefaultEdition, OpensOnALeapCycleDayWithItsLessonAndNoMessage) {
    ProgramHome home;
    ASSERT_NO_FATAL_FAILURE(home.Make());
    InstallEditionResources();
    SetFixedLocalDate(GregorianDate{12, 18, 2026});  // 8 Tevet 5787, a leap cycle
    // Any message box is recorded and closed, so that a start that raises one still ends.
    std::vector<std::string> boxes;
    QTimer answer;
    answer.setInterval(20);
    QObject::connect(&answer, &QTimer::timeout, [&boxes] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        boxes.push_back(box->text().toStdString());
        box->done(QMessageBox::Ok);
    });
    answer.start();

    EXPECT_EQ(StartDayleaf(u""), -1);
    DayleafWindow* w = gReader.mainWindow.window;
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
    QTest::qWait(100);
    EXPECT_TRUE(boxes.empty()) << "a message: " << boxes.front();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(gReader.day.dateTitle)), "8 Tevet, 5787");
    EXPECT_EQ(gReader.day.lessonId, 0x1A08);
    ASSERT_TRUE(gReader.view && gReader.view->text);
    EXPECT_GT(gReader.view->text.size, 1000);
    FinishDayleaf();
    SetFixedLocalDate(std::nullopt);
}

}  // namespace
