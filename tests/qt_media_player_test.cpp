// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The reading as a media player on a private session bus, driven by real clients (playerctl,
// dbus-send) with the recording speech engine: the status and metadata they are told, the
// sentence marked after each call, the changes told as they happen, Raise, a second reader's
// name, and a reader without a session bus.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "edition_fixture.h"
#include "platform/clock.h"
#include "platform/headless/recording_speech.h"
#include "platform/speech.h"
#include "program_home.h"
#include "qt/window/main_window.h"
#include "qt/window/media_player.h"
#include "resources/texts.h"
#include "shell/read_aloud.h"
#include "state/reader_state.h"
#include "tests/qt_modal.h"
#include "textview/lesson_view.h"

namespace {

// The metadata checks spell this day out as the track id /org/dayleaf/Day/2025_03_10, and one
// CmdNextDay later as 2025_03_11, so a new date here must be carried into those strings.
constexpr GregorianDate kDay{3, 10, 2025};  // 10 Adar 5785
// The limit for a single wait, not for a test. The waits look again every 10 ms, so a passing run
// goes on as soon as its condition holds.
constexpr int kClientTimeoutMs = 30000;

// A range line with the stored text's dash, a verse of two sentences, a verse of one.
std::vector<uint8_t> PlayerLesson(LessonId) {
    // The lesson gives four sentences to read: the range line, two in the first verse, one in the
    // second. The tests' counts depend on that, and the marked sentences leave out the verse
    // numbers. The literal is broken after \x96 because a hex escape takes in every hex digit that
    // follows, and the 2 would become part of it.
    return LessonBytes({{0xCC, 0,
                         "Psalm 1:1\x96"
                         "2"},
                        {0x81, 64, "1 Blessed is the man. He walks not with the wicked."},
                        {0x81, 64, "2 His delight is the law."}});
}

// The defaults describe a client that did not start or had to be killed: finished stays false and
// code stays -1, so a check for exit code 0 fails as well.
struct ClientRun {
    bool finished = false;
    int code = -1;
    QString out;
};

// Runs a client while the reader's loop answers it; never waits past the timeout.
ClientRun RunClient(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    ClientRun run;
    if (!p.waitForStarted(kClientTimeoutMs)) return run;
    QElapsedTimer t;
    // The player answers from this process, so the event loop has to turn while the client runs. A
    // blocking waitForFinished() here would leave the client waiting for a reply that could not be
    // sent; qWait() keeps the loop going between looks.
    t.start();
    while (p.state() != QProcess::NotRunning && t.elapsed() < kClientTimeoutMs) QTest::qWait(10);
    if (p.state() != QProcess::NotRunning) {
        // The killed process is waited for before its QProcess is destroyed. Whatever it printed
        // is dropped, and the caller sees finished == false.
        p.kill();
        p.waitForFinished();
        return run;
    }
    run.finished = true;
    run.code = p.exitCode();
    // Standard output only, without the closing newline, which lets callers compare whole answers
    // or use endsWith().
    run.out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    return run;
}

// SetUp prepares the home, the date and the lesson but starts no window. Each test does that
// itself, because one must first take the bus name and another has to run without a bus.
class MediaPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure inside Make() would only leave Make(); the wrapper makes SetUp stop too,
        // before anything is built on a missing home.
        ASSERT_NO_FATAL_FAILURE(home_.Make());
        SetFixedLocalDate(kDay);
        edition_ = std::make_unique<FixtureEdition>(PlayerLesson);
    }
    void TearDown() override {
        speech_.reset();
        // This also runs after a test that was skipped before starting the program, and after one
        // that already called FinishDayleaf() itself, so the call has to put up with having
        // nothing left to finish.
        FinishDayleaf();
        SetFixedLocalDate(std::nullopt);
        edition_.reset();
    }

    // The window with the recording engine, and its player once it is on the bus.
    DayleafWindow* Start() {
        // EXPECT and not ASSERT, since a fatal assertion can only return from a void function and
        // this one returns the window. A null window is passed on for NEEDS_PLAYERCTL to report.
        EXPECT_EQ(StartDayleaf(u""), -1);
        DayleafWindow* w = TheDayleafWindow();
        if (!w) return nullptr;
        speech_ = std::make_unique<ScopedService<RecordingSpeech>>();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
        QElapsedTimer t;
        // The player may appear some time after the window does. If it never does, the wait runs
        // out and the window is returned with a null Media(), which NEEDS_PLAYERCTL then turns
        // into a skip or a failure.
        t.start();
        while (!w->Media() && t.elapsed() < kClientTimeoutMs) QTest::qWait(10);
        return w;
    }
    // Valid only once speech_ is filled, which Start() does; before that it would dereference
    // null.
    RecordingSpeech& Speech() { return speech_->service; }

    // The sentence marked, as the view's bytes; empty without one.
    static std::string Marked() {
        // sayFrom and sayTo are byte offsets into the view's text, the end not included, so equal
        // offsets give an empty string. The bytes are the stored ones: expected strings need \x96
        // for the dash, not its UTF-8 form.
        const LessonView& v = *gReader.view;
        return std::string(reinterpret_cast<const char*>(v.text.data()) + v.sayFrom,
                           v.sayTo - v.sayFrom);
    }
    std::u16string LastSaid() {
        // Searches from the newest entry back and passes over requests that are not speech.
        // "say:Blessed is the man." gives "Blessed is the man." once the four characters of the
        // prefix are cut.
        for (auto a = Speech().asked.rbegin(); a != Speech().asked.rend(); ++a) {
            if (a->starts_with(u"say:")) return a->substr(4);
        }
        return u"";
    }

    ProgramHome home_;
    std::unique_ptr<FixtureEdition> edition_;
    std::unique_ptr<ScopedService<RecordingSpeech>> speech_;
};

