// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The built edition: its containers, every lesson of the common cycle, the table of contents,
// the study order over every kind of common cycle, and the round trip to the build's sources.
#include "resources/edition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "built_edition.h"
#include "content/lesson_store.h"
#include "content/section_index.h"
#include "tools/convert/edition_plan.h"
#include "tools/convert/sword_text.h"
#include "tools/pack/edition_source.h"

namespace {

// The tables are installed once, before the suite's first test, and the tests only read them, so
// none may install or clear resources itself. Clearing first keeps tables left by another suite in
// the same process from answering a lookup, which matters where a test expects no resource at all.
class Edition : public ::testing::Test {
protected:
    // The common-cycle set alone, whichever edition the build carries.
    static void SetUpTestSuite() {
        ClearResources();
        InstallEditionTables(EditionKind::Regular, EditionResources(), {});
    }
};

// The text is copied out of the lesson bytes, so a paragraph stays usable after the buffer is
// gone. Callers rely on that when they pass a temporary straight from Decoded to Walk.
struct Paragraph {
    uint8_t style;
    uint8_t measure;
    std::string text;
};

// The paragraphs of a lesson; false when a record runs past the bytes.
bool Walk(const std::vector<uint8_t>& b, std::vector<Paragraph>* out, size_t* endByte) {
    // i stands on a record's style byte, so a zero there is the end byte. For {0xA2, 0, 'G', 0, 0,
    // 0, 0} the text ends at 3, the next record would begin at 4, and *endByte becomes 4.
    size_t i = 0;
    while (i < b.size() && b[i] != 0) {
        if (i + 1 >= b.size()) return false;
        // The search for the terminator starts after the measure byte, because a measure of 0 is
        // valid and would otherwise look like an empty text.
        size_t end = i + 2;
        while (end < b.size() && b[end] != 0) ++end;
        if (end >= b.size()) return false;
        out->push_back(Paragraph{
            b[i], b[i + 1],
            std::string(b.begin() + static_cast<long>(i) + 2, b.begin() + static_cast<long>(end))});
        i = end + 1;
    }
    *endByte = i;
    // Running out of bytes without meeting the end byte is a failure too, so an empty buffer gives
    // false. Records read before a failure stay in *out.
    return i < b.size();
}

TEST_F(Edition, ContainersHoldTheRecordsOfTheTable) {
    // Twelve months of three containers each, and one for the table of contents.
    EXPECT_EQ(EditionResources().size(), 37u);
    for (uint16_t number = 1001; number <= 1036; ++number) {
        ResourceBlock block;
        ASSERT_TRUE(FindResource(ResourceType::RcData, number, &block)) << number;
        ASSERT_GE(block.size, 10u);
        EXPECT_EQ(block.size % 2, 0u);
        // Containers are numbered month by month, three to a month: 1024 gives index 23, so month
        // 8, part 2.
        const int index = number - 1001, month = index / 3 + 1, part = index % 3;
        const int lessons = CommonLessonCount(month);
        const int expected = part < 2 ? 11 : lessons - 22;
        // The header never names a day above 30. In a month of 31 lessons the third container
        // holds nine records, days 23 to 31, while its header says 30, so only the record count
        // shows that day 31 is there.
        const int lastDay = part < 2 ? 11 + 11 * part : std::min(lessons, 30);
        EXPECT_EQ(Be16(block.bytes + 2), 1 + 11 * part) << number;
        EXPECT_EQ(Be16(block.bytes + 4), lastDay) << number;
        const size_t area = Be16(block.bytes);
        // The area follows a 6-byte header. The block may be longer than both together, since its
        // size is even whatever the area's length.
        ASSERT_LE(6 + area, block.size);
        const ContainerRecords records = CountContainerRecords(block);
        EXPECT_EQ(records.count, expected) << number;
        EXPECT_EQ(records.terminatorAt + 4, 6 + area)
            << number << ": the terminator closes the area";
    }
    ResourceBlock index;
    ASSERT_TRUE(FindResource(ResourceType::RcData, 32767, &index));
    EXPECT_EQ(Be16(index.bytes + 2), 1);
    EXPECT_EQ(Be16(index.bytes + 4), 255);
}

TEST_F(Edition, EveryCommonCycleLessonLoadsAndIsWellFormed) {
    size_t largest = 0;
    for (int month = 1; month <= 12; ++month) {
        for (int day = 1; day <= CommonLessonCount(month); ++day) {
            // The month is the high byte and the day the low one: month 8, day 31 is 0x081F.
            const LessonId id = static_cast<LessonId>(month * 256 + day);
            const std::vector<uint8_t> bytes = Decoded(id);
            ASSERT_FALSE(bytes.empty()) << LessonName(id);
            largest = std::max(largest, bytes.size());
            std::vector<Paragraph> paragraphs;
            size_t end = 0;
            ASSERT_TRUE(Walk(bytes, &paragraphs, &end)) << LessonName(id);
            EXPECT_EQ(bytes.size(), end + 3) << LessonName(id) << ": end byte and two more";
            EXPECT_EQ(bytes[bytes.size() - 1], 0);
            EXPECT_EQ(bytes[bytes.size() - 2], 0);
            ASSERT_FALSE(paragraphs.empty());
            // Other tests here read the first paragraph as the lesson's range line, so it must
            // come before everything else.
            EXPECT_EQ(paragraphs.front().style, 0xA2) << LessonName(id);
            for (const Paragraph& p : paragraphs) {
                for (char c : p.text) {
                    // The cast matters where char is signed: the dash byte 0x96 would otherwise
                    // compare as a negative number and fail.
                    ASSERT_GE(static_cast<uint8_t>(c), 0x20) << LessonName(id) << ": " << p.text;
                }
            }
        }
    }
    EXPECT_LT(largest, 45000u);
}

TEST_F(Edition, IdsOutsideTheCommonCycleFindNoLesson) {
    for (int month = 1; month <= 13; ++month) {
        for (int day = 1; day <= 31; ++day) {
            LoadFailure failure{};
            // The shift binds tighter than the or, so month 9, day 19 becomes 0x1913: the
            // common-cycle id with the leap bit set.
            const LessonId leap = static_cast<LessonId>(0x1000 | month << 8 | day);
            EXPECT_FALSE(LoadLesson(leap, &failure));
            EXPECT_EQ(failure, LoadFailure::NoResource) << std::hex << leap;
        }
    }
    LoadFailure failure{};
    EXPECT_FALSE(LoadLesson(0x0D01, &failure));  // Adar II never comes in a common cycle
    EXPECT_EQ(failure, LoadFailure::NoResource);
    // Month 2 has its third container, 1006, but only 29 lessons. The lookup therefore gets as far
    // as the container and fails on the record, unlike month 13, which has no container.
    EXPECT_FALSE(LoadLesson(0x021E, &failure));  // 30 Iyyar
    EXPECT_EQ(failure, LoadFailure::NoRecord);
}

TEST_F(Edition, TheTableOfContentsParsesAndEveryNodeLoads) {
    const std::vector<uint8_t> bytes = Decoded(IndexLessonId);
    ASSERT_GE(bytes.size(), 5u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 5, bytes.end()), std::vector<uint8_t>(5, 0));
    const IndexParse index = ParseIndex(bytes);
    ASSERT_TRUE(index.ended);
    // The parse must use up every byte, so nothing may follow the closing zeros.
    EXPECT_EQ(index.size, bytes.size());

