// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Every hit of a search text at once: the lessons of one kind of cycle that hold it, in
// study-year order from 19 Kislev, each with the next day it is read on, its range line and a
// line of context per hit. The terminal's listing and the search dialog's list both read it.
#pragma once
#ifndef DAYLEAF_SEES_TEXTVIEW
#error "textview/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "content/edition_kind.h"
#include "platform/types.h"
#include "textview/verses.h"

class WindowHost;
struct HitLineCache;

// Where one hit and its line of context lie in the lesson text: the line is cut from its
// paragraph at word boundaries, up to 36 bytes before the hit and 36 after. Only positions are
// kept, so that a listing of every hit grows by a few bytes a hit; HitLine reads the line.
struct HitContext {
    uint32_t offset = 0;     // of the hit in the lesson text
    uint32_t lineStart = 0;  // the line is the lesson's bytes [lineStart, lineStart + lineLength)
    uint16_t lineLength = 0;
    uint16_t hitBegin = 0;  // the hit is line[hitBegin, hitEnd)
    uint16_t hitEnd = 0;
    bool cutBefore = false;    // the paragraph goes on before the line
    bool cutAfter = false;     // and after it
    uint32_t fingerprint = 0;  // of the hit's bytes as found: whether a text still holds them
    VerseRef verse;            // the verse the hit falls in (the chapter for a heading); or none
};

// The fingerprint of a hit's bytes.
uint32_t HitFingerprint(std::span<const uint8_t> bytes);

// A lesson opens with the line that names the verses it holds: those bytes, empty when it does
// not.
std::string RangeLine(std::span<const uint8_t> text);

struct ListedLesson {
    LessonId id = 0;
    // The complete edition: the day of today's study cycle that reads it, past or ahead. The
    // others: the next day it is read, from today on; 0: none in 19 years.
    FixedDay day = 0;
    std::string rangeLine;  // lesson bytes: its first paragraph, the verses it holds
    std::vector<HitContext> hits;
    bool inTodaysCycle = false;  // day is the one of today's cycle, whose read mark counts
};

// A listing being made, or made: the searched text and its rule, where the walk stands, and what
// it found so far. The dialog keeps its place in it (selected row, top row) for its next opening.
struct SearchList {
    std::string needle;  // lesson bytes
    bool matchCase = false;
    FixedDay today = 0;
    EditionKind edition = EditionKind::Regular;
    std::vector<LessonId> order;  // the ids to search, in study-year order
    size_t searched = 0;          // ids of `order` searched so far
    std::vector<ListedLesson> lessons;
    size_t hitCount = 0;
    std::vector<FixedDay> readingDays;  // by id & 0x1FFF: the day listed for it; 0 none
    bool daysOfTodaysCycle = false;     // the order is that of the days of today's cycle
    int32_t selectedRow = -1;           // the dialog's selection; -1 none yet
    int32_t topRow = 0;                 // the dialog's first row shown
    int32_t text = 0;                   // the built text searched (Settings::text)
    // The lessons whose lines were read last, kept decoded for the rows around them.
    mutable std::shared_ptr<HitLineCache> lines;
};

extern SearchList gSearchList;

// Study-year order of lesson ids: Kislev 19 first, Kislev 18 last, the day-31 lesson of Cheshvan
// or Kislev right after its day 30.
int32_t StudyYearKey(LessonId id);

// Starts a listing of `needle` (lesson bytes), exact when matchCase, from today (the device's
// date) in the lessons of today's kind of cycle when the edition carries it, else of the kind it
// carries. The complete edition, which carries every day's lesson, lists the lessons of the
// days of today's study cycle. Nothing is searched yet. An empty needle lists nothing.
void StartSearchList(SearchList* list, std::span<const uint8_t> needle, bool matchCase);

// Searches up to `ids` more ids of the order; returns how many lessons were added (at the end of
// list->lessons). Lessons that cannot be loaded are passed over.
size_t ContinueSearchList(SearchList* list, size_t ids);

inline bool SearchListDone(const SearchList& list) { return list.searched >= list.order.size(); }

// Whether `list` is the listing that StartSearchList would start now for this text and rule.
bool SearchListMatches(const SearchList& list, std::span<const uint8_t> needle, bool matchCase);

// The listing of the whole needle at once.
void MakeSearchList(SearchList* list, std::span<const uint8_t> needle, bool matchCase);

// The bytes of a hit's line of context, read from its lesson; empty when the lesson cannot be
// read or the text or edition shown is no longer the one searched. Valid until the next call.
std::string_view HitLine(const SearchList& list, const ListedLesson& lesson, const HitContext& hit);

// Goes to a listed hit as a day chosen in the calendar is gone to, then shows the hit as
// SearchNext shows one (scrolled into view, marked, the heading banner). True when the hit is
// shown; false when the day could not be shown (its message has been shown) or its lesson no
// longer holds the hit where it was found (the day is shown unmarked).
bool GoToListedHit(WindowHost& window, const ListedLesson& lesson, const HitContext& hit,
                   size_t needleLength);