// A macro because GTEST_SKIP and ASSERT_TRUE return from the function they stand in, which must be
// the test body. The order matters: a missing tool or bus skips the test first, and only then does
// a missing window or player count as a failure.
#define NEEDS_PLAYERCTL(w)                                                             \
    do {                                                                               \
        if (QStandardPaths::findExecutable("playerctl").isEmpty()) {                   \
            GTEST_SKIP() << "playerctl is missing (scripts/setup --test installs it)"; \
        }                                                                              \
        if (!QDBusConnection::sessionBus().isConnected()) {                            \
            GTEST_SKIP() << "no session bus (run under dbus-run-session)";             \
        }                                                                              \
        ASSERT_TRUE(w);                                                                \
        ASSERT_TRUE((w)->Media()) << "no player on the session bus";                   \
    } while (0)

// The -p option keeps other players on the same bus from answering. The name is fixed, so a reader
// under an instance name has to be addressed through RunClient().
ClientRun Playerctl(const QStringList& args) {
    return RunClient(QStringLiteral("playerctl"), QStringList{"-p", "dayleaf"} + args);
}

// "dayleaf xesam:title Psalm 1:1–2" lines, by key.
std::map<QString, QString> MetadataOf(const QString& out) {
    std::map<QString, QString> keys;
    for (const QString& line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // simplified() shrinks the padding between columns to single spaces. The first word is the
        // player, the second the key, and the rest is joined again as the value, so "dayleaf
        // xesam:artist   King James Version" gives "King James Version" under xesam:artist.
        const QStringList words = line.simplified().split(QLatin1Char(' '));
        if (words.size() < 3) continue;
        QString value = words.mid(2).join(QLatin1Char(' '));
        // An object path is shown as GLib writes one, in quotes.
        if (value.size() > 1 && value.startsWith('\'') && value.endsWith('\'')) {
            value = value.mid(1, value.size() - 2);
        }
        keys[words[1]] = value;
    }
    return keys;
}

}  // namespace

