// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The installed speech service and the handler of its utterances' ends.
#include "platform/speech.h"

namespace {
SpeechService* gSpeech = nullptr;
void (*gSpeechDone)(bool) = nullptr;
}  // namespace

void InstallSpeechService(SpeechService* service) { gSpeech = service; }
SpeechService* InstalledSpeechService() { return gSpeech; }
void SetSpeechDoneHandler(void (*handler)(bool)) { gSpeechDone = handler; }
void NotifySpeechDone(bool said) {
    if (gSpeechDone) gSpeechDone(said);
}
