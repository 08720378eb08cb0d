// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The days read, as the reader's commands and its date bar meet them.
#include "shell/reading_progress.h"

#include "platform/message_box.h"
#include "platform/services.h"

namespace {
void TellChanged() {
    if (gPlatform.hooks.readMarksChanged) gPlatform.hooks.readMarksChanged();
}
}  // namespace

void InstallReadMarksHook(void (*hook)()) { gPlatform.hooks.readMarksChanged = hook; }

bool MarkLessonRead(ReaderState& state, FixedDay studyDay) {
    if (IsDayRead(state.progress, studyDay)) return true;
    if (!SetDayRead(&state.progress, studyDay, true)) return false;
    TellChanged();
    return true;
}

bool SkipLessonDay(ReaderState& state, FixedDay day, bool skipped) {
    if (IsDaySkipped(state.progress, day) == skipped) return true;
    if (!SetDaySkipped(&state.progress, day, skipped)) return false;
    TellChanged();
    return true;
}

void ToggleLessonRead(ReaderState& state) {
    const FixedDay day = state.day.fixedDay;
    const bool read = IsDayRead(state.progress, day);
    if (!SetDayRead(&state.progress, day, !read)) {
        ShowMessageBox(MbOwner::MainWindow, kMarksDamagedText, kProgressCaption,
                       MbIcon::Exclamation, MbButtons::Ok);
    } else if (read) {
        // Cleared by hand: the read rule does not mark it again while it stays on screen.
        state.progress.watch.counted = true;
    }
    TellChanged();
}

bool LessonEndShown(const LessonView* view) {
    return view && view->text && view->rowCount > 0 && view->topRow >= view->maxTopRow;
}

ReadObservation WatchShownLesson(ReaderState& state, bool windowShown, int64_t nowMs) {
    const bool endShown = windowShown && LessonEndShown(state.view.get());
    const ReadObservation seen =
        ObserveReading(&state.progress, state.day.fixedDay, state.day.lessonId, endShown, nowMs);
    if (seen.marked) TellChanged();
    if (seen.refused && !state.progress.toldDamaged) {
        // Once a run: the reader would otherwise wonder why the lesson stays unmarked.
        state.progress.toldDamaged = true;
        ShowMessageBox(MbOwner::MainWindow, kMarksDamagedText, kProgressCaption,
                       MbIcon::Exclamation, MbButtons::Ok);
    }
    return seen;
}

FixedDay NextUnreadTarget(const ReaderState& state, FixedDay today) {
    return FirstUnreadDay(state.progress, today);
}
