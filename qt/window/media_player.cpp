// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The MPRIS player over the read-aloud: its calls go through the window's commands, so that the
// Go menu shows what a media key did, and every change is told in PropertiesChanged.
#include "qt/window/media_player.h"

#include <unistd.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QGuiApplication>
#include <QTimer>
#include <algorithm>

#include "calendar/hebrew_calendar.h"
#include "platform/speech.h"
#include "platform/windows1252.h"
#include "qt/window/main_window.h"
#include "resources/texts.h"
#include "shell/commands.h"
#include "shell/read_aloud.h"
#include "state/reader_state.h"
#include "textview/lesson_view.h"
#include "textview/search_list.h"

namespace {

// Turns the state of the read-aloud into what a media player shows on the session bus, and turns
// bus calls back into window commands. CurrentMediaPlayerState builds a fresh snapshot from the
// global reader state. The property getters that tell of the reading answer from such a snapshot,
// while Refresh compares one with the last announced and signals the difference. Offer must export
// the object and win a bus name before a player exists for the window. Each control slot ends in
// Refresh, directly or through the slot it calls.
const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kName = QStringLiteral("org.mpris.MediaPlayer2.dayleaf");
const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
// The track of a player with nothing to play.
const QString kNoTrack = QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack");

// A paused reading still counts as ReadingAloud, so both have to be asked.
bool Playing() { return ReadingAloud() && !ReadingPaused(); }

// Whether a step forward finds a sentence: one more in this piece, or a text piece after it.
bool SentenceAhead() {
    const ReadAloud& reading = gReader.readAloud;
    if (!reading.active || reading.current >= reading.pieces.size()) return false;
    const SpokenPiece& piece = reading.pieces[reading.current];
    // With three sentences, sentence 1 gives 2 < 3 and there is one ahead; sentence 2 gives 3 < 3,
    // and the later pieces decide.
    if (piece.kind == SpokenKind::Text && reading.sentence + 1 < piece.sentences.size()) {
        return true;
    }
    // The check above keeps current below the size, so the start of this range is at most end().
    // Pieces of other kinds are passed over.
    return std::any_of(reading.pieces.begin() + static_cast<std::ptrdiff_t>(reading.current) + 1,
                       reading.pieces.end(),
                       [](const SpokenPiece& p) { return p.kind == SpokenKind::Text; });
}

// Whether Play would start a reading: a lesson shown and an engine that has not said it cannot
// speak. The engine is not asked here, which would wake it at every start; one not yet asked is
// given the benefit, and a refusal is shown when Play comes.
bool CanStart() {
    const LessonView* view = gReader.view.get();
    if (!view || !view->text || !InstalledSpeechService()) return false;
    const SpeechAnswer answer = KeptSpeechAnswer();
    return !answer.known || answer.unavailable.empty();
}

QString Windows1252Text(const std::string& bytes) {
    QString out;
    out.reserve(static_cast<qsizetype>(bytes.size()));
    // The cast comes first because char may be signed: byte 0xE9 must be looked up as 233, not as
    // -23.
    for (const char c : bytes) out.append(QChar(Windows1252ToUnicode(static_cast<uint8_t>(c))));
    return out;
}

}  // namespace

