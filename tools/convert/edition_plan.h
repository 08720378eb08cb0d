// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// From verses to an edition: the schedule of day slots, the balanced split of the text into
// day portions, the styling of each lesson, and the table of contents.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/types.h"
#include "tools/convert/sword_text.h"
#include "tools/pack/edition_source.h"

// The day slots of one kind of study cycle. Each portion of text goes to one slot, in study
// order; a joined lesson holds the texts of two slots together (day 31 of a short month).
struct Schedule {
    struct Joined {
        LessonId id;
        LessonId first;
        LessonId second;
    };
    std::vector<LessonId> slots;  // in study order
    std::vector<Joined> joined;
};

// The common cycle, 19 Kislev to 18 Kislev of a year with a 30-day Cheshvan and Kislev: 355
// slots; 31 Cheshvan and 31 Kislev join days 29 and 30 of their months.
Schedule CommonCycleSchedule();
// The leap cycle (one with Adar I and Adar II), the same way: 385 slots, every id with the
// leap-cycle bit. Not part of the shipped edition, which holds common cycles only.
Schedule LeapCycleSchedule();

struct SplitOptions {
    size_t maxLessonBytes = 45000;  // no lesson, joined ones included, may be larger
};

// A portion: verses [first, end) of the verse list.
struct Portion {
    size_t first = 0;
    size_t end = 0;
};

// Splits the verses into `count` portions of balanced size, cutting at book starts and the
// starts of large divisions by preference, then at chapter starts, and inside a chapter (at a
// paragraph where one begins) only when the chapter is too large. Returns an empty list when
// the verses cannot be split so (fewer verses than portions, or a verse too large).
std::vector<Portion> SplitPortions(std::span<const Verse> verses, size_t count,
                                   const SplitOptions& options);

// The same with a size limit per portion (joined lessons need room for two texts).
std::vector<Portion> SplitPortions(std::span<const Verse> verses, std::span<const size_t> limits);

// The decoded lesson bytes (paragraphs, end byte and tail) of one portion.
std::vector<uint8_t> RenderPortion(std::span<const Verse> verses, const Portion& portion,
                                   const TextLanguage& words = EnglishLanguage());

// A joined lesson: one range line from the start of `first` to the end of `second` (the portion
// that follows it), then the chapter headings and verses of both as their own lessons show them.
std::vector<uint8_t> RenderJoinedPortions(std::span<const Verse> verses, const Portion& first,
                                          const Portion& second,
                                          const TextLanguage& words = EnglishLanguage());

struct EditionPlan {
    EditionSource edition;          // lessons and index
    std::vector<Portion> portions;  // parallel to the schedule's slots
    std::vector<std::string> warnings;
};

// Everything together, labelled in English. On failure returns false with *error set.
bool PlanEdition(std::span<const Verse> verses, const Schedule& schedule,
                 const SplitOptions& options, EditionPlan* plan, std::string* error);

// The lessons and the index of a text cut into `portions` (one per slot of `schedule`, planned
// from another text whose keys `verses` shares, see AlignVerses), labelled in `words`. On failure
// (portions that do not fit the verses, a lesson or label too large) returns false with *error.
bool RenderEdition(std::span<const Verse> verses, const Schedule& schedule,
                   std::span<const Portion> portions, const TextLanguage& words,
                   const SplitOptions& options, EditionSource* edition, std::string* error);
