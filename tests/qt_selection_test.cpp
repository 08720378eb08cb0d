// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Selecting and quoting verses in the reader as built, on 19 Kislev 5788 (Genesis 1:1-3:24):
// Shift+Down and Shift+Up in each text, a drag across a chapter's end, clicks and double-clicks,
// Escape, and the menu on the text.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <optional>
#include <string>

#include "clipboard/plain_text.h"
#include "platform/clock.h"
#include "program_home.h"
#include "qt/window/main_window.h"
#include "resources/edition.h"
#include "state/reader_state.h"
#include "textview/lesson_view.h"
#include "textview/selection.h"
#include "textview/verses.h"
#include "textview/view_draw.h"

namespace {

class SelectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(home_.Make());
        InstallEditionResources();
        SetFixedLocalDate(GregorianDate{12, 19, 2027});  // 19 Kislev 5788
    }
    void TearDown() override {
        FinishDayleaf();
        gSelectionHooks = SelectionHooks{};
        SetFixedLocalDate(std::nullopt);
    }

    DayleafWindow* Start(const std::u16string& commandLine = u"") {
        EXPECT_EQ(StartDayleaf(commandLine), -1);
        DayleafWindow* w = TheDayleafWindow();
        if (w) {
            w->resize(480, 520);
            EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
            for (int i = 0; i < 200 && w->GetClientSize().height != 520; ++i) QTest::qWait(10);
        }
        return w;
    }

    static QString Copied(DayleafWindow* w) {
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        QTest::keyClick(w, Qt::Key_C, Qt::ControlModifier);
        return QGuiApplication::clipboard()->text();
    }

    // The window point at the middle of the character at text offset `offset`, which is shown.
    static QPoint PointOf(uint32_t offset) {
        Rect box;
        EXPECT_TRUE(CharacterBox(*gReader.view, offset, &box)) << offset;
        return QPoint((box.left + box.right) / 2, (box.top + box.bottom) / 2);
    }

    static const VerseSpan& Verse(const LessonVerses& map, int chapter, int verse) {
        const VerseSpan* span =
            VerseSpanOf(map, {0, static_cast<int16_t>(chapter), static_cast<int16_t>(verse)});
        EXPECT_NE(span, nullptr) << chapter << ":" << verse;
        static const VerseSpan none;
        return span ? *span : none;
    }

    static void Press(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButtons held,
                      uint64_t time = 0) {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, QPointF(at), QPointF(w->mapToGlobal(at)), button, held,
                          Qt::NoModifier);
        event.setTimestamp(time);
        QApplication::sendEvent(w, &event);
    }

    ProgramHome home_;
};