MediaPlayerState CurrentMediaPlayerState() {
    MediaPlayerState s;
    const bool reading = ReadingAloud();
    s.status = !reading          ? QStringLiteral("Stopped")
               : ReadingPaused() ? QStringLiteral("Paused")
                                 : QStringLiteral("Playing");
    const LessonView* view = gReader.view.get();
    // Without a lesson the trackId stays empty, which MediaPlayerMetadata takes to mean that there
    // is no track.
    if (view && view->text) {
        s.title = Windows1252Text(RangeLine(view->text.span())).trimmed();
        const std::span<const TextEntry> texts = InstalledTexts();
        const size_t text = static_cast<size_t>(gReader.settings.text);
        // A setting outside the installed list leaves the artist empty, and the metadata then
        // omits it.
        if (gReader.settings.text >= 0 && text < texts.size()) {
            const std::string_view name = texts[text].name;
            s.artist = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
        }
        // The day being read can differ from the day shown, so a running reading names its own.
        const GregorianDate date =
            FixedToGregorian(reading ? gReader.readAloud.day : gReader.day.fixedDay);
        // 5 March 2024 gives /org/dayleaf/Day/2024_03_05. Underscores part the numbers because a
        // D-Bus object path allows no hyphens or dots.
        s.trackId = QStringLiteral("/org/dayleaf/Day/%1_%2_%3")
                        .arg(date.year, 4, 10, QLatin1Char('0'))
                        .arg(date.month, 2, 10, QLatin1Char('0'))
                        .arg(date.day, 2, 10, QLatin1Char('0'));
    }
    s.canPlay = reading || CanStart();
    s.canPause = reading;
    s.canGoNext = SentenceAhead();
    s.canGoPrevious = reading;
    return s;
}

QVariantMap MediaPlayerMetadata(const MediaPlayerState& state) {
    QVariantMap map;
    if (state.trackId.isEmpty()) {
        // Wrapped as QDBusObjectPath so that it travels as an object path; a plain QString would
        // go out with the string type.
        map.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(kNoTrack)));
        return map;
    }
    map.insert(QStringLiteral("mpris:trackid"),
               QVariant::fromValue(QDBusObjectPath(state.trackId)));
    if (!state.title.isEmpty()) map.insert(QStringLiteral("xesam:title"), state.title);
    if (!state.artist.isEmpty()) {
        // MPRIS defines the artist as a list of strings, even when there is one.
        map.insert(QStringLiteral("xesam:artist"), QStringList{state.artist});
    }
    return map;
}

MediaPlayer::MediaPlayer(DayleafWindow& window, QObject* parent)
    : QObject(parent), window_(window) {
    // The adaptors have to be on the heap: they are children of this object, which deletes them,
    // and ExportAdaptors finds them through it.
    new MediaPlayerRoot(this);
    new MediaPlayerControls(this);
}

MediaPlayer* MediaPlayer::Offer(DayleafWindow& window) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()) return nullptr;
    auto* player = new MediaPlayer(window, &window);
    // The object is exported before a name is claimed, so whoever sees the name appear finds the
    // player already there.
    if (!bus.registerObject(kPath, player, QDBusConnection::ExportAdaptors)) {
        delete player;
        return nullptr;
    }
    // A reader on another display holds the plain name: this one takes its process's suffix,
    // the form MPRIS gives for a second instance.
    for (const QString& name :
         {kName, kName + QStringLiteral(".instance") + QString::number(getpid())}) {
        // Without queueing, a taken name is refused at once and the loop goes on to the next:
        // process 4321 would try org.mpris.MediaPlayer2.dayleaf.instance4321.
        const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
            bus.interface()->registerService(name, QDBusConnectionInterface::DontQueueService,
                                             QDBusConnectionInterface::DontAllowReplacement);
        if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
            player->name_ = name;
            break;
        }
    }
    if (player->name_.isEmpty()) {
        // Done by hand, since the destructor withdraws the object only when a name was won.
        bus.unregisterObject(kPath);
        delete player;
        return nullptr;
    }
    // The baseline for the first Refresh, which then signals only what changed after the offer.
    player->shown_ = CurrentMediaPlayerState();
    return player;
}

MediaPlayer::~MediaPlayer() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!name_.isEmpty() && bus.isConnected()) {
        bus.unregisterService(name_);
        bus.unregisterObject(kPath);
    }
}

