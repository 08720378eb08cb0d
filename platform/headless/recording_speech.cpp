// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The recording speech engine.
#include "platform/headless/recording_speech.h"

namespace {
// Digits and the minus sign are ASCII, so widening char by char is enough.
std::u16string Number(int n) {
    const std::string s = std::to_string(n);
    return std::u16string(s.begin(), s.end());
}
}  // namespace

void RecordingSpeech::SetVoice(std::u16string_view voice, std::string_view lang, int rate,
                               int volume) {
    language = lang;
    asked.push_back(u"voice:" + std::u16string(voice) + u"/" + Number(rate) + u"/" +
                    Number(volume));
}

void RecordingSpeech::Say(std::u16string_view text) {
    asked.push_back(u"say:" + std::u16string(text));
    busy = true;
}

void RecordingSpeech::Pause(int ms) {
    asked.push_back(u"pause:" + Number(ms));
    busy = true;
}

void RecordingSpeech::Stop() {
    asked.push_back(u"stop");
    // Stop sends no notification, and a Finish after it returns false.
    busy = false;
}

bool RecordingSpeech::Finish() {
    if (!busy) return false;
    // Cleared before notifying, so that a Say made during the notification leaves busy set.
    busy = false;
    NotifySpeechDone();
    return true;
}

bool RecordingSpeech::Fail(std::u16string why) {
    if (!busy) return false;
    busy = false;
    // Set before notifying, so the reason can already be read then; TakeFailure does not clear it.
    unavailable = std::move(why);
    NotifySpeechDone(false);
    return true;
}
