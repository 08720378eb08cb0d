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
#include <QTimer>
#include <memory>

#include "platform/speech.h"

class QTextToSpeech;

class QtSpeech final : public QObject, public SpeechService {
    Q_OBJECT
public:
    QtSpeech();
    ~QtSpeech() override;

    std::u16string Unavailable() override;
    std::vector<std::u16string> Voices() override;
    void SetVoice(std::u16string_view voice, std::string_view language, int rate,
                  int volume) override;
    void Say(std::u16string_view text) override;
    void Pause(int ms) override;
    void Stop() override;

private:
    // The engine, made (again, after a failure) when there is none that works.
    QTextToSpeech* Engine();
    void OnState(int state);

    std::unique_ptr<QTextToSpeech> engine_;
    QString ownVoice_;     // the voice the engine came with: "the engine's own"
    QString why_;          // why there is no engine that can speak
    QString failure_;      // why the last utterance failed, until Unavailable tells it
    QTimer pause_;         // a silence in progress
    bool saying_ = false;  // an utterance was handed over and has not ended
    bool heard_ = false;   // the engine has begun it
};

QtSpeech& QtSpeechService();