void MediaPlayer::Refresh() {
    const MediaPlayerState now = CurrentMediaPlayerState();
    if (now == shown_) return;
    QVariantMap changed;
    if (now.status != shown_.status) changed.insert(QStringLiteral("PlaybackStatus"), now.status);
    // Metadata is a single property on the bus, so a change in one of its parts sends the whole
    // map again.
    if (now.title != shown_.title || now.artist != shown_.artist || now.trackId != shown_.trackId) {
        changed.insert(QStringLiteral("Metadata"), MediaPlayerMetadata(now));
    }
    const auto flag = [&](const char* name, bool was, bool is) {
        if (was != is) changed.insert(QString::fromLatin1(name), is);
    };
    flag("CanPlay", shown_.canPlay, now.canPlay);
    flag("CanPause", shown_.canPause, now.canPause);
    flag("CanGoNext", shown_.canGoNext, now.canGoNext);
    flag("CanGoPrevious", shown_.canGoPrevious, now.canGoPrevious);
    shown_ = now;
    QDBusMessage signal =
        QDBusMessage::createSignal(kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                   QStringLiteral("PropertiesChanged"));
    // The last list is for properties named as changed without a value; it is empty because the
    // map carries the new values.
    signal << kPlayerInterface << changed << QStringList();
    QDBusConnection::sessionBus().send(signal);
}

MediaPlayerRoot::MediaPlayerRoot(MediaPlayer* player)
    : QDBusAbstractAdaptor(player), player_(player) {}

QString MediaPlayerRoot::Identity() const { return QStringLiteral("Dayleaf"); }

QString MediaPlayerRoot::DesktopEntry() const { return QGuiApplication::desktopFileName(); }

void MediaPlayerRoot::Raise() {
    DayleafWindow& w = player_->Window();
    if (w.Destroyed()) return;
    // Raising alone does not bring a minimized window back.
    if (w.isMinimized()) w.showNormal();
    w.raise();
    w.activateWindow();
}

MediaPlayerControls::MediaPlayerControls(MediaPlayer* player)
    : QDBusAbstractAdaptor(player), player_(player) {}

QVariantMap MediaPlayerControls::Metadata() const {
    return MediaPlayerMetadata(CurrentMediaPlayerState());
}

double MediaPlayerControls::Volume() const {
    // The setting is a percentage and the bus wants a fraction: 35 gives 0.35, and 140 is held to
    // 1.0.
    return std::clamp(gReader.settings.speechVolume, 0, 100) / 100.0;
}

void MediaPlayerControls::Play() {
    DayleafWindow& w = player_->Window();
    if (ReadingPaused()) {
        // The same command pauses and resumes, so it is sent here only when paused.
        w.HandleCommand(CmdPauseReading);
    } else if (!ReadingAloud()) {
        // A start that cannot be is told in a message, after the call is answered: a modal box
        // inside the call would hold the caller until it closed.
        if (StartReadingAloud(w)) {
            // This start did not pass through HandleCommand, so the menu item is updated here.
            w.UpdateReadAloudItem();
        } else {
            // The window is the timer's context, so the call is dropped if the window goes first.
            // The state is asked again because CmdReadAloud also stops a reading, and one may have
            // begun meanwhile.
            QTimer::singleShot(0, &w, [&w] {
                if (!ReadingAloud()) w.HandleCommand(CmdReadAloud);
            });
        }
    }
    player_->Refresh();
}

void MediaPlayerControls::Pause() {
    // Without the test, a Pause while already paused would resume the reading.
    if (Playing()) player_->Window().HandleCommand(CmdPauseReading);
    player_->Refresh();
}

void MediaPlayerControls::PlayPause() {
    // Paused and stopped both go to Play, which tells resuming from starting.
    if (Playing()) {
        Pause();
    } else {
        Play();
    }
}

void MediaPlayerControls::Stop() {
    // The command toggles, so a Stop with nothing being read must not send it: that would start a
    // reading.
    if (ReadingAloud()) player_->Window().HandleCommand(CmdReadAloud);
    player_->Refresh();
}

void MediaPlayerControls::Next() {
    // Stepping is passed on while paused as well; with no reading there is no sentence to step
    // from.
    if (ReadingAloud()) player_->Window().HandleCommand(CmdSentenceNext);
    player_->Refresh();
}

void MediaPlayerControls::Previous() {
    if (ReadingAloud()) player_->Window().HandleCommand(CmdSentenceBack);
    player_->Refresh();
}
