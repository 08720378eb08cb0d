// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Reading aloud in the main window, with the recording speech engine: where it starts, the mark
// on the paragraph being read in every theme, the view following it, what stops it, the end of
// the lesson, an engine that cannot speak; sentence by sentence, with pause and steps.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "calendar/study_progress.h"
#include "clipboard/spoken_text.h"
#include "edition_fixture.h"
#include "platform/clock.h"
#include "platform/headless/recording_speech.h"
#include "tests/qt_modal.h"
#ifdef DAYLEAF_HAVE_SPEECH
#include "qt/platform/qt_speech.h"
#endif
#include "program_home.h"
#include "qt/window/main_window.h"
#include "resources/texts.h"
#include "settings/theme.h"
#include "shell/read_aloud.h"
#include "state/reader_state.h"
#include "textview/lesson_view.h"
#include "textview/view_draw.h"

namespace {

constexpr GregorianDate kCommonDay{3, 10, 2025};  // 10 Adar 5785, a common cycle

// A heading, thirty labelled verses of two lines or more, and a rule after the fifth.
std::vector<uint8_t> ReadLesson(LessonId id) {
    std::vector<FixtureParagraph> p;
    p.push_back(
        {0xCC, 0, "Lesson " + std::to_string((id >> 8) & 0xF) + "/" + std::to_string(id & 0x1F)});
    for (int i = 1; i <= 30; ++i) {
        p.push_back({0x81, 64,
                     std::to_string(i) + " Verse " + std::to_string(i) +
                         " of the day, with words enough to fill a line or two of the page."});
        if (i == 5) p.push_back({0xC7, 197, ""});
    }
    return LessonBytes(p);
}

// The rows of the view the marked paragraph takes: first and one past the last (-1 without).
struct MarkRows {
    int32_t first = -1;
    int32_t last = -1;
};
MarkRows MarkedRows() {
    const LessonView& v = *gReader.view;
    MarkRows m;
    int32_t row = 0;
    for (uint32_t i = 0; i < v.lineCount; ++i) {
        const ViewLine& line = v.lines[i];
        if ((v.readStart || v.readEnd) && line.start >= v.readStart && line.start <= v.readEnd) {
            if (m.first < 0) m.first = row;
            m.last = row + 1;
        }
        row += (line.style & kStyleBlankRow) ? 2 : 1;
    }
    return m;
}

// The spoken pieces of the shown lesson, as the engine is asked to say them.
std::vector<std::u16string> SaysOf(const std::vector<SpokenPiece>& pieces, size_t from = 0) {
    std::vector<std::u16string> out;
    for (size_t i = from; i < pieces.size(); ++i) {
        out.push_back(pieces[i].kind == SpokenKind::Pause ? u"pause:" + std::u16string(u"1200")
                                                          : u"say:" + pieces[i].text);
    }
    return out;
}

// What the engine was asked to say or wait, without the voice settings and stops.
std::vector<std::u16string> Said(const RecordingSpeech& speech) {
    std::vector<std::u16string> out;
    for (const std::u16string& a : speech.asked) {
        if (a.starts_with(u"say:") || a.starts_with(u"pause:")) out.push_back(a);
    }
    return out;
}

int CountPixels(const QImage& image, const QRect& r, const std::function<bool(QColor)>& test) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) n += test(QColor(image.pixel(x, y)));
    }
    return n;
}

QColor Q(Colour c) { return QColor(c.red, c.green, c.blue); }

class ReadAloudTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(home_.Make());
        SetFixedLocalDate(kCommonDay);
        edition_ = std::make_unique<FixtureEdition>(ReadLesson);
    }
    void TearDown() override {
        speech_.reset();
        FinishDayleaf();
        SetFixedLocalDate(std::nullopt);
        edition_.reset();
    }

    // The window on a small page, with the recording engine installed after the Qt one.
    DayleafWindow* Start() {
        EXPECT_EQ(StartDayleaf(u""), -1);
        DayleafWindow* w = TheDayleafWindow();
        if (!w) return nullptr;
        w->resize(420, 320);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
        for (int i = 0; i < 200 && w->GetClientSize().height != 320; ++i) QTest::qWait(10);
        speech_ = std::make_unique<ScopedService<RecordingSpeech>>();
        return w;
    }
    RecordingSpeech& Speech() { return speech_->service; }
    static void PressReadAloud(DayleafWindow* w) {
        QTest::keyClick(w, Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    }
    static bool Checked(DayleafWindow* w) { return w->CommandAction(CmdReadAloud)->isChecked(); }

    ProgramHome home_;
    std::unique_ptr<FixtureEdition> edition_;
    std::unique_ptr<ScopedService<RecordingSpeech>> speech_;
};

}  // namespace

