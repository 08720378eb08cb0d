// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The speech service on QTextToSpeech.
#include "qt/platform/qt_speech.h"

#include <QEventLoop>
#include <QTextToSpeech>
#include <QVoice>
#include <algorithm>
#include <utility>

#include "qt/platform/qt_text.h"

namespace {

// In the order they are tried: the desktop's speech service first.
const char* const kEngines[] = {"speechd", "flite"};

// What the engine says is wrong with it, or empty when it says nothing is. Its words are what
// count: Qt 6.4's Flite reports an error reason (and some builds an error state) with no words
// while it is ready and speaks, and its real failures ("No audio device available") come with
// words.
QString StatedProblem(const QTextToSpeech& engine) {
    const QString why = engine.errorString();
    if (!why.isEmpty()) return why;
    if (engine.availableVoices().isEmpty()) return TrQ("it has no voice");
    return {};
}

bool ReportsTrouble(const QTextToSpeech& engine) {
    return engine.state() == QTextToSpeech::Error ||
           engine.errorReason() != QTextToSpeech::ErrorReason::NoError;
}

// For an engine that reports trouble without words: whether a silent utterance is heard to its
// end. Runs a loop of its own on the calling thread for a few seconds at most. A word rather
// than a point: Flite's "awb" voice fails short utterances on some outputs, a point included.
QString SilentTrial(QTextToSpeech& engine) {
    QEventLoop loop;
    bool began = false;
    bool ended = false;
    bool failed = false;
    QObject::connect(&engine, &QTextToSpeech::stateChanged, &loop, [&](QTextToSpeech::State state) {
        if (state == QTextToSpeech::Speaking) {
            began = true;
        } else if (state == QTextToSpeech::Ready && began) {
            ended = true;
            loop.quit();
        } else if (state == QTextToSpeech::Error) {
            failed = true;
        }
    });
    QTimer::singleShot(4000, &loop, &QEventLoop::quit);
    engine.setVolume(0.0);
    engine.say(QStringLiteral("Hello."));
    // After a failure Flite comes back to Ready with the reason: waited for, since its audio
    // thread must be done before the engine goes.
    loop.exec();
    if (ended && !failed) return {};
    if (!ended) engine.stop();
    const QString why = engine.errorString();
    if (!why.isEmpty()) return why;
    return began ? TrQ("it did not finish a test utterance")
                 : TrQ("it did not say a test utterance");
}

// The trial with the engine's own voice, then with each other one, an engine of its own for
// each, until one speaks; *voice gets the name of the one that did (empty: the engine's own).
QString TrialOfVoices(const QString& name, QString* voice) {
    voice->clear();
    QString first;
    QStringList others;
    {
        QTextToSpeech engine(name);
        first = SilentTrial(engine);
        if (first.isEmpty()) return {};
        const QString own = engine.voice().name();
        for (const QVoice& v : engine.availableVoices()) {
            if (v.name() != own) others << v.name();
        }
    }
    for (const QString& other : others) {
        QTextToSpeech engine(name);
        for (const QVoice& v : engine.availableVoices()) {
            if (v.name() == other) engine.setVoice(v);
        }
        if (SilentTrial(engine).isEmpty()) {
            *voice = other;
            return {};
        }
    }
    return first;
}

}  // namespace

QtSpeech::QtSpeech() {
    pause_.setSingleShot(true);
    connect(&pause_, &QTimer::timeout, this, [] { NotifySpeechDone(true); });
}

QtSpeech::~QtSpeech() = default;

void QtSpeech::Probe() {
    const QStringList present = QTextToSpeech::availableEngines();
    QStringList problems;
    for (const char* name : kEngines) {
        const QString engineName = QString::fromLatin1(name);
        if (!present.contains(engineName)) continue;
        auto engine = std::make_unique<QTextToSpeech>(engineName);
        QString problem = StatedProblem(*engine);
        QString voice;
        if (problem.isEmpty() && ReportsTrouble(*engine)) {
            engine.reset();  // one engine at a time: Flite's share one audio output
            problem = TrialOfVoices(engineName, &voice);
            if (problem.isEmpty()) engine = std::make_unique<QTextToSpeech>(engineName);
        }
        if (!problem.isEmpty()) {
            problems << engineName + QStringLiteral(": ") + problem;
            continue;
        }
        QStringList voices;
        for (const QVoice& v : engine->availableVoices()) voices << v.name();
        const std::lock_guard<std::mutex> hold(probed_);
        working_ = engineName;
        trialVoice_ = voice;
        why_.clear();
        voices_ = voices;
        return;
    }
    const std::lock_guard<std::mutex> hold(probed_);
    working_.clear();
    voices_.clear();
    why_ = present.isEmpty() ? QStringLiteral(
                                   "No speech engine is installed (Debian packages "
                                   "qt6-speech-flite-plugin or qt6-speech-speechd-plugin).")
                             : TrQ("No speech engine can speak now (") +
                                   problems.join(QStringLiteral("; ")) + QStringLiteral(").");
}

