// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// A speech engine for tests: it records what it is asked, says nothing, and ends an utterance
// only when the test calls Finish.
#pragma once
#ifndef DAYLEAF_SEES_PLATFORM
#error "platform/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <string>
#include <vector>

#include "platform/headless/scoped_service.h"
#include "platform/speech.h"

class RecordingSpeech final : public SpeechService {
public:
    std::u16string Unavailable() override { return unavailable; }
    std::vector<std::u16string> Voices() override { return voices; }
    bool AnswersAtOnce() const override { return true; }
    std::u16string TakeFailure() override { return unavailable; }
    void SetVoice(std::u16string_view voice, std::string_view language, int rate,
                  int volume) override;
    void Say(std::u16string_view text) override;
    void Pause(int ms) override;
    void Stop() override;

    // Ends the utterance or pause under way (NotifySpeechDone); false when there is none.
    bool Finish();
    // Fails it as an engine does that loses its audio: Unavailable says `why` from now on.
    bool Fail(std::u16string why);

    std::u16string unavailable;          // what Unavailable answers
    std::vector<std::u16string> voices;  // what Voices answers
    // Everything asked, in order: "say:TEXT", "pause:MS", "stop", "voice:NAME/RATE/VOLUME".
    std::vector<std::u16string> asked;
    std::string language;  // the language of the last SetVoice
    bool busy = false;     // an utterance or pause is under way
};