TEST_F(ReadAloudTest, StartsAtTheTopParagraphMarksItAndKeepsItInSight) {
    DayleafWindow* w = Start();
    ASSERT_TRUE(w && gReader.view && gReader.view->text);
    // Down to a line inside the lesson: the reading starts with the paragraph that holds it.
    for (int i = 0; i < 9; ++i) QTest::keyClick(w, Qt::Key_Down);
    LessonView& view = *gReader.view;
    const uint16_t top = view.topRow;
    ASSERT_GT(top, 0);
    const std::vector<SpokenPiece> pieces = SpokenLesson(view.text.span());
    const FirstRow shown = FindFirstRow(view);
    const size_t first = FirstSpokenPiece(pieces, view.lines[shown.line].start);
    ASSERT_GT(first, 2u);
    ASSERT_LT(first + 8, pieces.size());

    PressReadAloud(w);
    EXPECT_TRUE(Checked(w));
    ASSERT_EQ(Said(Speech()).size(), 1u);
    EXPECT_EQ(Said(Speech())[0], SaysOf(pieces, first)[0]);
    EXPECT_EQ(view.readStart, pieces[first].start);
    EXPECT_EQ(view.readEnd, pieces[first].end);

    // Piece after piece, the marked paragraph stays on the page, and the page moves on.
    for (size_t i = first + 1; i < first + 8; ++i) {
        ASSERT_TRUE(Speech().Finish());
        EXPECT_EQ(view.readStart, pieces[i].start) << i;
        const MarkRows m = MarkedRows();
        EXPECT_GE(m.first, view.topRow) << i;
        EXPECT_LE(m.last, view.topRow + view.drawnRows) << i;
    }
    EXPECT_GT(view.topRow, top + 4);
    const std::vector<std::u16string> expected = SaysOf(pieces, first);
    EXPECT_EQ(Said(Speech()), std::vector<std::u16string>(expected.begin(), expected.begin() + 8));
    EXPECT_EQ(w->ScrollBar()->value(), std::min<int>(view.topRow, w->ScrollBar()->maximum()));
}

TEST_F(ReadAloudTest, TheMarkIsDrawnUnderTheTextInEveryTheme) {
    DayleafWindow* w = Start();
    ASSERT_TRUE(w && gReader.view);
    for (Theme theme : {Theme::Light, Theme::Sepia, Theme::Dark}) {
        gReader.settings.theme = theme;
        w->ShowTheme();
        PressReadAloud(w);
        ASSERT_TRUE(Speech().Finish());  // the heading said: the first verse is marked
        const QImage picture = w->Picture().Image();
        const ViewArea& a = gReader.view->area;
        const QRect area(a.left, a.top, a.width, a.height);
        const QColor back = Q(gPalette.readBack);
        // The band's rows, read down the area's right edge, where no text reaches.
        int firstY = -1, lastY = -1;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            if (QColor(picture.pixel(area.right() - 1, y)) == back) {
                if (firstY < 0) firstY = y;
                lastY = y;
            }
        }
        const char* name = ThemeName(theme).data();
        ASSERT_GE(firstY, 0) << name << ": no band";
        const QRect band(area.left(), firstY, area.width(), lastY - firstY + 1);
        EXPECT_GE(band.height(), 2 * 10) << name << ": the verse has two lines or more";
        EXPECT_EQ(CountPixels(picture, QRect(area.right() - 1, firstY, 1, band.height()),
                              [&](QColor c) { return c == back; }),
                  band.height())
            << name << ": the band has a gap";
        // The stripe beside it, in the margin left of the column or at the area's edge.
        const int left = gReader.textWindow.fullLeft;
        const QRect beside(left, firstY, area.right() - left + 1, band.height());
        EXPECT_GE(CountPixels(picture, beside, [&](QColor c) { return c == Q(gPalette.readBar); }),
                  band.height() * 4)
            << name << ": no stripe";
        // The verse's words stand on the band, in the theme's ink.
        EXPECT_GT(CountPixels(picture, band,
                              [&](QColor c) {
                                  return std::abs(c.lightness() - Q(gPalette.text).lightness()) <
                                         40;
                              }),
                  100)
            << name << ": no text on the band";
        // Above the band the page keeps its colour.
        EXPECT_EQ(CountPixels(picture, QRect(area.left(), area.top(), area.width(), 3),
                              [&](QColor c) { return c == back; }),
                  0)
            << name;
        PressReadAloud(w);
        EXPECT_FALSE(ReadingAloud()) << name;
        EXPECT_EQ(CountPixels(w->Picture().Image(), area, [&](QColor c) { return c == back; }), 0)
            << name << ": the mark stays after the stop";
    }
}

