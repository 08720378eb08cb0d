// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The installed speech service and the handler of its utterances' ends.
#include "platform/speech.h"

#include <cstdint>
#include <mutex>
#include <thread>
#include <utility>

namespace {
SpeechService* gSpeech = nullptr;
void (*gSpeechDone)(bool) = nullptr;

// Shared with the asking thread, which may still run when the program ends: never freed.
struct KeptAnswer {
    std::mutex lock;
    uint64_t generation = 0;  // raised whenever the answer is dropped; a late answer is ignored
    bool asking = false;
    SpeechAnswer answer;
};
KeptAnswer& Kept() {
    static KeptAnswer* kept = new KeptAnswer();
    return *kept;
}

SpeechAnswer Ask(SpeechService& service) {
    SpeechAnswer answer;
    answer.unavailable = service.Unavailable();
    if (answer.unavailable.empty()) answer.voices = service.Voices();
    answer.known = true;
    return answer;
}
}  // namespace

void InstallSpeechService(SpeechService* service) {
    gSpeech = service;
    ForgetSpeechAnswer();
}
SpeechService* InstalledSpeechService() { return gSpeech; }
void SetSpeechDoneHandler(void (*handler)(bool)) { gSpeechDone = handler; }
void NotifySpeechDone(bool said) {
    if (gSpeechDone) gSpeechDone(said);
}

SpeechAnswer AskSpeechService() {
    KeptAnswer& kept = Kept();
    SpeechService* service = gSpeech;
    uint64_t generation = 0;
    {
        std::lock_guard<std::mutex> hold(kept.lock);
        if (kept.answer.known || kept.asking || !service) return kept.answer;
        generation = kept.generation;
        if (!service->AnswersAtOnce()) {
            kept.asking = true;
            std::thread([service, generation, &kept] {
                SpeechAnswer answer = Ask(*service);
                std::lock_guard<std::mutex> done(kept.lock);
                if (kept.generation != generation) return;
                kept.answer = std::move(answer);
                kept.asking = false;
            }).detach();
            return kept.answer;
        }
    }
    SpeechAnswer answer = Ask(*service);
    std::lock_guard<std::mutex> done(kept.lock);
    if (kept.generation == generation) kept.answer = answer;
    return answer;
}

void ForgetSpeechAnswer() {
    KeptAnswer& kept = Kept();
    std::lock_guard<std::mutex> hold(kept.lock);
    ++kept.generation;
    kept.asking = false;
    kept.answer = SpeechAnswer{};
}
