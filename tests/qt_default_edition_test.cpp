// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The reader as built, with the edition the build carries by default, on a day of a leap cycle:
// it opens on the day's lesson without a message; the texts it carries, chosen on the command
// line and in Preferences, and a stored choice it does not know.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <string>
#include <vector>

#include "notes/notes.h"
#include "platform/clock.h"
#include "program_home.h"
#include "qt/window/accessible_text.h"
#include "qt/window/main_window.h"
#include "resources/edition.h"
#include "state/reader_state.h"
#include "tests/qt_modal.h"
#include "textview/lesson_view.h"
#include "textview/navigation.h"
#include "textview/text_window.h"
#include "textview/verses.h"
#include "textview/view_draw.h"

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
    DayleafWindow* w = TheDayleafWindow();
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

namespace {

// Records and closes every message box while it lives.
struct BoxCloser {
    BoxCloser() {
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) return;
            texts.push_back(box->text().toStdString());
            box->done(QMessageBox::Ok);
        });
        timer.start();
    }
    std::vector<std::string> texts;
    QTimer timer;
};

bool ShowsText(const char* words) {
    if (!gReader.view || !gReader.view->text) return false;
    const std::string shown(reinterpret_cast<const char*>(gReader.view->text.data()),
                            gReader.view->text.size);
    return shown.find(words) != std::string::npos;
}

QString HiveText(const ProgramHome& home) {
    QFile f(home.hive);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}

}  // namespace

// --text opens a text; Preferences switches on the same day and verse, Escape switches back, OK
// keeps the choice for the hive.
TEST(DefaultEdition, TheTextFromTheCommandLineAndFromPreferences) {
    ProgramHome home;
    ASSERT_NO_FATAL_FAILURE(home.Make());
    InstallEditionResources();
    SetFixedLocalDate(GregorianDate{12, 18, 2026});
    BoxCloser boxes;
    ASSERT_EQ(StartDayleaf(u"--text rv1909"), -1);
    DayleafWindow* w = TheDayleafWindow();
    ASSERT_NE(w, nullptr);
    w->resize(400, 320);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
    EXPECT_EQ(gReader.settings.text, 2);
    EXPECT_TRUE(ShowsText("G\xE9nesis 42"));
    // Down to a verse further in.
    for (int i = 0; i < 12; ++i) QTest::keyClick(w, Qt::Key_Down);
    const ReadingPlace place = PlaceOfOffset(gReader.view->text.span(), TopAnchor(*gReader.view));
    ASSERT_GT(place.verse, 1);

    const auto choose = [&](int index, bool ok) {
        bool found = false, shownWhileOpen = false;
        QTimer::singleShot(50, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || dialog->objectName() != "PreferencesDialog") {
                if (dialog) dialog->reject();
                return;
            }
            found = true;
            dialog->findChild<QComboBox*>("Text")->setCurrentIndex(index);
            QCoreApplication::processEvents();
            shownWhileOpen = gReader.settings.text == index;
            if (ok) {
                dialog->accept();
            } else {
                QTest::keyClick(dialog, Qt::Key_Escape);
            }
        });
        QTest::keyClick(w, Qt::Key_Comma, Qt::ControlModifier);
        EXPECT_TRUE(found);
        EXPECT_TRUE(shownWhileOpen);
    };
    choose(1, false);
    EXPECT_EQ(gReader.settings.text, 2) << "Escape puts the text back";
    EXPECT_TRUE(ShowsText("G\xE9nesis 42"));
    choose(1, true);
    EXPECT_EQ(gReader.settings.text, 1);
    EXPECT_TRUE(ShowsText("corn in Egypt"));
    EXPECT_EQ(gReader.day.lessonId, 0x1A08);
    const ReadingPlace after = PlaceOfOffset(gReader.view->text.span(), TopAnchor(*gReader.view));
    EXPECT_EQ(after.heading, place.heading);
    EXPECT_EQ(after.verse, place.verse);
    EXPECT_TRUE(boxes.texts.empty());

    QTest::keyClick(w, Qt::Key_Q, Qt::ControlModifier);
    FinishDayleaf();
    EXPECT_TRUE(HiveText(home).contains("\"Text\"=\"kjv\"")) << HiveText(home).toStdString();
    SetFixedLocalDate(std::nullopt);
}

