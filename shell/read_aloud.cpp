// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The read-aloud: which piece is said, the view's mark on its paragraph, and the view following it.
#include "shell/read_aloud.h"

#include <algorithm>

#include "platform/speech.h"
#include "platform/window_host.h"
#include "resources/texts.h"
#include "shell/reading_progress.h"
#include "state/reader_state.h"
#include "textview/view_draw.h"

namespace {

void SetMark(LessonView& view, const SpokenPiece* piece) {
    view.readStart = piece ? static_cast<uint16_t>(piece->start) : 0;
    view.readEnd = piece ? static_cast<uint16_t>(piece->end) : 0;
}

// Scrolls so that the marked paragraph is in sight (its first row at the top when it is not),
// then draws the view with the mark.
void ShowMark(WindowHost& window, LessonView& view) {
    if (view.lines && (view.readStart != 0 || view.readEnd != 0)) {
        int32_t row = 0;
        int32_t first = -1;
        int32_t last = -1;  // one past the paragraph's last row
        for (uint32_t i = 0; i <= view.capacity && view.lines[i].style != 0; ++i) {
            const ViewLine& line = view.lines[i];
            if (line.start >= view.readStart && line.start <= view.readEnd) {
                if (first < 0) first = row;
                last = row + 1;
            }
            row += (line.style & kStyleBlankRow) ? 2 : 1;
        }
        const int32_t top = view.topRow;
        if (first >= 0 && (first < top || last > top + view.drawnRows)) {
            view.topRow = static_cast<uint16_t>(std::min<int32_t>(first, view.maxTopRow));
        }
    }
    DrawView(&view, Background::Erase);
    UpdateScrollBar(&window);
}

void SayCurrent(WindowHost& window) {
    ReadAloud& reading = gReader.readAloud;
    SpeechService* speech = InstalledSpeechService();
    LessonView* view = gReader.view.get();
    if (!speech || !view) {
        StopReadingAloud();
        return;
    }
    const SpokenPiece& piece = reading.pieces[reading.current];
    SetMark(*view, &piece);
    ShowMark(window, *view);
    if (piece.kind == SpokenKind::Pause) {
        speech->Pause(kRulePauseMs);
        return;
    }
    // Taken again for every paragraph: a change in Preferences is heard from the next one on.
    const Settings& s = gReader.settings;
    speech->SetVoice(std::u16string_view(s.speechVoice), TextLanguageCode(s.text), s.speechRate,
                     s.speechVolume);
    speech->Say(piece.text);
}

}  // namespace

std::u16string ReadAloudUnavailable() {
    SpeechService* speech = InstalledSpeechService();
    if (!speech) {
        return u"This Dayleaf was built without Qt's speech module (Debian package "
               u"qt6-speech-dev).";
    }
    const SpeechAnswer answer = AskSpeechService();
    if (!answer.known) {
        return u"The speech engine is still being asked whether it can read aloud; try again in "
               u"a moment.";
    }
    return answer.unavailable;
}

bool ReadingAloud() { return gReader.readAloud.active; }

bool StartReadingAloud(WindowHost& window) {
    if (ReadingAloud()) return true;
    LessonView* view = gReader.view.get();
    if (!view || !view->text || !view->lines || !ReadAloudUnavailable().empty()) return false;
    ReadAloud& reading = gReader.readAloud;
    reading.pieces = SpokenLesson(view->text.span());
    const FirstRow top = FindFirstRow(*view);
    const uint32_t offset = view->lines[top.line].style != 0 ? view->lines[top.line].start : 0;
    reading.current = FirstSpokenPiece(reading.pieces, offset);
    if (reading.current >= reading.pieces.size()) {
        reading.pieces.clear();
        return false;
    }
    reading.active = true;
    reading.day = gReader.day.fixedDay;
    reading.lesson = gReader.day.lessonId;
    SayCurrent(window);
    return true;
}

void StopReadingAloud() {
    ReadAloud& reading = gReader.readAloud;
    if (!reading.active) return;
    reading = ReadAloud{};
    if (SpeechService* speech = InstalledSpeechService()) speech->Stop();
    if (LessonView* view = gReader.view.get()) {
        SetMark(*view, nullptr);
        DrawView(view, Background::Erase);
    }
}

std::u16string ContinueReadingAloud(WindowHost& window, bool said) {
    ReadAloud& reading = gReader.readAloud;
    if (!reading.active) return {};
    if (!said) {
        SpeechService* speech = InstalledSpeechService();
        std::u16string why = speech ? speech->TakeFailure() : std::u16string();
        if (why.empty()) why = u"The speech engine stopped.";
        // Asked again at the next use: the audio device may be back by then.
        ForgetSpeechAnswer();
        StopReadingAloud();
        return why;
    }
    if (++reading.current >= reading.pieces.size()) {
        OnLessonReadAloud();
        return {};
    }
    SayCurrent(window);
    return {};
}

void ReadAloudAfterDayShown(WindowHost& window) {
    const ReadAloud& reading = gReader.readAloud;
    if (!reading.active) return;
    if (reading.day != gReader.day.fixedDay || reading.lesson != gReader.day.lessonId) {
        StopReadingAloud();
        return;
    }
    // The same lesson loaded again: its mark goes on the new layout.
    if (LessonView* view = gReader.view.get()) {
        SetMark(*view, &reading.pieces[reading.current]);
        ShowMark(window, *view);
    }
}

void OnLessonReadAloud() {
    // Heard to its end counts as read, as the end held on screen does; with the automatic rule
    // off only the command marks.
    const FixedDay day = gReader.readAloud.day;
    StopReadingAloud();
    if (gReader.progress.automatic) MarkLessonRead(gReader, day);
}
