// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Speech output, one utterance at a time. The Qt layer installs an engine behind Qt's speech
// module; tests install the recording engine of platform/headless/, which says nothing and
// finishes an utterance when told to.
#pragma once
#ifndef DAYLEAF_SEES_PLATFORM
#error "platform/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <string>
#include <string_view>
#include <vector>

class SpeechService {
public:
    virtual ~SpeechService() = default;
    // Empty when the engine can speak; else why not, in words for the user. This and Voices may
    // take seconds while an engine starts or times out: the window asks them through
    // AskSpeechService, off its own thread, and they must allow that.
    virtual std::u16string Unavailable() = 0;
    // The engine's voices by name (empty when it has none to choose).
    virtual std::vector<std::u16string> Voices() = 0;
    // True for a service that answers the two above at once, so it is asked on the calling thread.
    virtual bool AnswersAtOnce() const { return false; }
    // Why the last utterance failed (told once), empty when it did not.
    virtual std::u16string TakeFailure() { return {}; }
    // For what is said from now on: a voice by name (empty or unknown: the engine's own), a rate
    // of -10 .. 10 (tenths of the engine's range either way of its normal speed), a volume of
    // 0 .. 100 percent. Without a voice, `language` (ISO 639-1, "en", "es") picks one of the
    // engine's voices for the text's language where it has one.
    virtual void SetVoice(std::u16string_view voice, std::string_view language, int rate,
                          int volume) = 0;
    // Says `text`; NotifySpeechDone follows once it has been said.
    virtual void Say(std::u16string_view text) = 0;
    // A silence of `ms` milliseconds, followed by NotifySpeechDone as an utterance is.
    virtual void Pause(int ms) = 0;
    // Ends what is being said or waited for; no NotifySpeechDone follows for it.
    virtual void Stop() = 0;
};

// Installs the service (not owned); nullptr removes it. The answer kept of the previous goes.
void InstallSpeechService(SpeechService* service);
SpeechService* InstalledSpeechService();

// What the installed service said when asked whether it can speak and with which voices.
struct SpeechAnswer {
    bool known = false;  // false while it is still being asked
    std::u16string unavailable;
    std::vector<std::u16string> voices;
};
// The kept answer, without waiting: the first call starts asking on a thread of its own (on the
// calling thread for a service that answers at once), and later calls return what it said.
SpeechAnswer AskSpeechService();
// The kept answer as it stands, never asking (known false before the first AskSpeechService).
SpeechAnswer KeptSpeechAnswer();
// Drops the kept answer, so that the next AskSpeechService asks again (after the engine failed).
void ForgetSpeechAnswer();

// Who hears that an utterance or a pause has ended (the reader's read-aloud); nullptr: no one.
// said is false when the engine failed; Unavailable then says why.
void SetSpeechDoneHandler(void (*handler)(bool said));
// Called by a service when what it was asked to say or wait for has ended.
void NotifySpeechDone(bool said = true);