TEST_F(ReadAloudTest, ADayChangeEscapeOrASecondPressStopsIt) {
    DayleafWindow* w = Start();
    ASSERT_TRUE(w && gReader.view);
    struct Case {
        const char* name;
        std::function<void()> act;
        bool stops;
    } cases[] = {
        {"the next day", [w] { QTest::keyClick(w, Qt::Key_Right); }, true},
        {"the day before, by the menu", [w] { w->CommandAction(CmdPrevDay)->trigger(); }, true},
        {"Escape", [w] { QTest::keyClick(w, Qt::Key_Escape); }, true},
        {"a second Ctrl+Shift+R", [w] { PressReadAloud(w); }, true},
        {"the menu item", [w] { w->CommandAction(CmdReadAloud)->trigger(); }, true},
        {"Today while today is shown: the same lesson", [w] { w->HandleCommand(CmdToday); }, false},
        {"a scroll", [w] { QTest::keyClick(w, Qt::Key_PageDown); }, false},
    };
    for (const Case& c : cases) {
        w->HandleCommand(CmdToday);
        Speech().asked.clear();
        PressReadAloud(w);
        ASSERT_TRUE(Speech().Finish()) << c.name;
        const uint16_t marked = gReader.view->readStart;
        ASSERT_NE(marked, 0) << c.name;
        c.act();
        EXPECT_EQ(ReadingAloud(), !c.stops) << c.name;
        EXPECT_EQ(Checked(w), !c.stops) << c.name;
        if (c.stops) {
            EXPECT_EQ(Speech().asked.back(), u"stop") << c.name;
            EXPECT_FALSE(Speech().busy) << c.name;
            EXPECT_EQ(gReader.view->readStart, 0) << c.name;
            EXPECT_EQ(gReader.view->readEnd, 0) << c.name;
        } else {
            EXPECT_EQ(gReader.view->readStart, marked) << c.name;
            EXPECT_TRUE(Speech().Finish()) << c.name << ": the reading went on";
            EXPECT_GT(gReader.view->readStart, marked) << c.name;
            PressReadAloud(w);
        }
    }
}

TEST_F(ReadAloudTest, AtTheLessonsEndItStopsWithEveryPieceSaidOnce) {
    DayleafWindow* w = Start();
    ASSERT_TRUE(w && gReader.view);
    gReader.settings.speechRate = -3;
    gReader.settings.speechVolume = 40;
    const std::u16string voice = u"kal";
    std::copy(voice.begin(), voice.end(), gReader.settings.speechVoice);
    const std::vector<SpokenPiece> pieces = SpokenLesson(gReader.view->text.span());
    const FixedDay day = gReader.day.fixedDay;
    EXPECT_FALSE(IsDayRead(gReader.progress, day));
    PressReadAloud(w);
    size_t finished = 0;
    while (Speech().Finish()) {
        // Heard in part is not read.
        if (finished == 0) {
            EXPECT_FALSE(IsDayRead(gReader.progress, day));
        }
        ++finished;
    }
    EXPECT_EQ(finished, pieces.size());
    // Heard to the end, the lesson counts as read.
    EXPECT_TRUE(IsDayRead(gReader.progress, day));
    EXPECT_FALSE(ReadingAloud());
    EXPECT_FALSE(Checked(w));
    EXPECT_EQ(gReader.view->readStart, 0);
    EXPECT_EQ(Said(Speech()), SaysOf(pieces));
    // The rule after the fifth verse is a pause; the voice settings go with every utterance.
    EXPECT_EQ(Said(Speech())[6], u"pause:1200");
    EXPECT_EQ(Speech().asked.front(), u"voice:kal/-3/40");
    // Back at the end of the lesson: the reading stays there.
    EXPECT_EQ(gReader.view->topRow, gReader.view->maxTopRow);
}

// With the automatic rule off, only the command marks: a lesson heard to its end stays unread.
TEST_F(ReadAloudTest, WithTheAutomaticRuleOffTheEndMarksNothing) {
    DayleafWindow* w = Start();
    ASSERT_TRUE(w && gReader.view);
    gReader.progress.automatic = false;
    PressReadAloud(w);
    while (Speech().Finish()) {}
    EXPECT_FALSE(ReadingAloud());
    EXPECT_FALSE(IsDayRead(gReader.progress, gReader.day.fixedDay));
}