    // Every lesson of the cycle has its entry under its book, each once, in the order of study.
    const std::vector<LessonId> ids = IndexLessons(index);
    EXPECT_EQ(ids.size(), 357u);  // 355 days and the two joined days 31
    EXPECT_TRUE(InCycleOrder(ids));
    for (LessonId id : ids) {
        EXPECT_EQ(id & kLeapCycleBit, 0) << std::hex << id;
        EXPECT_FALSE(Decoded(id).empty()) << std::hex << id;
    }
    ASSERT_GE(index.records.size(), 3u);
    EXPECT_EQ(index.records[0].label, "Torah");
    EXPECT_EQ(index.records[1].label, "Genesis");
    // The literal is split because a hex escape takes every hex digit after it: "\x963" would be
    // read as one escape.
    EXPECT_EQ(index.records[2].label,
              "1:1\x96"
              "3:24");
    EXPECT_EQ(IndexNodeLesson(index.records[2].value), 0x0913);  // 19 Kislev
    // A lesson is labelled by its span in its book, or by its full range when it runs on into
    // the next: its range line, less the name of the book it sits under.
    std::string book, labels;
    for (const IndexRecord& r : index.records) {
        labels += r.label + "\n";
        // A lesson belongs to the nearest branch before it. "Torah" is replaced by "Genesis"
        // before the first lesson is reached, so the order of the records matters here.
        if (IsIndexBranch(r.value)) {
            book = r.label;
            continue;
        }
        const std::vector<uint8_t> text = Decoded(IndexNodeLesson(r.value));
        ASSERT_GE(text.size(), 3u);
        // Skips the style and measure bytes and reads up to the paragraph's own zero byte.
        const std::string range(reinterpret_cast<const char*>(text.data()) + 2);
        EXPECT_TRUE(range == r.label || range == book + " " + r.label) << range << " / " << r.label;
    }
    for (const Book& b : HebrewBooks()) {
        EXPECT_NE(labels.find(b.title), std::string::npos) << b.title << " is named";
    }
}

