// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The read-aloud: which sentence is said, the view's marks on it and its paragraph, the view
// following it, pausing and stepping.
#include "shell/read_aloud.h"

#include <algorithm>

#include "platform/speech.h"
#include "platform/window_host.h"
#include "resources/texts.h"
#include "shell/reading_progress.h"
#include "state/reader_state.h"
#include "textview/view_draw.h"

namespace {

// The mark of the piece and sentence the reading is at; none without a reading.
void SetMark(LessonView& view, const ReadAloud* reading) {
    const SpokenPiece* piece = reading ? &reading->pieces[reading->current] : nullptr;
    const SpokenSentence* sentence = piece && reading->sentence < piece->sentences.size()
                                         ? &piece->sentences[reading->sentence]
                                         : nullptr;
    view.readStart = piece ? static_cast<uint16_t>(piece->start) : 0;
    view.readEnd = piece ? static_cast<uint16_t>(piece->end) : 0;
    view.sayFrom = sentence ? static_cast<uint16_t>(sentence->from) : 0;
    view.sayTo = sentence ? static_cast<uint16_t>(sentence->to) : 0;
}

// Scrolls so that the sentence being said is in sight, with its paragraph's first row at the
// top when both fit, else the sentence's; then draws the view with the marks.
void ShowMark(WindowHost& window, LessonView& view) {
    if (view.lines && (view.readStart != 0 || view.readEnd != 0)) {
        const bool sentence = view.sayFrom < view.sayTo;
        int32_t row = 0;
        int32_t paragraph = -1;  // the paragraph's first row
        int32_t first = -1;      // the sentence's (the paragraph's without one)
        int32_t last = -1;       // one past its last row
        for (uint32_t i = 0; i <= view.capacity && view.lines[i].style != 0; ++i) {
            const ViewLine& line = view.lines[i];
            if (line.start >= view.readStart && line.start <= view.readEnd) {
                if (paragraph < 0) paragraph = row;
                const uint32_t end = uint32_t{line.start} + line.length;
                if (!sentence || (line.start < view.sayTo && end > view.sayFrom)) {
                    if (first < 0) first = row;
                    last = row + 1;
                }
            }
            row += (line.style & kStyleBlankRow) ? 2 : 1;
        }
        const int32_t top = view.topRow;
        if (first >= 0 && (first < top || last > top + view.drawnRows)) {
            const int32_t to = last - paragraph <= view.drawnRows ? paragraph : first;
            view.topRow = static_cast<uint16_t>(std::min<int32_t>(to, view.maxTopRow));
        }
    }
    DrawView(&view, Background::Erase);
    UpdateScrollBar(&window);
}

bool IsText(const SpokenPiece& piece) { return piece.kind == SpokenKind::Text; }

void SayCurrent(WindowHost& window) {
    ReadAloud& reading = gReader.readAloud;
    SpeechService* speech = InstalledSpeechService();
    LessonView* view = gReader.view.get();
    if (!speech || !view) {
        StopReadingAloud();
        return;
    }
    const SpokenPiece& piece = reading.pieces[reading.current];
    SetMark(*view, &reading);
    ShowMark(window, *view);
    if (reading.paused) return;
    if (piece.kind == SpokenKind::Pause) {
        speech->Pause(kRulePauseMs);
        return;
    }
    // Taken again for every sentence: a change in Preferences is heard from the next one on.
    const Settings& s = gReader.settings;
    speech->SetVoice(std::u16string_view(s.speechVoice), TextLanguageCode(s.text), s.speechRate,
                     s.speechVolume);
    speech->Say(piece.sentences[reading.sentence].text);
}

// The text piece at or after `from` (dir 1) or at or before it (dir -1); pieces.size() if none.
size_t TextPiece(const ReadAloud& reading, size_t from, int dir) {
    for (size_t i = from; i < reading.pieces.size(); i += static_cast<size_t>(dir)) {
        if (IsText(reading.pieces[i])) return i;
        if (dir < 0 && i == 0) break;
    }
    return reading.pieces.size();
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
    reading.pieces = SpokenLesson(view->text.span(), TextLanguageCode(gReader.settings.text));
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

bool ReadingPaused() { return gReader.readAloud.active && gReader.readAloud.paused; }

bool PauseReadingAloud(WindowHost& window) {
    ReadAloud& reading = gReader.readAloud;
    if (!reading.active) return false;
    reading.paused = !reading.paused;
    if (reading.paused) {
        if (SpeechService* speech = InstalledSpeechService()) speech->Stop();
        return true;
    }
    SayCurrent(window);
    return true;
}

bool StepReadingAloud(WindowHost& window, ReadStep step) {
    ReadAloud& reading = gReader.readAloud;
    if (!reading.active) return false;
    const size_t none = reading.pieces.size();
    size_t piece = reading.current;
    size_t sentence = reading.sentence;
    const bool onText = IsText(reading.pieces[piece]);
    switch (step) {
        case ReadStep::NextSentence:
            if (onText && sentence + 1 < reading.pieces[piece].sentences.size()) {
                ++sentence;
            } else {
                piece = TextPiece(reading, piece + 1, 1);
                sentence = 0;
            }
            break;
        case ReadStep::NextParagraph:
            piece = TextPiece(reading, piece + 1, 1);
            sentence = 0;
            break;
        case ReadStep::PreviousSentence:
            if (onText && sentence > 0) {
                --sentence;
            } else if (piece > 0 && TextPiece(reading, piece - 1, -1) != none) {
                piece = TextPiece(reading, piece - 1, -1);
                sentence = reading.pieces[piece].sentences.size() - 1;
            } else {
                piece = TextPiece(reading, piece, 1);  // the lesson's first: said again
                sentence = 0;
            }
            break;
        case ReadStep::PreviousParagraph:
            // Back to the paragraph's start first, as the caret goes; from there to the one before.
            if (!(onText && sentence > 0) && piece > 0 &&
                TextPiece(reading, piece - 1, -1) != none) {
                piece = TextPiece(reading, piece - 1, -1);
            } else if (!onText) {
                piece = TextPiece(reading, piece, 1);
            }
            sentence = 0;
            break;
    }
    // Past the lesson's last sentence there is nothing to step to: the place stays.
    if (piece >= none) return false;
    if (SpeechService* speech = InstalledSpeechService(); speech && !reading.paused) speech->Stop();
    reading.current = piece;
    reading.sentence = sentence;
    SayCurrent(window);
    return true;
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
    // An end that arrives after a pause was asked for (the engine had already finished) waits too.
    if (reading.paused) return {};
    const SpokenPiece& piece = reading.pieces[reading.current];
    if (IsText(piece) && reading.sentence + 1 < piece.sentences.size()) {
        ++reading.sentence;
    } else {
        reading.sentence = 0;
        if (++reading.current >= reading.pieces.size()) {
            OnLessonReadAloud();
            return {};
        }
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
        SetMark(*view, &reading);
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