TEST_F(ReadAloudTest, WithoutAWorkingEngineTheCommandIsDisabledAndSaysWhy) {
    DayleafWindow* w = Start();
    ASSERT_TRUE(w && gReader.view);
    QAction* item = w->CommandAction(CmdReadAloud);
    ASSERT_TRUE(item->isCheckable());
    w->UpdateReadAloudItem();
    EXPECT_TRUE(item->isEnabled());

    // The engine's answer is kept once given: a new one is heard once it is asked again.
    Speech().unavailable = u"No audio device available.";
    ForgetSpeechAnswer();
    emit w->GoMenu()->aboutToShow();
    EXPECT_FALSE(item->isEnabled());
    EXPECT_EQ(item->toolTip(), "No audio device available.");
    {
        // The key still reaches the command, which says why nothing is read.
        BoxAnswerer boxes;
        PressReadAloud(w);
        EXPECT_FALSE(ReadingAloud());
        ASSERT_EQ(boxes.seen.size(), 1u);
        EXPECT_TRUE(boxes.seen[0].text.contains("No audio device available."))
            << boxes.seen[0].text.toStdString();
    }
    EXPECT_TRUE(Said(Speech()).empty());

    // An engine that fails while it speaks: the reading stops, and the user is told.
    Speech().unavailable.clear();
    ForgetSpeechAnswer();
    PressReadAloud(w);
    ASSERT_TRUE(ReadingAloud());
    {
        BoxAnswerer boxes;
        ASSERT_TRUE(Speech().Fail(u"The speech engine stopped: no audio device."));
        EXPECT_FALSE(ReadingAloud());
        EXPECT_FALSE(Checked(w));
        ASSERT_EQ(boxes.seen.size(), 1u);
        EXPECT_TRUE(boxes.seen[0].text.contains("Reading aloud stopped"))
            << boxes.seen[0].text.toStdString();
        EXPECT_TRUE(boxes.seen[0].text.contains("no audio device"))
            << boxes.seen[0].text.toStdString();
    }
    EXPECT_EQ(gReader.view->readStart, 0);
}

// Preferences offer the engine's voices, the rate and the volume; OK keeps them for the next
// paragraph read and the hive, Cancel keeps what there was.
TEST_F(ReadAloudTest, PreferencesChooseTheVoiceRateAndVolume) {
    DayleafWindow* w = Start();
    ASSERT_TRUE(w && gReader.view);
    Speech().voices = {u"kal", u"slt"};
    const auto choose = [&](bool ok) {
        bool found = false;
        QStringList voices;
        QTimer::singleShot(50, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || dialog->objectName() != "PreferencesDialog") {
                if (dialog) dialog->reject();
                return;
            }
            found = true;
            auto* voice = dialog->findChild<QComboBox*>("SpeechVoice");
            auto* rate = dialog->findChild<QSlider*>("SpeechRate");
            auto* volume = dialog->findChild<QSpinBox*>("SpeechVolume");
            if (!voice || !rate || !volume) {
                dialog->reject();
                return;
            }
            for (int i = 0; i < voice->count(); ++i) voices << voice->itemText(i);
            voice->setCurrentIndex(voice->findData(QStringLiteral("slt")));
            rate->setValue(4);
            volume->setValue(55);
            if (ok) {
                dialog->accept();
            } else {
                dialog->reject();
            }
        });
        w->HandleCommand(CmdPreferences);
        EXPECT_TRUE(found);
        return voices;
    };
    EXPECT_EQ(choose(false), QStringList({"The engine's own", "kal", "slt"}));
    EXPECT_EQ(std::u16string(gReader.settings.speechVoice), u"");
    EXPECT_EQ(gReader.settings.speechRate, 0);
    EXPECT_EQ(gReader.settings.speechVolume, kDefaultSpeechVolume);

    choose(true);
    EXPECT_EQ(std::u16string(gReader.settings.speechVoice), u"slt");
    EXPECT_EQ(gReader.settings.speechRate, 4);
    EXPECT_EQ(gReader.settings.speechVolume, 55);
    PressReadAloud(w);
    EXPECT_EQ(Speech().asked.front(), u"voice:slt/4/55");
    PressReadAloud(w);

    // Kept in the hive.
    QTest::keyClick(w, Qt::Key_Q, Qt::ControlModifier);
    QFile hive(home_.hive);
    ASSERT_TRUE(hive.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(hive.readAll());
    EXPECT_TRUE(text.contains("\"SpeechVoice\"=\"slt\"")) << text.toStdString();
    EXPECT_TRUE(text.contains("\"SpeechRate\"=dword:00000004")) << text.toStdString();
    EXPECT_TRUE(text.contains("\"SpeechVolume\"=dword:00000037")) << text.toStdString();
}

namespace {

// An engine that takes its time to say whether it can speak and which voices it has, as
// speech-dispatcher does while it starts, or times out when it cannot be reached.
class SlowSpeech final : public SpeechService {
public:
    static constexpr int kSlowMs = 1500;
    std::u16string Unavailable() override {
        std::this_thread::sleep_for(std::chrono::milliseconds(kSlowMs));
        return {};
    }
    std::vector<std::u16string> Voices() override {
        std::this_thread::sleep_for(std::chrono::milliseconds(kSlowMs));
        return {u"kal", u"slt"};
    }
    void SetVoice(std::u16string_view, std::string_view, int, int) override {}
    void Say(std::u16string_view) override {}
    void Pause(int) override {}
    void Stop() override {}
};

// Lives as long as the program: an answer still being asked outlives the test.
SlowSpeech& Slow() {
    static SlowSpeech* slow = new SlowSpeech();
    return *slow;
}

}  // namespace