// A stored id this build does not know: the first text is shown, the user is told, and the id
// stays stored.
TEST(DefaultEdition, AnUnknownStoredTextFallsBackToTheWebAndSaysSo) {
    ProgramHome home;
    ASSERT_NO_FATAL_FAILURE(home.Make());
    {
        QFile f(home.hive);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(
            "Windows Registry Editor Version 5.00\n\n"
            "[HKEY_CURRENT_USER\\Quillmark\\Dayleaf-English]\n\"Text\"=\"vulgate\"\n");
    }
    InstallEditionResources();
    SetFixedLocalDate(GregorianDate{12, 18, 2026});
    BoxCloser boxes;
    ASSERT_EQ(StartDayleaf(u""), -1);
    DayleafWindow* w = TheDayleafWindow();
    ASSERT_NE(w, nullptr);
    for (int i = 0; i < 50 && boxes.texts.empty(); ++i) QTest::qWait(20);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_NE(boxes.texts[0].find("vulgate"), std::string::npos) << boxes.texts[0];
    EXPECT_NE(boxes.texts[0].find("World English Bible"), std::string::npos) << boxes.texts[0];
    EXPECT_EQ(gReader.settings.text, 0);
    EXPECT_TRUE(ShowsText("Now Jacob saw that there was grain in Egypt"));
    QTest::keyClick(w, Qt::Key_Q, Qt::ControlModifier);
    FinishDayleaf();
    EXPECT_TRUE(HiveText(home).contains("\"Text\"=\"vulgate\"")) << HiveText(home).toStdString();
    SetFixedLocalDate(std::nullopt);
}

// A note and a highlight made in one text show on the same verse in another after a restart,
// with the note in the lesson text's description for a screen reader and its mark under the
// pointer where it is drawn.
TEST(DefaultEdition, NotesAndHighlightsFollowTheVerseIntoAnotherText) {
    ProgramHome home;
    ASSERT_NO_FATAL_FAILURE(home.Make());
    InstallEditionResources();
    SetFixedLocalDate(GregorianDate{12, 18, 2026});
    BoxCloser boxes;
    ASSERT_EQ(StartDayleaf(u""), -1);
    DayleafWindow* w = TheDayleafWindow();
    ASSERT_NE(w, nullptr);
    w->resize(400, 320);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
    VerseRef first;
    for (const VerseSpan& span : MapLessonVerses(gReader.view->text.span()).spans) {
        if (span.ref.valid() && span.ref.verse > 0) {
            first = span.ref;
            break;
        }
    }
    ASSERT_TRUE(first.valid());
    w->HighlightVerses({first, first}, HighlightColour::Pink);
    AddNote(NoteRangeOf({first, first}), "Joseph's brothers", 1799077029);
    ASSERT_TRUE(SaveNotes());
    EXPECT_EQ(HighlightAt(PlaceOfVerse(first)), HighlightColour::Pink);
    const std::string english = FormatReference(first, RefLanguage::English);
    EXPECT_NE(ShownLessonNotes().find(u"Note on "), std::u16string::npos);
    EXPECT_NE(QString::fromStdU16String(ShownLessonNotes())
                  .toStdString()
                  .find(english + ": Joseph's brothers"),
              std::string::npos);
    FinishDayleaf();
    // A new start from nothing but the files, with the edition the program carries.
    const EditionKind kind = gReader.edition;
    ResetReaderState();
    gReader.edition = kind;
    InstallEditionResources();  // the reset forgets the tables and the date
    SetFixedLocalDate(GregorianDate{12, 18, 2026});

    ASSERT_EQ(StartDayleaf(u"--text rv1909"), -1);
    w = TheDayleafWindow();
    ASSERT_NE(w, nullptr);
    w->resize(400, 320);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
    ViewDecorations found;
    DecorateView(*gReader.view, &found);
    ASSERT_EQ(found.noteMarks.size(), 1u);
    ASSERT_EQ(found.highlights.size(), 1u);
    EXPECT_EQ(VerseAt(MapLessonVerses(gReader.view->text.span()), found.noteMarks[0]), first);
    const std::string spanish = FormatReference(first, RefLanguage::Spanish);
    EXPECT_NE(QString::fromStdU16String(ShownLessonNotes()).toStdString().find(spanish),
              std::string::npos);
    // The mark is drawn where NoteMarkAt finds it, if the verse is on screen.
    bool onScreen = false;
    for (int y = 0; y < 320 && !onScreen; ++y) {
        for (int x = 0; x < 60 && !onScreen; ++x) {
            onScreen = NoteMarkAt(*gReader.view, x, y) == static_cast<int32_t>(found.noteMarks[0]);
        }
    }
    EXPECT_TRUE(onScreen);
    EXPECT_TRUE(boxes.texts.empty());
    FinishDayleaf();
    SetFixedLocalDate(std::nullopt);
}

