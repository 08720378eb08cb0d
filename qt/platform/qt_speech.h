// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The speech service on Qt's speech module: speech-dispatcher when its daemon answers, else
// Flite, which needs none. The engine is made on first use, not at start-up.
#pragma once
#ifndef DAYLEAF_SEES_QT_PLATFORM
#error "qt/platform/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <memory>
#include <mutex>

#include "platform/speech.h"

class QTextToSpeech;

class QtSpeech final : public QObject, public SpeechService {
    Q_OBJECT
public:
    QtSpeech();
    ~QtSpeech() override;

    // Both ask the engines on the calling thread, with engines of that thread's own, and keep
    // which engine can speak for the GUI thread's.
    std::u16string Unavailable() override;
    std::vector<std::u16string> Voices() override;
    std::u16string TakeFailure() override;
    void SetVoice(std::u16string_view voice, std::string_view language, int rate,
                  int volume) override;
    void Say(std::u16string_view text) override;
    void Pause(int ms) override;
    void Stop() override;

private:
    // Tries the engines in turn on the calling thread; keeps the first that can speak.
    void Probe();
    // The GUI thread's engine, made (again, after a failure) of the one the probe kept.
    QTextToSpeech* Engine();
    void OnState(int state);

    std::unique_ptr<QTextToSpeech> engine_;
    QString ownVoice_;     // the voice the engine came with: "the engine's own"
    std::mutex probed_;    // guards the four below, which a probe on another thread writes
    QString working_;      // the engine that can speak, by name; empty: none
    QString trialVoice_;   // its voice that spoke in the trial, when its own did not
    QString why_;          // why there is no engine that can speak
    QStringList voices_;   // its voices
    QString failure_;      // why the last utterance failed, until Unavailable tells it
    QTimer pause_;         // a silence in progress
    bool saying_ = false;  // an utterance was handed over and has not ended
    bool heard_ = false;   // the engine has begun it
};

QtSpeech& QtSpeechService();