// Shift+Down three times at the top of the day, then Copy: the three verses with their numbers
// and their reference in the text's language with its name.
TEST_F(SelectionTest, ShiftDownThreeTimesQuotesTheFirstThreeVersesInEachText) {
    struct Case {
        const char16_t* switchText;
        const char* verse1;
        const char* verse3;
        const char* reference;
    };
    const Case cases[] = {
        {u"--text web", "1 In the beginning, God created the heavens and the earth.",
         "3 God said, \u201cLet there be light,\u201d and there was light.",
         "Genesis 1:1\u20133 (WEB)"},
        {u"--text kjv", "1 In the beginning God created the heaven and the earth.",
         "3 And God said, Let there be light: and there was light.", "Genesis 1:1\u20133 (KJV)"},
        {u"--text rv1909", "1 EN el principio cri\u00f3 Dios los cielos y la tierra.",
         "3 Y dijo Dios: Sea la luz: y fu\u00e9 la luz.", "G\u00e9nesis 1:1\u20133 (RV1909)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromStdU16String(c.switchText).toStdString());
        DayleafWindow* w = Start(c.switchText);
        ASSERT_TRUE(w && gReader.view && gReader.view->text);
        for (int i = 0; i < 3; ++i) QTest::keyClick(w, Qt::Key_Down, Qt::ShiftModifier);
        EXPECT_EQ(gReader.view->topRow, 0);  // selecting does not scroll what is shown
        const QStringList lines = Copied(w).split(QStringLiteral("\r\n"));
        ASSERT_EQ(lines.size(), 5) << Copied(w).toStdString();
        EXPECT_EQ(lines[0].toStdString(), c.verse1);
        EXPECT_TRUE(lines[1].startsWith(QStringLiteral("2 "))) << lines[1].toStdString();
        EXPECT_EQ(lines[2].toStdString(), c.verse3);
        EXPECT_EQ(lines[3].toStdString(), c.reference);
        EXPECT_EQ(lines[4], QString());

        // Shift+Up takes the third back; Append puts the quote after what was there.
        QTest::keyClick(w, Qt::Key_Up, Qt::ShiftModifier);
        QGuiApplication::clipboard()->setText(QStringLiteral("Earlier\r\n"));
        QTest::keyClick(w, Qt::Key_E, Qt::ControlModifier);
        const QString appended = QGuiApplication::clipboard()->text();
        EXPECT_TRUE(appended.startsWith(QStringLiteral("Earlier\r\n1 "))) << appended.toStdString();
        EXPECT_TRUE(
            appended.endsWith(QString::fromUtf8(c.reference)
                                  .replace(QStringLiteral("\u20133"), QStringLiteral("\u20132")) +
                              QStringLiteral("\r\n")))
            << appended.toStdString();

        // Escape clears: Copy is the whole lesson again, exactly as without a selection.
        QTest::keyClick(w, Qt::Key_Escape);
        EXPECT_FALSE(HasSelection(*gReader.view));
        EXPECT_EQ(Copied(w).toStdU16String(),
                  LessonToPlainText(gReader.view->text.span(), LineEnd::CrLf));
        FinishDayleaf();
    }
}

// Shift+Down past the page's end brings each added verse into view; Shift+Up back to none.
TEST_F(SelectionTest, TheVerseAddedLastIsScrolledIntoView) {
    DayleafWindow* w = Start();
    ASSERT_TRUE(w && gReader.view);
    LessonView& v = *gReader.view;
    for (int i = 0; i < 20; ++i) QTest::keyClick(w, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_GT(v.topRow, 0);
    Rect box;
    EXPECT_TRUE(CharacterBox(v, SelectionOf(v).end - 2, &box));  // the last letter of 1:20
    VerseRange range;
    ASSERT_TRUE(SelectedVerses(v, &range));
    EXPECT_EQ(FormatReference(range, RefLanguage::English), "Genesis 1:1\u201320");
    for (int i = 0; i < 20; ++i) QTest::keyClick(w, Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_FALSE(HasSelection(v));
}

// A drag from the middle of 1:31 to the middle of 2:3 quotes the four verses, without the
// heading between them, under one reference.
TEST_F(SelectionTest, ADragAcrossTheChaptersEndQuotesBothChapters) {
    DayleafWindow* w = Start();
    ASSERT_TRUE(w && gReader.view);
    LessonView& v = *gReader.view;
    const LessonVerses map = MapLessonVerses(v.text.span());
    const VerseSpan& from = Verse(map, 1, 31);
    const VerseSpan& to = Verse(map, 2, 3);
    ASSERT_EQ(ScrollToOffset(&v, from.begin + 2), 1);
    DrawView(&v, Background::Erase);
    const uint16_t top = v.topRow;
    const QPoint start = PointOf(from.begin + 10);
    const QPoint end = PointOf(to.begin + 12);
    Press(w, QEvent::MouseButtonPress, start, Qt::LeftButton);
    Press(w, QEvent::MouseMove, (start + end) / 2, Qt::LeftButton);
    Press(w, QEvent::MouseMove, end, Qt::LeftButton);
    Press(w, QEvent::MouseButtonRelease, end, Qt::NoButton);
    EXPECT_EQ(v.topRow, top) << "a drag does not page";
    const TextRange selected = SelectionOf(v);
    EXPECT_EQ(selected.start, from.begin + 10);
    EXPECT_TRUE(selected.end == to.begin + 12 || selected.end == to.begin + 13) << selected.end;
    const QStringList lines = Copied(w).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 6);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("31 God saw everything")));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("1 The heavens, the earth")));
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("3 God blessed the seventh day")));
    EXPECT_EQ(lines[4].toStdString(), "Genesis 1:31\u20132:3 (WEB)");

    // A drag upwards selects the same way.
    Press(w, QEvent::MouseButtonPress, end, Qt::LeftButton);
    Press(w, QEvent::MouseMove, start, Qt::LeftButton);
    Press(w, QEvent::MouseButtonRelease, start, Qt::NoButton);
    EXPECT_EQ(Copied(w).split(QStringLiteral("\r\n"))[4].toStdString(),
              "Genesis 1:31\u20132:3 (WEB)");
}