// Neither the Go menu nor Preferences waits for the engine: the menu opens at once and its Read
// Aloud item follows the answer when it comes; the dialog shows at once, its voice list saying
// that the engine is being asked, and fills once it has answered.
TEST_F(ReadAloudTest, ASlowEngineHoldsUpNeitherTheMenuNorPreferences) {
    DayleafWindow* w = Start();
    ASSERT_TRUE(w && gReader.view);
    InstallSpeechService(&Slow());
    QAction* item = w->CommandAction(CmdReadAloud);
    QElapsedTimer clock;
    clock.start();
    emit w->GoMenu()->aboutToShow();
    EXPECT_LT(clock.elapsed(), 300) << "the menu waited for the engine";
    for (int i = 0; i < 500 && !item->isEnabled(); ++i) QTest::qWait(10);
    EXPECT_TRUE(item->isEnabled()) << item->toolTip().toStdString();

    // Installed again, the engine is asked again: now the dialog is the first to ask.
    InstallSpeechService(&Slow());
    qint64 shownAfter = -1;
    QStringList first, filled;
    clock.restart();
    WhenDialogShows([&](QDialog* dialog) {
        shownAfter = clock.elapsed();
        auto* voice = dialog->findChild<QComboBox*>("SpeechVoice");
        if (voice) {
            for (int i = 0; i < voice->count(); ++i) first << voice->itemText(i);
            for (int i = 0; i < 500 && voice->findData(QStringLiteral("slt")) < 0; ++i) {
                QTest::qWait(10);
            }
            for (int i = 0; i < voice->count(); ++i) filled << voice->itemText(i);
        }
        dialog->reject();
    });
    w->HandleCommand(CmdPreferences);
    InstallSpeechService(&Speech());
    // The dialog's check comes every 20 ms and waits 50 ms for the window to be exposed.
    EXPECT_GE(shownAfter, 0);
    EXPECT_LT(shownAfter, 800) << "the dialog waited for the engine";
    EXPECT_TRUE(first.size() == 2 && first[1].startsWith("Asking the speech engine"))
        << first.join('|').toStdString();
    EXPECT_EQ(filled, QStringList({"The engine's own", "kal", "slt"}));
}

// A speech service that never answers leaves the list saying so, after a time limit, and a
// service that cannot speak says why in the list.
TEST_F(ReadAloudTest, TheVoiceListSaysWhenNoVoiceCouldBeHad) {
    DayleafWindow* w = Start();
    ASSERT_TRUE(w && gReader.view);
    Speech().unavailable = u"No audio device available.";
    ForgetSpeechAnswer();
    QStringList voices;
    WhenDialogShows([&](QDialog* dialog) {
        if (auto* voice = dialog->findChild<QComboBox*>("SpeechVoice")) {
            for (int i = 0; i < voice->count(); ++i) voices << voice->itemText(i);
            if (voice->count() > 1) {
                EXPECT_FALSE(
                    qobject_cast<QStandardItemModel*>(voice->model())->item(1)->isEnabled());
            }
        }
        dialog->reject();
    });
    w->HandleCommand(CmdPreferences);
    EXPECT_EQ(voices, QStringList({"The engine's own", "No voice: No audio device available."}));
}

// The engine's reason for having no voice is read in the open list and its tooltip; the closed
// list stays as wide as a voice's name, so that the dialog does not grow to the reason's width.
TEST_F(ReadAloudTest, ALongReasonForNoVoiceDoesNotWidenPreferences) {
    DayleafWindow* w = Start();
    ASSERT_TRUE(w && gReader.view);
    Speech().unavailable =
        u"No speech engine can speak now (speechd: the speech-dispatcher daemon did not answer "
        u"on its socket; flite: No audio device available).";
    ForgetSpeechAnswer();
    int listWidth = 0, reasonWidth = 0, dialogWidth = 0, screenWidth = 0;
    QString tip;
    WhenDialogShows([&](QDialog* dialog) {
        if (auto* voice = dialog->findChild<QComboBox*>("SpeechVoice")) {
            listWidth = voice->width();
            reasonWidth = voice->fontMetrics().horizontalAdvance(voice->itemText(1));
            tip = voice->toolTip();
        }
        dialogWidth = dialog->width();
        screenWidth = dialog->screen()->availableGeometry().width();
        dialog->reject();
    });
    w->HandleCommand(CmdPreferences);
    EXPECT_LT(listWidth, reasonWidth);
    EXPECT_LT(dialogWidth, screenWidth * 3 / 4);
    EXPECT_TRUE(tip.contains("speech-dispatcher daemon did not answer")) << tip.toStdString();
}

