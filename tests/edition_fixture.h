// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// A whole common-cycle edition built in memory for the tests: the 357 lessons in their 36
// containers, each lesson text chosen by the test, installed as the program's resources.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "content/palmdoc_encoder.h"
#include "platform/resources.h"
#include "platform/types.h"

// Lessons per month in a common cycle (index 0 unused): Cheshvan and Kislev have day 31.
inline constexpr int kFixtureLessonsInMonth[13] = {0,  30, 29, 30, 29, 30, 29,
                                                   30, 31, 31, 29, 30, 29};

struct FixtureParagraph {
    uint8_t style;
    uint8_t measure;
    std::string text;
};

// Paragraph records, the end byte and the two zero bytes every stored lesson carries.
inline std::vector<uint8_t> LessonBytes(const std::vector<FixtureParagraph>& paragraphs) {
    std::vector<uint8_t> bytes;
    for (const FixtureParagraph& p : paragraphs) {
        bytes.push_back(p.style);
        bytes.push_back(p.measure);
        bytes.insert(bytes.end(), p.text.begin(), p.text.end());
        bytes.push_back(0);
    }
    bytes.insert(bytes.end(), {0, 0, 0});
    return bytes;
}

// One body paragraph naming the lesson ("Lesson 8/31"), with no letter that tests search for.
inline std::vector<uint8_t> PlainLesson(LessonId id) {
    return LessonBytes(
        {{0x81, 0, "Lesson " + std::to_string((id >> 8) & 0xF) + "/" + std::to_string(id & 0x1F)}});
}

class FixtureEdition {
public:
    using TextFor = std::function<std::vector<uint8_t>(LessonId)>;

    // Builds and installs the edition (replacing every installed resource table).
    explicit FixtureEdition(const TextFor& textFor = PlainLesson) {
        for (int month = 1; month <= 12; ++month) {
            for (int part = 0; part < 3; ++part) {
                const int first = 1 + 11 * part;
                const int last = part < 2 ? first + 10 : kFixtureLessonsInMonth[month];
                std::vector<std::vector<uint8_t>> records;
                for (int day = first; day <= last; ++day) {
                    records.push_back(textFor(static_cast<LessonId>(month * 256 + day)));
                }
                containers_.push_back(BuildContainer(static_cast<uint16_t>(first),
                                                     static_cast<uint16_t>(last), records));
                numbers_.push_back(static_cast<uint16_t>(998 + 3 * month + part));
            }
        }
        for (size_t i = 0; i < containers_.size(); ++i) {
            entries_.push_back({ResourceType::RcData, numbers_[i], containers_[i].data(),
                                static_cast<uint32_t>(containers_[i].size())});
        }
        Install();
    }
    // Puts the tables in again (a reset of the reader takes them out).
    void Install() {
        ClearResources();
        AddResourceTable(entries_);
    }
    ~FixtureEdition() { ClearResources(); }
    FixtureEdition(const FixtureEdition&) = delete;
    FixtureEdition& operator=(const FixtureEdition&) = delete;

private:
    std::vector<std::vector<uint8_t>> containers_;
    std::vector<uint16_t> numbers_;
    std::vector<ResourceEntry> entries_;
};
