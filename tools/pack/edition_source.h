// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The edition source form: lessons and the table of contents as UTF-8 text that people edit,
// read into decoded lesson bytes, packed into lesson containers, and written back.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"

struct SourceLocation {
    std::string file;
    int line = 0;
};

// One lesson: the decoded bytes exactly as the store hands them out (paragraph records, the end
// byte, and the tail after it: normally two 0 bytes).
struct SourceLesson {
    LessonId id = 0;
    std::vector<uint8_t> bytes;
    SourceLocation where;
};

// Day fields of a container that differ from the usual ones for its resource number.
struct ContainerDays {
    uint16_t resource = 0;
    uint16_t firstDay = 0;
    uint16_t lastDay = 0;
    SourceLocation where;
};

struct EditionSource {
    std::vector<SourceLesson> lessons;
    bool hasIndex = false;
    std::vector<uint8_t> index;  // decoded index bytes, end record and tail included
    SourceLocation indexWhere;
    bool hasLeapIndex = false;       // the leap cycles' table of contents ("@ leap index")
    std::vector<uint8_t> leapIndex;  // as `index`
    SourceLocation leapIndexWhere;
    std::vector<ContainerDays> days;
};

struct SourceFile {
    std::string name;  // e.g. "kislev.txt", "index.txt"
    std::string text;
};

struct PackedResource {
    uint16_t number = 0;
    std::vector<uint8_t> bytes;  // the whole container
};

// Appends paragraph records to a lesson under construction.
struct LessonBuilder {
    std::vector<uint8_t> bytes;
    // `text` is 8-bit and must hold no 0 byte.
    void Add(uint8_t style, uint8_t measure, std::string_view text);
    void Append(std::span<const uint8_t> paragraphs);  // records without the end byte
    // The paragraphs, the end byte and two more 0 bytes.
    std::vector<uint8_t> Finish() const;
};

inline constexpr uint16_t kIndexResource = 32767;
inline constexpr uint16_t kLeapIndexResource = 32766;
// The lesson months of the common cycle: a day count per month 1-12 (Cheshvan and Kislev 31).
int CommonLessonCount(int month);
// The same for the leap cycle, months 1-13: Adar I (12) has 30 lessons, Adar II (13) 29.
int LeapLessonCount(int month);
// Resource number and record index of a lesson id; false for ids no resource can hold.
bool LessonSlotOf(LessonId id, uint16_t* resource, int* record);
// The usual day fields of a container.
void UsualContainerDays(uint16_t resource, uint16_t* firstDay, uint16_t* lastDay);
// "19 Kislev" for a common-month id with day 1-31, else "0x1913".
std::string LessonName(LessonId id);

// Reads one source file into `into`. On error returns false and sets *error to
// "FILE:LINE: reason".
bool ParseEditionSource(std::string_view text, const std::string& file, EditionSource* into,
                        std::string* error);

// The canonical text of an edition: one file per month that has lessons (in day order), and
// index.txt. ParseEditionSource of these gives the same edition back.
std::vector<SourceFile> FormatEditionSources(const EditionSource& edition);

// Checks the edition and builds the containers in resource order. Each kind of cycle the sources
// hold lessons or an index for must be whole: every lesson of the common cycle once with the
// index (32767), every lesson of the leap cycle once with the leap index (32766); sizes within
// bounds. On error returns false with "FILE:LINE: reason".
bool PackEdition(const EditionSource& edition, std::vector<PackedResource>* out,
                 std::string* error);

// Reads a container back into lessons (or an index, for resources 32767 and 32766).
bool UnpackContainer(uint16_t resource, std::span<const uint8_t> bytes, EditionSource* into,
                     std::string* error);

// C++ source defining `function` (declared in resources/edition.h) over the containers.
std::string GenerateResourceSource(std::span<const PackedResource> resources,
                                   std::string_view function = "EditionResources");