namespace {

// A heading; a verse of two sentences; a poem verse of two lines, the first with two sentences;
// a rule; a verse of three sentences; a last verse of one.
std::vector<uint8_t> SentenceLesson(LessonId) {
    return LessonBytes({{0xCC, 0, "Psalm One"},
                        {0x81, 64, "1 Blessed is the man. He walks not with the wicked."},
                        {0x01, 64, "2 His delight is the law. He thinks on it."},
                        {0x81, 64, " Day and night he thinks."},
                        {0xC7, 197, ""},
                        {0x81, 64, "3 He is like a tree. Its leaf does not wither. It bears."},
                        {0x81, 64, "4 Not so the wicked."}});
}

// What is said, in order: the sentences, and the rule's silence.
const std::u16string kSentences[] = {u"Psalm One",
                                     u"Blessed is the man.",
                                     u"He walks not with the wicked.",
                                     u"His delight is the law.",
                                     u"He thinks on it.",
                                     u"Day and night he thinks.",
                                     u"",  // the rule
                                     u"He is like a tree.",
                                     u"Its leaf does not wither.",
                                     u"It bears.",
                                     u"Not so the wicked."};
constexpr size_t kRule = 6;

class SentenceReadAloudTest : public ReadAloudTest {
protected:
    void SetUp() override {
        ReadAloudTest::SetUp();
        edition_.reset();  // its resources go before the next one's come
        edition_ = std::make_unique<FixtureEdition>(SentenceLesson);
    }
    // The sentence marked, as the view's bytes: empty without a mark.
    static std::u16string Marked() {
        const LessonView& v = *gReader.view;
        std::u16string out;
        for (uint32_t i = v.sayFrom; i < v.sayTo; ++i) out.push_back(v.text.data()[i]);
        return out;
    }
    // Whether the paragraph's band holds the marked sentence.
    static bool BandHoldsSentence() {
        const LessonView& v = *gReader.view;
        return v.readStart < v.sayFrom && v.sayTo <= v.readEnd;
    }
    static void Key(DayleafWindow* w, Qt::Key key) {
        QTest::keyClick(w, key, Qt::ControlModifier | Qt::ShiftModifier);
    }
    std::u16string LastSaid() {
        const std::vector<std::u16string> said = Said(Speech());
        return said.empty() ? u"" : said.back();
    }
    static std::u16string Says(size_t i) {
        return i == kRule ? u"pause:1200" : u"say:" + kSentences[i];
    }
};

}  // namespace

TEST_F(SentenceReadAloudTest, SentenceAfterSentenceEachMarkedInItsParagraphToTheEnd) {
    DayleafWindow* w = Start();
    ASSERT_TRUE(w && gReader.view);
    const FixedDay day = gReader.day.fixedDay;
    PressReadAloud(w);
    for (size_t i = 0; i < std::size(kSentences); ++i) {
        EXPECT_EQ(LastSaid(), Says(i)) << i;
        EXPECT_EQ(Said(Speech()).size(), i + 1) << i;
        if (i == kRule) {
            EXPECT_EQ(Marked(), u"") << "a rule has no sentence";
            EXPECT_NE(gReader.view->readEnd, 0);
        } else {
            EXPECT_EQ(Marked(), kSentences[i]) << i;
            EXPECT_TRUE(BandHoldsSentence()) << i;
        }
        EXPECT_FALSE(IsDayRead(gReader.progress, day)) << i;
        ASSERT_TRUE(Speech().Finish()) << i;
    }
    // Heard to its end, the lesson counts as read and the marks go.
    EXPECT_FALSE(ReadingAloud());
    EXPECT_TRUE(IsDayRead(gReader.progress, day));
    EXPECT_EQ(gReader.view->sayFrom, gReader.view->sayTo);
    EXPECT_EQ(gReader.view->readStart, 0);
}

TEST_F(SentenceReadAloudTest, TheSentenceIsMarkedMoreStronglyThanItsBand) {
    DayleafWindow* w = Start();
    ASSERT_TRUE(w && gReader.view);
    for (Theme theme : {Theme::Light, Theme::Dark}) {
        gReader.settings.theme = theme;
        w->ShowTheme();
        PressReadAloud(w);
        ASSERT_TRUE(Speech().Finish());
        ASSERT_TRUE(Speech().Finish());  // the verse's second sentence
        const QImage picture = w->Picture().Image();
        const ViewArea& a = gReader.view->area;
        const QRect area(a.left, a.top, a.width, a.height);
        const QColor band = Q(gPalette.readBack);
        const QColor page = Q(gPalette.page);
        // Behind the sentence: a colour of its own, further from the page than the band is.
        const auto distance = [&](QColor q) {
            return std::abs(q.red() - page.red()) + std::abs(q.green() - page.green()) +
                   std::abs(q.blue() - page.blue());
        };
        std::map<QRgb, int> counts;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor c(picture.pixel(x, y));
                if (c != band && distance(c) > distance(band) + 30 &&
                    std::abs(c.lightness() - Q(gPalette.text).lightness()) > 60) {
                    ++counts[c.rgb()];
                }
            }
        }
        int strong = 0;
        for (const auto& [colour, n] : counts) strong = std::max(strong, n);
        const char* name = ThemeName(theme).data();
        EXPECT_GT(strong, 200) << name << ": no stronger mark";
        PressReadAloud(w);
    }
}

