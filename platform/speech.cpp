// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The installed speech service and the handler of its utterances' ends.
#include "platform/speech.h"

#include <cstdint>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/services.h"

namespace {
// Shared with the asking thread, which may still run when the program ends: never freed.
struct KeptAnswer {
    // Not held while the service is being asked, so KeptSpeechAnswer does not wait for a slow
    // engine.
    std::mutex lock;
    uint64_t generation = 0;  // raised whenever the answer is dropped; a late answer is ignored
    bool asking = false;
    SpeechAnswer answer;
};
KeptAnswer& Kept() {
    static KeptAnswer* kept = new KeptAnswer();
    return *kept;
}

// A reason for not speaking leaves voices empty yet still counts as known, so an engine that
// cannot speak is not asked again until ForgetSpeechAnswer.
SpeechAnswer Ask(SpeechService& service) {
    SpeechAnswer answer;
    answer.unavailable = service.Unavailable();
    if (answer.unavailable.empty()) answer.voices = service.Voices();
    answer.known = true;
    return answer;
}
}  // namespace

void InstallSpeechService(SpeechService* service) {
    gPlatform.services.speech = service;
    // This raises the generation, so a thread still asking the previous service cannot store its
    // answer as the new one's.
    ForgetSpeechAnswer();
}
SpeechService* InstalledSpeechService() { return gPlatform.services.speech; }
void SetSpeechDoneHandler(void (*handler)(bool)) { gPlatform.hooks.speechDone = handler; }
void NotifySpeechDone(bool said) {
    if (gPlatform.hooks.speechDone) gPlatform.hooks.speechDone(said);
}

SpeechAnswer AskSpeechService() {
    KeptAnswer& kept = Kept();
    SpeechService* service = gPlatform.services.speech;
    uint64_t generation = 0;
    {
        std::lock_guard<std::mutex> hold(kept.lock);
        // Without a service nothing is asked; `asking` keeps a second thread from starting while
        // one is under way.
        if (kept.answer.known || kept.asking || !service) return kept.answer;
        generation = kept.generation;
        if (!service->AnswersAtOnce()) {
            kept.asking = true;
            std::thread([service, generation, &kept] {
                SpeechAnswer answer = Ask(*service);
                std::lock_guard<std::mutex> done(kept.lock);
                // ForgetSpeechAnswer has already cleared `asking`, and a newer thread may have set
                // it again, so a late thread leaves it alone.
                if (kept.generation != generation) return;
                kept.answer = std::move(answer);
                kept.asking = false;
            }).detach();
            return kept.answer;
        }
    }
    // Asked with the lock released, since the service may itself call KeptSpeechAnswer or
    // ForgetSpeechAnswer, which take the same non-recursive mutex.
    SpeechAnswer answer = Ask(*service);
    std::lock_guard<std::mutex> done(kept.lock);
    if (kept.generation == generation) kept.answer = answer;
    return answer;
}

SpeechAnswer KeptSpeechAnswer() {
    KeptAnswer& kept = Kept();
    std::lock_guard<std::mutex> hold(kept.lock);
    return kept.answer;
}

void ForgetSpeechAnswer() {
    KeptAnswer& kept = Kept();
    std::lock_guard<std::mutex> hold(kept.lock);
    // A thread that began at generation 0 finds 1 after this and drops its answer.
    ++kept.generation;
    kept.asking = false;
    kept.answer = SpeechAnswer{};
}