QTextToSpeech* QtSpeech::Engine() {
    if (engine_) return engine_.get();
    QString name;
    QString trialVoice;
    {
        const std::lock_guard<std::mutex> hold(probed_);
        name = working_;
        trialVoice = trialVoice_;
    }
    if (name.isEmpty()) return nullptr;
    auto engine = std::make_unique<QTextToSpeech>(name);
    // The probe has heard this engine speak; only words of a failure since count against it.
    const QString problem = StatedProblem(*engine);
    if (!problem.isEmpty()) {
        const std::lock_guard<std::mutex> hold(probed_);
        working_.clear();
        why_ = TrQ("No speech engine can speak now (") + name + QStringLiteral(": ") + problem +
               QStringLiteral(").");
        return nullptr;
    }
    connect(engine.get(), &QTextToSpeech::stateChanged, this,
            [this](QTextToSpeech::State state) { OnState(state); });
    // The engine's own voice is the one its trial was heard in.
    if (!trialVoice.isEmpty()) {
        for (const QVoice& v : engine->availableVoices()) {
            if (v.name() == trialVoice) engine->setVoice(v);
        }
    }
    engine_ = std::move(engine);
    ownVoice_ = engine_->voice().name();
    return engine_.get();
}

void QtSpeech::OnState(int state) {
    if (!saying_) return;
    if (state == QTextToSpeech::Speaking) {
        heard_ = true;
    } else if (state == QTextToSpeech::Ready && heard_) {
        saying_ = false;
        NotifySpeechDone(true);
    } else if (state == QTextToSpeech::Error) {
        saying_ = false;
        // Flite tells why only after its error state (an audio underrun under a heavy load).
        const QString why = engine_->errorString();
        failure_ = why.isEmpty() ? QStringLiteral(
                                       "The speech engine stopped without saying why; "
                                       "the audio output may have been too slow.")
                                 : TrQ("The speech engine stopped: ") + why;
        // Made again on the next use: the audio device may be back by then.
        engine_.release()->deleteLater();
        NotifySpeechDone(false);
    }
}

std::u16string QtSpeech::Unavailable() {
    Probe();
    const std::lock_guard<std::mutex> hold(probed_);
    return FromQString(why_);
}

std::vector<std::u16string> QtSpeech::Voices() {
    // Those of the last probe: the answer is asked for as Unavailable, then Voices.
    bool asked = false;
    {
        const std::lock_guard<std::mutex> hold(probed_);
        asked = !working_.isEmpty() || !why_.isEmpty();
    }
    if (!asked) Probe();
    std::vector<std::u16string> names;
    const std::lock_guard<std::mutex> hold(probed_);
    for (const QString& v : voices_) names.push_back(FromQString(v));
    return names;
}

std::u16string QtSpeech::TakeFailure() { return FromQString(std::exchange(failure_, QString())); }

void QtSpeech::SetVoice(std::u16string_view voice, std::string_view language, int rate,
                        int volume) {
    QTextToSpeech* engine = Engine();
    if (!engine) return;
    QString wanted = ToQString(voice);
    if (wanted.isEmpty() && !language.empty()) {
        // No voice chosen: the engine's own for the text's language, when it speaks it.
        const QLocale::Language lang =
            QLocale(QString::fromLatin1(language.data(), static_cast<qsizetype>(language.size())))
                .language();
        if (engine->locale().language() != lang) {
            for (const QLocale& l : engine->availableLocales()) {
                if (l.language() == lang) {
                    engine->setLocale(l);
                    ownVoice_ = engine->voice().name();
                    break;
                }
            }
        }
    }
    // A voice the engine does not have (or none chosen) is the engine's own.
    const QList<QVoice> voices = engine->availableVoices();
    const auto named = [&](const QString& name) {
        return std::find_if(voices.begin(), voices.end(),
                            [&](const QVoice& v) { return v.name() == name; });
    };
    if (wanted.isEmpty() || named(wanted) == voices.end()) wanted = ownVoice_;
    const auto it = named(wanted);
    if (it != voices.end() && engine->voice().name() != wanted) engine->setVoice(*it);
    engine->setRate(std::clamp(rate, -10, 10) / 10.0);
    engine->setVolume(std::clamp(volume, 0, 100) / 100.0);
}

void QtSpeech::Say(std::u16string_view text) {
    QTextToSpeech* engine = Engine();
    if (!engine) {
        {
            const std::lock_guard<std::mutex> hold(probed_);
            failure_ = why_.isEmpty() ? TrQ("No speech engine can speak now.") : why_;
        }
        // Told at the loop's next turn, as an engine's own failure would be.
        QTimer::singleShot(0, this, [] { NotifySpeechDone(false); });
        return;
    }
    saying_ = true;
    heard_ = false;
    engine->say(ToQString(text));
}

void QtSpeech::Pause(int ms) { pause_.start(std::max(ms, 0)); }

void QtSpeech::Stop() {
    pause_.stop();
    saying_ = false;
    if (engine_) engine_->stop();
}

QtSpeech& QtSpeechService() {
    static QtSpeech* speech = new QtSpeech();  // lives as long as the application
    return *speech;
}