// Go to Verse says in its field what it cannot read and stays; a reference it reads goes to the
// day of today's cycle whose lesson holds it, that verse at the top and marked.
TEST(DefaultEdition, GoToVerseSaysWhatItCannotReadThenGoesThere) {
    ProgramHome home;
    ASSERT_NO_FATAL_FAILURE(home.Make());
    InstallEditionResources();
    SetFixedLocalDate(GregorianDate{12, 18, 2026});
    BoxCloser boxes;
    ASSERT_EQ(StartDayleaf(u""), -1);
    DayleafWindow* w = TheDayleafWindow();
    ASSERT_NE(w, nullptr);
    w->resize(480, 600);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    const FixedDay before = gReader.day.fixedDay;
    bool looked = false;
    WhenDialogShows([&](QDialog* dialog) {
        auto* field = dialog->findChild<QLineEdit*>();
        auto* ok = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        ASSERT_TRUE(field && ok);
        QLabel* error = nullptr;
        for (QLabel* label : dialog->findChildren<QLabel*>()) {
            if (label->accessibleName() == QStringLiteral("Error")) error = label;
        }
        ASSERT_NE(error, nullptr);
        struct Bad {
            const char* typed;
            const char* says;
        } bad[] = {
            {"Psalm 23:9", "Psalm 23 has 6 verses"},
            {"Genesis 51", "Genesis has 50 chapters"},
            {"12:10", "names no book"},
        };
        for (const Bad& b : bad) {
            SCOPED_TRACE(b.typed);
            field->setText(QString::fromUtf8(b.typed));
            ok->click();
            EXPECT_TRUE(dialog->isVisible()) << "the dialog stays";
            EXPECT_TRUE(error->isVisible());
            EXPECT_TRUE(error->text().contains(QString::fromUtf8(b.says)))
                << error->text().toStdString();
        }
        looked = true;
        field->setText(QStringLiteral("gen 12,10"));
        ok->click();
    });
    w->HandleCommand(CmdGoToVerse);
    ASSERT_TRUE(looked);
    ASSERT_TRUE(gReader.view && gReader.view->text);
    EXPECT_NE(gReader.day.fixedDay, before);
    const LessonVerses verses = MapLessonVerses(gReader.view->text.span());
    const VerseRef marked = VerseAt(verses, gReader.view->markStart);
    EXPECT_EQ(marked, (VerseRef{0, 12, 10}));
    // The verse's line is the first shown.
    EXPECT_EQ(gReader.view->topRow, std::min(RowOfOffset(*gReader.view, gReader.view->markStart),
                                             gReader.view->maxTopRow));
    EXPECT_TRUE(boxes.texts.empty());
    FinishDayleaf();
    SetFixedLocalDate(std::nullopt);
}