TEST_F(MediaPlayerTest, PlayerctlPlaysPausesStepsAndReadsTheMetadata) {
    DayleafWindow* w = Start();
    NEEDS_PLAYERCTL(w);
    EXPECT_TRUE(w->Media()->BusName() == QStringLiteral("org.mpris.MediaPlayer2.dayleaf"))
        << w->Media()->BusName().toStdString();
    // The steps form one sequence: each starts from the state the one before it left, so adding,
    // removing or moving a row changes what the later rows must expect.
    struct Step {
        QStringList command;
        const char* status;  // what playerctl status says afterwards
        std::string marked;  // the sentence marked then
        int says;            // utterances it began
    } steps[] = {
        {{"status"}, "Stopped", "", 0},
        {{"play"},
         "Playing",
         "Psalm 1:1\x96"
         "2",
         1},
        {{"next"}, "Playing", "Blessed is the man.", 1},
        {{"next"}, "Playing", "He walks not with the wicked.", 1},
        {{"pause"}, "Paused", "He walks not with the wicked.", 0},
        {{"pause"}, "Paused", "He walks not with the wicked.", 0},
        {{"play"}, "Playing", "He walks not with the wicked.", 1},  // from its start again
        {{"previous"}, "Playing", "Blessed is the man.", 1},
        {{"play-pause"}, "Paused", "Blessed is the man.", 0},
        {{"play-pause"}, "Playing", "Blessed is the man.", 1},
        {{"stop"}, "Stopped", "", 0},
    };
    // Counts over the whole record, which keeps growing; the loop takes the difference around each
    // step to get that step's own utterances.
    const auto says = [this] {
        return std::count_if(Speech().asked.begin(), Speech().asked.end(),
                             [](const std::u16string& a) { return a.starts_with(u"say:"); });
    };
    for (const Step& step : steps) {
        const std::string name = step.command.join(' ').toStdString();
        const auto before = says();
        const ClientRun run = Playerctl(step.command);
        ASSERT_TRUE(run.finished) << name;
        EXPECT_EQ(run.code, 0) << name;
        const ClientRun status = Playerctl({"status"});
        EXPECT_EQ(status.out.toStdString(), step.status) << name;
        EXPECT_EQ(Marked(), step.marked) << name;
        EXPECT_EQ(says() - before, step.says) << name;
        // Widening char by char is right only for plain ASCII, and the first play marks the range
        // line with its \x96 byte. Steps named play are therefore left out of the comparison.
        if (step.says > 0 && !step.marked.empty() && step.command[0] != "play") {
            EXPECT_EQ(LastSaid(), std::u16string(step.marked.begin(), step.marked.end())) << name;
        }
    }
    // The Go menu shows what the keys did.
    EXPECT_FALSE(w->CommandAction(CmdReadAloud)->isChecked());

    // The lesson's range, the shown text's name and the day, while reading and not.
    const std::span<const TextEntry> before = InstalledTexts();  // long-lived entries, or none
    static const TextEntry texts[] = {
        {"web", "World English Bible", "English", "Public domain", "", {}, {}},
        {"kjv", "King James Version", "English", "Public domain", "", {}, {}}};
    InstallTexts(texts);
    // Index 1 picks the second entry, so an artist taken from the first one would show up as a
    // wrong name.
    gReader.settings.text = 1;
    // The steps above ended with stop, so the first pass sees the metadata while nothing is read
    // and the second starts the reading itself.
    for (bool reading : {false, true}) {
        if (reading) {
            ASSERT_EQ(Playerctl({"play"}).code, 0);
        }
        const ClientRun run = Playerctl({"metadata"});
        ASSERT_TRUE(run.finished);
        const std::map<QString, QString> keys = MetadataOf(run.out);
        ASSERT_TRUE(keys.count("xesam:title")) << run.out.toStdString();
        // The title carries a real en dash (U+2013) where the lesson stores the single byte 0x96.
        EXPECT_EQ(keys.at("xesam:title"), QStringLiteral(u"Psalm 1:1–2"));
        ASSERT_TRUE(keys.count("xesam:artist")) << run.out.toStdString();
        const std::string text = "King James Version";
        EXPECT_EQ(keys.at("xesam:artist").toStdString(), text);
        EXPECT_EQ(keys.at("mpris:trackid"), QStringLiteral("/org/dayleaf/Day/2025_03_10"));
        // The artist is a list of names, as MPRIS has it.
        const ClientRun artist = Playerctl({"metadata", "--format", "{{artist}}"});
        EXPECT_EQ(artist.out.toStdString(), text);
    }
    InstallTexts(before);
}