TEST_F(SentenceReadAloudTest, PauseKeepsThePlaceAndResumeSaysTheSentenceAgain) {
    DayleafWindow* w = Start();
    ASSERT_TRUE(w && gReader.view);
    QAction* pause = w->CommandAction(CmdPauseReading);
    ASSERT_NE(pause, nullptr);
    EXPECT_FALSE(pause->isVisible()) << "the reading's items wait for a reading";
    PressReadAloud(w);
    EXPECT_TRUE(pause->isVisible());
    EXPECT_TRUE(w->CommandAction(CmdSentenceNext)->isVisible());
    ASSERT_TRUE(Speech().Finish());
    ASSERT_TRUE(Speech().Finish());
    ASSERT_EQ(LastSaid(), Says(2));

    Key(w, Qt::Key_P);
    EXPECT_TRUE(ReadingAloud());
    EXPECT_TRUE(ReadingPaused());
    EXPECT_EQ(Speech().asked.back(), u"stop");
    EXPECT_FALSE(Speech().Finish()) << "nothing is being said";
    EXPECT_EQ(Marked(), kSentences[2]);
    EXPECT_TRUE(pause->text().startsWith("Resume Reading A&loud")) << pause->text().toStdString();
    // An end that was on its way when the pause came does not move on.
    ContinueReadingAloud(*w, true);
    EXPECT_EQ(Marked(), kSentences[2]);
    EXPECT_EQ(Said(Speech()).size(), 3u);

    Key(w, Qt::Key_P);
    EXPECT_FALSE(ReadingPaused());
    EXPECT_EQ(LastSaid(), Says(2)) << "the sentence again, from its start";
    EXPECT_EQ(Said(Speech()).size(), 4u);
    EXPECT_TRUE(pause->text().startsWith("Pause Reading A&loud"));
    ASSERT_TRUE(Speech().Finish());
    EXPECT_EQ(LastSaid(), Says(3));

    QTest::keyClick(w, Qt::Key_Escape);
    EXPECT_FALSE(ReadingAloud());
    EXPECT_FALSE(pause->isVisible());
    // Without a reading the keys do nothing.
    const size_t asked = Speech().asked.size();
    Key(w, Qt::Key_P);
    Key(w, Qt::Key_Right);
    EXPECT_FALSE(ReadingAloud());
    EXPECT_EQ(Speech().asked.size(), asked);
}

TEST_F(SentenceReadAloudTest, StepsBySentenceAndParagraphAtTheirEdges) {
    DayleafWindow* w = Start();
    ASSERT_TRUE(w && gReader.view);
    struct Case {
        const char* name;
        size_t from;  // the place reached by finishing utterances
        Qt::Key key;
        size_t to;  // the sentence said then
    } cases[] = {
        {"next sentence inside a verse", 1, Qt::Key_Right, 2},
        {"next sentence into the next verse", 2, Qt::Key_Right, 3},
        {"next sentence from a poem's line to its next line", 4, Qt::Key_Right, 5},
        {"next sentence over the rule", 5, Qt::Key_Right, 7},
        {"next sentence from the rule's silence", kRule, Qt::Key_Right, 7},
        {"back a sentence inside a verse", 2, Qt::Key_Left, 1},
        {"back a sentence into the verse before", 3, Qt::Key_Left, 2},
        {"back a sentence over the rule", 7, Qt::Key_Left, 5},
        {"back from the lesson's first: it again", 0, Qt::Key_Left, 0},
        {"next paragraph from inside a verse", 1, Qt::Key_Down, 3},
        {"next paragraph over the rule", 5, Qt::Key_Down, 7},
        {"back a paragraph from inside one: its start", 8, Qt::Key_Up, 7},
        {"back a paragraph from its start: the one before, over the rule", 7, Qt::Key_Up, 5},
        {"back a paragraph from a poem line's start", 5, Qt::Key_Up, 3},
        {"back a paragraph from the first: it again", 0, Qt::Key_Up, 0},
    };
    for (const Case& c : cases) {
        Speech().asked.clear();
        PressReadAloud(w);
        for (size_t i = 0; i < c.from; ++i) ASSERT_TRUE(Speech().Finish()) << c.name;
        ASSERT_EQ(LastSaid(), Says(c.from)) << c.name;
        Key(w, c.key);
        EXPECT_EQ(LastSaid(), Says(c.to)) << c.name;
        EXPECT_EQ(Said(Speech()).size(), c.from + 2) << c.name;
        EXPECT_EQ(Marked(), kSentences[c.to]) << c.name;
        EXPECT_TRUE(Speech().busy) << c.name;
        // The reading goes on from there.
        ASSERT_TRUE(Speech().Finish()) << c.name;
        EXPECT_EQ(LastSaid(), Says(c.to + 1)) << c.name;
        PressReadAloud(w);
        ASSERT_FALSE(ReadingAloud()) << c.name;
    }

    // Past the lesson's last sentence there is nowhere to go: it goes on, unread until heard.
    PressReadAloud(w);
    for (size_t i = 0; i + 1 < std::size(kSentences); ++i) ASSERT_TRUE(Speech().Finish());
    for (Qt::Key key : {Qt::Key_Right, Qt::Key_Down}) {
        const size_t said = Said(Speech()).size();
        Key(w, key);
        EXPECT_EQ(Said(Speech()).size(), said);
        EXPECT_TRUE(ReadingAloud());
        EXPECT_EQ(Marked(), kSentences[std::size(kSentences) - 1]);
    }
    EXPECT_FALSE(IsDayRead(gReader.progress, gReader.day.fixedDay));
    ASSERT_TRUE(Speech().Finish());
    EXPECT_TRUE(IsDayRead(gReader.progress, gReader.day.fixedDay));

    // While paused a step moves the place and says nothing; the resume says the new sentence.
    PressReadAloud(w);
    ASSERT_TRUE(Speech().Finish());
    Key(w, Qt::Key_P);
    const size_t said = Said(Speech()).size();
    Key(w, Qt::Key_Down);
    EXPECT_EQ(Said(Speech()).size(), said);
    EXPECT_EQ(Marked(), kSentences[3]);
    EXPECT_FALSE(Speech().busy);
    Key(w, Qt::Key_P);
    EXPECT_EQ(LastSaid(), Says(3));
}

