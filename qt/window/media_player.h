// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The reading aloud as a media player on the session bus (MPRIS), so that the desktop's media
// keys, its sound menu and the lock screen can play, pause and step it a sentence at a time.
#pragma once
#ifndef DAYLEAF_SEES_QT_WINDOW
#error "qt/window/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <QDBusAbstractAdaptor>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class DayleafWindow;

// What the player tells of the reading; compared to find what changed.
struct MediaPlayerState {
    QString status;   // "Playing", "Paused" or "Stopped"
    QString title;    // the lesson's range line
    QString artist;   // the shown text's name
    QString trackId;  // an object path naming the day
    bool canPlay = false;
    bool canPause = false;
    bool canGoNext = false;
    bool canGoPrevious = false;
    friend bool operator==(const MediaPlayerState&, const MediaPlayerState&) = default;
};

// The reading as it stands now.
MediaPlayerState CurrentMediaPlayerState();

class MediaPlayer final : public QObject {
    Q_OBJECT
public:
    // Offers the player for `window` on the session bus, under the player's own name or, when
    // another reader holds that, one with an instance suffix. Null, and nothing offered, without
    // a session bus.
    static MediaPlayer* Offer(DayleafWindow& window);
    ~MediaPlayer() override;

    // Tells the bus what changed since the last time (nothing when nothing did).
    void Refresh();
    const QString& BusName() const { return name_; }
    DayleafWindow& Window() { return window_; }
    const MediaPlayerState& Shown() const { return shown_; }

private:
    MediaPlayer(DayleafWindow& window, QObject* parent);

    DayleafWindow& window_;
    QString name_;
    MediaPlayerState shown_;
};

// org.mpris.MediaPlayer2: who the player is.
class MediaPlayerRoot final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ CanQuit)
    Q_PROPERTY(bool CanRaise READ CanRaise)
    Q_PROPERTY(bool HasTrackList READ HasTrackList)
    Q_PROPERTY(QString Identity READ Identity)
    Q_PROPERTY(QString DesktopEntry READ DesktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ SupportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ SupportedMimeTypes)
public:
    explicit MediaPlayerRoot(MediaPlayer* player);
    bool CanQuit() const { return false; }
    bool CanRaise() const { return true; }
    bool HasTrackList() const { return false; }
    QString Identity() const;
    QString DesktopEntry() const;
    QStringList SupportedUriSchemes() const { return {}; }
    QStringList SupportedMimeTypes() const { return {}; }

public slots:
    void Raise();
    // The reader is quit from its own window, where what is unsaved can be asked about.
    void Quit() {}

private:
    MediaPlayer* player_;
};

// org.mpris.MediaPlayer2.Player: the reading itself, a sentence a track.
class MediaPlayerControls final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ PlaybackStatus)
    Q_PROPERTY(double Rate READ Rate)
    Q_PROPERTY(double MinimumRate READ Rate)
    Q_PROPERTY(double MaximumRate READ Rate)
    Q_PROPERTY(QVariantMap Metadata READ Metadata)
    Q_PROPERTY(double Volume READ Volume)
    Q_PROPERTY(qlonglong Position READ Position)
    Q_PROPERTY(bool CanGoNext READ CanGoNext)
    Q_PROPERTY(bool CanGoPrevious READ CanGoPrevious)
    Q_PROPERTY(bool CanPlay READ CanPlay)
    Q_PROPERTY(bool CanPause READ CanPause)
    Q_PROPERTY(bool CanSeek READ CanSeek)
    Q_PROPERTY(bool CanControl READ CanControl)
public:
    explicit MediaPlayerControls(MediaPlayer* player);
    QString PlaybackStatus() const { return CurrentMediaPlayerState().status; }
    double Rate() const { return 1.0; }
    QVariantMap Metadata() const;
    double Volume() const;
    qlonglong Position() const { return 0; }
    bool CanGoNext() const { return CurrentMediaPlayerState().canGoNext; }
    bool CanGoPrevious() const { return CurrentMediaPlayerState().canGoPrevious; }
    bool CanPlay() const { return CurrentMediaPlayerState().canPlay; }
    bool CanPause() const { return CurrentMediaPlayerState().canPause; }
    bool CanSeek() const { return false; }
    bool CanControl() const { return true; }

public slots:
    void Play();
    void Pause();
    void PlayPause();
    void Stop();
    void Next();
    void Previous();
    // Sentences have no clock to seek on.
    void Seek(qlonglong) {}
    void SetPosition(const QDBusObjectPath&, qlonglong) {}
    void OpenUri(const QString&) {}

signals:
    void Seeked(qlonglong position);

private:
    MediaPlayer* player_;
};

// The metadata map of a state, as the bus carries it.
QVariantMap MediaPlayerMetadata(const MediaPlayerState& state);