TEST_F(MediaPlayerTest, CanGoNextAndPreviousAsTheyAreTrue) {
    DayleafWindow* w = Start();
    NEEDS_PLAYERCTL(w);
    // Asks the player afresh each time. An error reply or a timeout also comes out as false, so in
    // the loop the CanPlay check, which expects true, shows that the player is answering at all.
    const auto flag = [](const char* name) {
        return RunClient(QStringLiteral("dbus-send"),
                         {"--session", "--print-reply", "--dest=org.mpris.MediaPlayer2.dayleaf",
                          "/org/mpris/MediaPlayer2", "org.freedesktop.DBus.Properties.Get",
                          "string:org.mpris.MediaPlayer2.Player", QString("string:") + name})
            .out.endsWith("boolean true");
    };
    struct Case {
        const char* when;
        bool reading;
        int finished;  // utterances ended after the start
        bool next, previous, pause;
    } cases[] = {
        {"not reading", false, 0, false, false, false},
        {"on the first sentence", true, 0, true, true, true},
        {"on the last sentence", true, 3, false, true, true},
    };
    for (const Case& c : cases) {
        if (c.reading) {
            // CmdReadAloud would stop a reading that is under way, so it is sent only when none
            // is. The last case thus goes on from the first sentence, where the case before it
            // stayed.
            if (!ReadingAloud()) w->HandleCommand(CmdReadAloud);
            for (int i = 0; i < c.finished; ++i) ASSERT_TRUE(Speech().Finish()) << c.when;
        }
        EXPECT_TRUE(flag("CanPlay")) << c.when;
        EXPECT_EQ(flag("CanGoNext"), c.next) << c.when;
        EXPECT_EQ(flag("CanGoPrevious"), c.previous) << c.when;
        EXPECT_EQ(flag("CanPause"), c.pause) << c.when;
    }
    ASSERT_EQ(Marked(), "His delight is the law.");
    // At the last sentence a next does nothing; the reading goes on there.
    EXPECT_EQ(Playerctl({"next"}).finished, true);
    EXPECT_TRUE(ReadingAloud());
    EXPECT_EQ(Marked(), "His delight is the law.");
    // An engine that cannot speak: nothing to play.
    w->HandleCommand(CmdReadAloud);
    Speech().unavailable = u"No audio device.";
    // Returns the reader to not having asked the engine, so CanPlay is still true below although
    // the engine already refuses; the refusal becomes known only through Play.
    ForgetSpeechAnswer();
    EXPECT_TRUE(flag("CanPlay")) << "not yet asked: Play will tell";
    // Play answers the call at once and then says why in a message; from then on the engine's
    // answer is known and there is nothing to play.
    BoxAnswerer boxes;
    // The box answerer is already in place, as the message may come up while this client is still
    // running.
    const ClientRun play = Playerctl({"play"});
    EXPECT_TRUE(play.finished);
    QElapsedTimer t;
    t.start();
    while (boxes.seen.empty() && t.elapsed() < kClientTimeoutMs) QTest::qWait(10);
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_TRUE(boxes.seen[0].text.contains("No audio device."))
        << boxes.seen[0].text.toStdString();
    EXPECT_FALSE(ReadingAloud());
    EXPECT_FALSE(flag("CanPlay"));
}