#ifdef DAYLEAF_HAVE_SPEECH
namespace {
int gDone = 0;
bool gSaid = true;
}  // namespace

// The engine behind Qt's speech module, on a machine where none can speak (no speech daemon, no
// audio device): it says why, and an utterance asked of it fails at the loop's next turn
// instead of never ending.
TEST(QtSpeechEngine, WithoutAWorkingEngineItSaysWhyAndFailsWhatItIsAsked) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the audio library's failed connection leaks a few bytes";
#endif
    QtSpeech& speech = QtSpeechService();
    const std::u16string why = speech.Unavailable();
    if (why.empty()) GTEST_SKIP() << "an engine can speak on this machine";
    EXPECT_NE(why.find(u"speech engine"), std::u16string::npos);
    gDone = 0;
    SetSpeechDoneHandler([](bool said) {
        ++gDone;
        gSaid = said;
    });
    speech.Say(u"Hello.");
    for (int i = 0; i < 200 && gDone == 0; ++i) QTest::qWait(10);
    SetSpeechDoneHandler(nullptr);
    EXPECT_EQ(gDone, 1);
    EXPECT_FALSE(gSaid);
    EXPECT_FALSE(speech.Unavailable().empty());
}

// On a desktop with sound but no speech daemon (a PulseAudio null sink, started by
// null_sink_speech_test.sh), Flite can speak though it reports an error reason without words:
// it is taken, and an utterance ends as said.
TEST(QtSpeechEngine, UnderANullSinkAnEngineSpeaks) {
    if (!qEnvironmentVariableIsSet("DAYLEAF_NULL_SINK")) {
        GTEST_SKIP() << "needs the null sink's server (null_sink_speech_test.sh)";
    }
    QtSpeech& speech = QtSpeechService();
    const std::u16string why = speech.Unavailable();
    EXPECT_EQ(why, u"") << QString::fromStdU16String(why).toStdString();
    EXPECT_FALSE(speech.Voices().empty());
    gDone = 0;
    gSaid = false;
    SetSpeechDoneHandler([](bool said) {
        ++gDone;
        gSaid = said;
    });
    speech.SetVoice(u"", "en", 0, 0);
    speech.Say(u"Hello.");
    for (int i = 0; i < 1000 && gDone == 0; ++i) QTest::qWait(10);
    SetSpeechDoneHandler(nullptr);
    EXPECT_EQ(gDone, 1);
    EXPECT_TRUE(gSaid) << QString::fromStdU16String(speech.TakeFailure()).toStdString();
}
#endif

// Without a chosen voice the engine is told the shown text's language, so a Spanish text is not
// read with an English voice; the recorded hint follows the text.
TEST_F(ReadAloudTest, TheShownTextsLanguageGoesToTheEngine) {
    DayleafWindow* w = Start();
    ASSERT_TRUE(w && gReader.view);
    const std::span<const TextEntry> before = InstalledTexts();  // long-lived entries, or none
    const TextEntry texts[] = {
        {"web", "World English Bible", "English", "Public domain", "", {}, {}},
        {"rv1909", "Reina-Valera 1909", "Spanish", "Public domain", "", {}, {}}};
    InstallTexts(texts);
    for (const auto& [text, language] : {std::pair{1, "es"}, std::pair{0, "en"}}) {
        gReader.settings.text = text;
        PressReadAloud(w);
        ASSERT_TRUE(ReadingAloud());
        EXPECT_EQ(Speech().language, language);
        PressReadAloud(w);
        EXPECT_FALSE(ReadingAloud());
    }
    InstallTexts(before);
}
