// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Reading the shown lesson aloud, a sentence at a time: from the paragraph at the top of the view
// to the lesson's end, the paragraph being said marked, the sentence more strongly, and kept in
// sight, through the installed speech service.
#pragma once
#ifndef DAYLEAF_SEES_SHELL
#error "shell/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <string>

class WindowHost;

// Why nothing can be read aloud now (no speech service in this build, or an engine that cannot
// speak), or empty when it can.
std::u16string ReadAloudUnavailable();

// Starts with the paragraph that holds the first line shown (or the first after it with
// something to say). False, and nothing started, without a service that can speak, a view with
// a lesson, or anything left to say.
bool StartReadingAloud(WindowHost& window);

// Ends the reading: the engine is stopped and the mark taken away. Nothing when not reading.
void StopReadingAloud();

bool ReadingAloud();

// While reading: pauses (the engine stopped, the place and its mark kept), or resumes from the
// start of the sentence it paused in. False when not reading.
bool PauseReadingAloud(WindowHost& window);
bool ReadingPaused();

enum class ReadStep { PreviousSentence, NextSentence, PreviousParagraph, NextParagraph };
// Moves the reading by a sentence or a paragraph (a rule's silence is stepped over) and says
// from there, or only marks there while paused. Back from the lesson's first sentence says it
// again; back from inside a paragraph goes to its start first. False, and the place kept, when
// not reading or past the lesson's last sentence.
bool StepReadingAloud(WindowHost& window, ReadStep step);

// The engine has said the piece (said false: it failed and stopped). Goes on with the next one,
// or ends at the lesson's end with OnLessonReadAloud. Returns the engine's reason when it
// failed, else empty.
std::u16string ContinueReadingAloud(WindowHost& window, bool said);

// After a move to a day: the reading stops unless the same day and lesson are shown.
void ReadAloudAfterDayShown(WindowHost& window);

// The lesson has been read aloud to its end: it counts as read. Stops the reading.
void OnLessonReadAloud();