TEST_F(MediaPlayerTest, ChangesMadeInTheWindowAreToldAsTheyHappen) {
    DayleafWindow* w = Start();
    NEEDS_PLAYERCTL(w);
    QProcess follow;
    // With --follow the client keeps running and prints a line for each change, so it cannot go
    // through RunClient(), which waits for the exit.
    follow.start(QStringLiteral("playerctl"), {"-p", "dayleaf", "--follow", "status"});
    ASSERT_TRUE(follow.waitForStarted(kClientTimeoutMs));
    QString seen;
    const auto waitFor = [&](const QString& status) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < kClientTimeoutMs) {
            seen += QString::fromUtf8(follow.readAllStandardOutput());
            // Compares the whole last line, so a half-received word does not match. Each status
            // waited for differs from the one before it, so an older line cannot satisfy the wait.
            if (seen.split('\n', Qt::SkipEmptyParts).endsWith(status)) return true;
            QTest::qWait(10);
        }
        return false;
    };
    EXPECT_TRUE(waitFor("Stopped")) << seen.toStdString();
    struct Case {
        const char* what;
        uint16_t command;
        const char* told;
    } cases[] = {
        {"Read Aloud", CmdReadAloud, "Playing"},
        {"Pause Reading", CmdPauseReading, "Paused"},
        {"Resume Reading", CmdPauseReading, "Playing"},
        {"Read Aloud again stops", CmdReadAloud, "Stopped"},
    };
    for (const Case& c : cases) {
        w->HandleCommand(c.command);
        EXPECT_TRUE(waitFor(c.told)) << c.what << ": " << seen.toStdString();
    }
    // The reading's end, at the engine's word.
    w->HandleCommand(CmdReadAloud);
    EXPECT_TRUE(waitFor("Playing")) << seen.toStdString();
    // Ends utterance after utterance until the reading stops by itself. The loop also stops if the
    // engine has nothing to finish, so it cannot spin forever.
    while (ReadingAloud() && Speech().Finish()) {}
    EXPECT_TRUE(waitFor("Stopped")) << "the lesson's end: " << seen.toStdString();
    follow.kill();
    follow.waitForFinished();

    // Another day shown: its track.
    QProcess track;
    track.start(QStringLiteral("playerctl"),
                {"-p", "dayleaf", "--follow", "metadata", "--format", "{{mpris:trackid}}"});
    ASSERT_TRUE(track.waitForStarted(kClientTimeoutMs));
    const auto waitForTrack = [&](const QString& id) {
        QString out;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < kClientTimeoutMs) {
            out += QString::fromUtf8(track.readAllStandardOutput());
            // Output is gathered anew in each call and may hold several lines; finding the id
            // anywhere is enough because the two days' ids differ.
            if (out.contains(id)) return true;
            QTest::qWait(10);
        }
        ADD_FAILURE() << "told: " << out.toStdString();
        return false;
    };
    EXPECT_TRUE(waitForTrack("/org/dayleaf/Day/2025_03_10"));
    w->HandleCommand(CmdNextDay);
    EXPECT_TRUE(waitForTrack("/org/dayleaf/Day/2025_03_11"));
    track.kill();
    track.waitForFinished();
}