TEST_F(Edition, GenesisOpensTheCycleAndDay31JoinsTheLastTwoDays) {
    std::vector<Paragraph> p;
    size_t end = 0;
    ASSERT_TRUE(Walk(Decoded(0x0913), &p, &end));
    const auto verse = std::find_if(
        p.begin(), p.end(), [](const Paragraph& x) { return x.style == 0x81 && x.measure == 192; });
    // Must stop the test here, because the next line dereferences the iterator.
    ASSERT_NE(verse, p.end());
    EXPECT_EQ(verse->text, "1 In the beginning, God created the heavens and the earth.");
    EXPECT_EQ(p[1].text, "Genesis 1");

    for (int month : {8, 9}) {
        const auto id = [&](int day) { return static_cast<LessonId>(month * 256 + day); };
        EXPECT_TRUE(JoinsTheTwoDays(Decoded(id(31)), Decoded(id(29)), Decoded(id(30)))) << month;
    }
    EXPECT_EQ(SplitRangeLine(Decoded(0x081F)).first,
              "1 Chronicles 19:1\x96"
              "24:31");
}

// Where a lesson starts: (book, chapter, verse) from its first line, "Genesis 1:1–3:24".
std::tuple<int, int, int> LessonStart(LessonId id) {
    std::vector<Paragraph> p;
    size_t end = 0;
    // Book -1 marks a lesson that is missing or malformed. Real books count from 0, so the caller
    // can tell the two apart.
    if (!Walk(Decoded(id), &p, &end) || p.empty()) return {-1, 0, 0};
    return RangeStart(p.front().text);
}

TEST_F(Edition, PortionsFollowTheTextInStudyOrder) {
    const Schedule schedule = CommonCycleSchedule();
    // The portions follow the text: each slot starts after the one before.
    std::tuple<int, int, int> previous{-1, 0, 0};
    for (LessonId id : schedule.slots) {
        const auto start = LessonStart(id);
        ASSERT_NE(std::get<0>(start), -1) << LessonName(id);
        // Tuples compare by book, then chapter, then verse. The comparison is strict, so two slots
        // starting at the same verse fail as well.
        EXPECT_LT(previous, start) << LessonName(id);
        previous = start;
    }
    EXPECT_EQ(LessonStart(schedule.slots.front()), std::make_tuple(0, 1, 1));
}

TEST_F(Edition, UnpackingTheBuiltContainersGivesTheBuildSourcesBack) {
    EditionSource unpacked;
    std::string error;
    // All containers, the table of contents included, are gathered into one source before
    // formatting.
    for (const ResourceEntry& e : EditionResources()) {
        ASSERT_TRUE(UnpackContainer(e.number, std::span(e.bytes, e.size), &unpacked, &error))
            << error;
    }
    const std::vector<SourceFile> files = FormatEditionSources(unpacked);
    ASSERT_EQ(files.size(), 13u);
    for (const SourceFile& f : files) {
        // Binary mode keeps line ends untranslated, so the comparison is byte for byte on every
        // platform.
        std::ifstream in(std::filesystem::path(DAYLEAF_EDITION_SOURCES) / f.name, std::ios::binary);
        ASSERT_TRUE(in) << f.name;
        std::ostringstream text;
        text << in.rdbuf();
        // Compared inside EXPECT_TRUE so that a difference prints the file's name and not two
        // whole source files.
        EXPECT_TRUE(text.str() == f.text) << f.name << " differs";
    }
}

}  // namespace