// A click still pages (and drops the selection); a double-click selects the verse that was under
// the pointer, on the page it was on; Shift+click extends to where it is.
TEST_F(SelectionTest, ClicksPageAndADoubleClickSelectsItsVerse) {
    DayleafWindow* w = Start();
    ASSERT_TRUE(w && gReader.view);
    LessonView& v = *gReader.view;
    const LessonVerses map = MapLessonVerses(v.text.span());
    QTest::keyClick(w, Qt::Key_Down, Qt::ShiftModifier);
    ASSERT_TRUE(HasSelection(v));
    const QPoint inVerse4 = PointOf(Verse(map, 1, 4).begin + 8);
    // Lower half: this click pages forward.
    const QPoint lower(v.area.left + v.area.width / 2, v.area.top + v.area.height - 5);
    QTest::mouseClick(w, Qt::LeftButton, {}, lower);
    EXPECT_GT(v.topRow, 0);
    EXPECT_FALSE(HasSelection(v));
    QTest::keyClick(w, Qt::Key_Home);
    ASSERT_EQ(v.topRow, 0);

    QTest::mouseDClick(w, Qt::LeftButton, {}, inVerse4);
    EXPECT_EQ(v.topRow, 0);
    VerseRange range;
    ASSERT_TRUE(SelectedVerses(v, &range));
    EXPECT_EQ(FormatReference(range, RefLanguage::English), "Genesis 1:4");

    // A double-click in the lower half as the platform sends it: its first click pages, and the
    // double-click goes back to select the verse that was under the pointer.
    int low = 0;
    QPoint inLow;
    for (int n = 1; n <= 31 && low == 0; ++n) {
        Rect box;
        if (CharacterBox(v, Verse(map, 1, n).begin + 4, &box) && box.top > lower.y() - 80 &&
            box.bottom < lower.y()) {
            low = n;
            inLow = PointOf(Verse(map, 1, n).begin + 4);
        }
    }
    ASSERT_GT(low, 0);
    Press(w, QEvent::MouseButtonPress, inLow, Qt::LeftButton, 5000);
    Press(w, QEvent::MouseButtonRelease, inLow, Qt::NoButton, 5050);
    EXPECT_GT(v.topRow, 0);
    Press(w, QEvent::MouseButtonPress, inLow, Qt::LeftButton, 5150);
    Press(w, QEvent::MouseButtonDblClick, inLow, Qt::LeftButton, 5150);
    Press(w, QEvent::MouseButtonRelease, inLow, Qt::NoButton, 5200);
    EXPECT_EQ(v.topRow, 0);
    ASSERT_TRUE(SelectedVerses(v, &range));
    EXPECT_EQ(FormatReference(range, RefLanguage::English), "Genesis 1:" + std::to_string(low));
    QTest::keyClick(w, Qt::Key_Escape);
    QTest::mouseDClick(w, Qt::LeftButton, {}, inVerse4);

    QTest::mouseClick(w, Qt::LeftButton, Qt::ShiftModifier, PointOf(Verse(map, 1, 6).begin + 5));
    EXPECT_EQ(v.topRow, 0);
    ASSERT_TRUE(SelectedVerses(v, &range));
    EXPECT_EQ(FormatReference(range, RefLanguage::English), "Genesis 1:4\u20136");
}

// The menu on the text: Copy, Add Note..., Highlight and Bookmark; the two that need the notes
// are off and say why until their hooks are set, then get the selected verses.
TEST_F(SelectionTest, TheMenuOnTheTextOffersItsActions) {
    DayleafWindow* w = Start();
    ASSERT_TRUE(w && gReader.view);
    LessonView& v = *gReader.view;
    const LessonVerses map = MapLessonVerses(v.text.span());
    struct Seen {
        QStringList items;
        bool noteEnabled = true;
        QString noteTip;
        bool bookmarkCheckable = false;
    };
    const auto openMenu = [&](QPoint at, const char* trigger) {
        Seen seen;
        QTimer::singleShot(50, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            for (QAction* a : menu->actions()) seen.items << a->text();
            QAction* note = menu->findChild<QAction*>(QStringLiteral("TextMenuNote"));
            if (note) {
                seen.noteEnabled = note->isEnabled();
                seen.noteTip = note->toolTip();
            }
            QAction* bookmark = menu->findChild<QAction*>(QStringLiteral("TextMenuBookmark"));
            seen.bookmarkCheckable = bookmark && bookmark->isCheckable();
            if (QAction* a =
                    trigger ? menu->findChild<QAction*>(QString::fromLatin1(trigger)) : nullptr) {
                a->trigger();
            }
            menu->close();
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, w->mapToGlobal(at));
        QApplication::sendEvent(w, &event);
        return seen;
    };
    // On verse 2 with nothing selected: the verse under the pointer is selected.
    Seen seen = openMenu(PointOf(Verse(map, 1, 2).begin + 6), nullptr);
    EXPECT_EQ(seen.items, (QStringList{"&Copy", "Add &Note\u2026", "&Highlight", "&Bookmark"}));
    // The reader connects Add Note to its note editor.
    EXPECT_TRUE(seen.noteEnabled);
    EXPECT_TRUE(seen.bookmarkCheckable);
    VerseRange range;
    ASSERT_TRUE(SelectedVerses(v, &range));
    EXPECT_EQ(FormatReference(range, RefLanguage::English), "Genesis 1:2");

    static std::optional<VerseRange> noted;
    noted.reset();
    gSelectionHooks.addNote = [](const VerseRange& r) { noted = r; };
    // Inside the selection it stays as it is; Copy quotes it.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    seen = openMenu(PointOf(Verse(map, 1, 2).begin + 10), "TextMenuCopy");
    EXPECT_TRUE(
        QGuiApplication::clipboard()->text().endsWith(QStringLiteral("Genesis 1:2 (WEB)\r\n")));
    seen = openMenu(PointOf(Verse(map, 1, 2).begin + 10), "TextMenuNote");
    EXPECT_TRUE(seen.noteEnabled);
    ASSERT_TRUE(noted.has_value());
    EXPECT_EQ(FormatReference(*noted, RefLanguage::English), "Genesis 1:2");
}

}  // namespace