TEST_F(MediaPlayerTest, RaiseBringsTheWindowBackAndTheRootSaysWhoItIs) {
    DayleafWindow* w = Start();
    NEEDS_PLAYERCTL(w);
    // Reads from the root interface, not the .Player one, and returns the full reply so that a
    // failed check can print it.
    const auto get = [](const char* name) {
        return RunClient(QStringLiteral("dbus-send"),
                         {"--session", "--print-reply", "--dest=org.mpris.MediaPlayer2.dayleaf",
                          "/org/mpris/MediaPlayer2", "org.freedesktop.DBus.Properties.Get",
                          "string:org.mpris.MediaPlayer2", QString("string:") + name})
            .out;
    };
    EXPECT_TRUE(get("Identity").endsWith("string \"Dayleaf\"")) << get("Identity").toStdString();
    EXPECT_TRUE(get("CanRaise").endsWith("boolean true"));
    w->showMinimized();
    QElapsedTimer t;
    t.start();
    while (!w->isMinimized() && t.elapsed() < kClientTimeoutMs) QTest::qWait(10);
    // Without this the final check could pass on a window that had never been minimized.
    ASSERT_TRUE(w->isMinimized());
    const ClientRun raise =
        RunClient(QStringLiteral("dbus-send"),
                  {"--session", "--print-reply", "--dest=org.mpris.MediaPlayer2.dayleaf",
                   "/org/mpris/MediaPlayer2", "org.mpris.MediaPlayer2.Raise"});
    EXPECT_EQ(raise.code, 0) << raise.out.toStdString();
    // The client's exit shows only that the call was answered; the window's state may change
    // later, so it is polled.
    t.restart();
    while (w->isMinimized() && t.elapsed() < kClientTimeoutMs) QTest::qWait(10);
    EXPECT_FALSE(w->isMinimized());
}

TEST_F(MediaPlayerTest, ASecondReaderTakesAnInstanceName) {
    // Another reader already holds the player's name on this bus.
    QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "other");
    if (!other.isConnected()) GTEST_SKIP() << "no session bus (run under dbus-run-session)";
    // A bus name belongs to a connection, so this separate one counts as another program although
    // it lives in this process. It must hold the name before Start(), when the player takes its
    // own.
    ASSERT_TRUE(other.registerService(QStringLiteral("org.mpris.MediaPlayer2.dayleaf")));
    DayleafWindow* w = Start();
    NEEDS_PLAYERCTL(w);
    // Kept as a copy, since it is needed after the window and its player are gone.
    const QString name = w->Media()->BusName();
    EXPECT_TRUE(name.startsWith(QStringLiteral("org.mpris.MediaPlayer2.dayleaf.instance")))
        << name.toStdString();
    const ClientRun list = RunClient(QStringLiteral("playerctl"), {"-l"});
    // playerctl lists players without the common org.mpris.MediaPlayer2. prefix, so it is cut off
    // here, leaving a name that begins with dayleaf.instance.
    EXPECT_TRUE(
        list.out.split('\n').contains(name.mid(QStringLiteral("org.mpris.MediaPlayer2.").size())))
        << list.out.toStdString();
    // It answers under its own name.
    const ClientRun play =
        RunClient(QStringLiteral("playerctl"),
                  {"-p", name.mid(QStringLiteral("org.mpris.MediaPlayer2.").size()), "play"});
    EXPECT_EQ(play.code, 0);
    EXPECT_TRUE(ReadingAloud());
    other.unregisterService(QStringLiteral("org.mpris.MediaPlayer2.dayleaf"));
    QDBusConnection::disconnectFromBus("other");
    // Gone with its window: the name is free again.
    FinishDayleaf();
    EXPECT_FALSE(QDBusConnection::sessionBus().interface()->isServiceRegistered(name));
}

TEST_F(MediaPlayerTest, WithoutASessionBusNothingIsOfferedAndReadingWorks) {
    if (QDBusConnection::sessionBus().isConnected()) {
        GTEST_SKIP() << "a session bus is here (the test runs again without one)";
    }
    // Start() is not used, because it would wait its full 30 seconds for a player that does not
    // come without a bus.
    ASSERT_EQ(StartDayleaf(u""), -1);
    DayleafWindow* w = TheDayleafWindow();
    ASSERT_TRUE(w);
    speech_ = std::make_unique<ScopedService<RecordingSpeech>>();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    // An absence cannot be polled for, so the loop turns for a fixed time in which a player could
    // have appeared.
    QTest::qWait(200);
    EXPECT_EQ(w->Media(), nullptr);
    w->HandleCommand(CmdReadAloud);
    EXPECT_TRUE(ReadingAloud());
    EXPECT_EQ(Marked(),
              "Psalm 1:1\x96"
              "2");
}
