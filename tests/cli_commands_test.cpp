// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// dayleaf-cli lesson, search and index over a small edition built in memory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/palmdoc_encoder.h"
#include "content/section_index.h"
#include "platform/clock.h"
#include "tests/cli_run.h"
#include "tests/edition_fixture.h"
#include "tools/cli/commands.h"

namespace {

// The edition fixture calls this for a lesson's bytes. The high byte of an id is the month and the
// low byte the day, as in 0x0913 for 19 Kislev (0x13 = 19), though 0x081F is listed under 29
// Cheshvan. The four ids named here are the ones that hold "light", so a new lesson with that word
// changes the expected search output; every other id falls back to PlainLesson.
std::vector<uint8_t> TextFor(LessonId id) {
    switch (id) {
        case 0x0101: return LessonBytes({{0xCC, 0, "Nisan"}, {0x81, 0, "a light to the nations"}});
        case 0x081F: return LessonBytes({{0x81, 0, "Light and LIGHT"}});
        case 0x0905: return LessonBytes({{0x81, 64, "\x95 the lamp gives light"}});
        case 0x0913:
            // The first paragraph is long enough for search to cut its excerpt, while the lesson
            // command prints it whole. The quotes are the Windows-1252 bytes 0x93 and 0x94, which
            // must come out as UTF-8.
            return LessonBytes({{0x81, 0,
                                 "In the beginning there was light, and it was good to "
                                 "see, as the story goes on for a long while after"},
                                {0xC7, 197, ""},
                                {0x41, 0, "\x93quoted\x94"}});
        default: return PlainLesson(id);
    }
}

class CliCommands : public ::testing::Test {
protected:
    CliCommands() : edition_(TextFor) {
        // The third field is the depth, which the index command prints as two spaces for each
        // level below the first. The records made of 0x4000 and a lesson id are printed with that
        // lesson's day; the two headings have none.
        const std::vector<IndexRecord> records = {
            {0xBFFE, 0x8C, 1, "Genesis"},
            {0xBFFD, 0x01, 2, "Creation"},
            {0x4000 | 0x0913, 0x01, 3, "Chapter 1"},
            {0x4000 | 0x0101, 0x01, 2, "Exodus 12"},
        };
        index_ = BuildContainer(1, 255, std::vector<std::vector<uint8_t>>{WriteIndex(records)});
        // The entry holds a raw pointer into index_, so the vector is a member beside the table
        // and must not be changed once this line has run.
        indexTable_[0] = {ResourceType::RcData, 32767, index_.data(),
                          static_cast<uint32_t>(index_.size())};
        AddResourceTable(indexTable_);
        SetFixedLocalDate(GregorianDate{12, 18, 2027});  // 18 Kislev 5788, end of a leap cycle
    }
    // The fixed date is global to the process, so it is taken off again before another test reads
    // the clock.
    ~CliCommands() override { SetFixedLocalDate(std::nullopt); }

    FixtureEdition edition_;
    std::vector<uint8_t> index_;
    ResourceEntry indexTable_[1];
};

}  // namespace

// 2027-12-19 is 19 Kislev 5788, the day after the fixture's today and the first one past the leap
// cycle, so it has a lesson. The rule becomes 74 hyphens, and the last paragraph, of type 0x41 and
// not 0x81, ends without a blank row.
TEST_F(CliCommands, LessonOfADay) {
    const CommandRun run = RunCommand(RunLessonCommand, {"2027-12-19"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "In the beginning there was light, and it was good to see, as the story goes on "
              "for a long while after\n\n" +
                  std::string(74, '-') + "\n\n\xE2\x80\x9Cquoted\xE2\x80\x9D\n");
}

// Status 3 means a real day for which there is no lesson to print, status 2 an argument that
// cannot be used. 2027 is no leap year, so its 29 February is refused as a date.
TEST_F(CliCommands, LessonRefusals) {
    struct Case {
        const char* name;
        std::vector<std::string_view> args;
        int status;
        const char* inMessage;
    } cases[] = {
        {"today lies in a leap cycle", {}, 3, "2027-12-18 (18 Kislev, 5788)"},
        {"a leap-cycle day names its cycle", {"2026-12-18"}, 3, "19 Kislev 5787 to 18 Kislev 5788"},
        {"not a real date", {"2027-02-29"}, 2, "\"2027-02-29\""},
        {"two dates", {"2027-12-19", "2027-12-20"}, 2, "one date"},
    };
    for (const Case& c : cases) {
        const CommandRun run = RunCommand(RunLessonCommand, c.args);
        EXPECT_EQ(run.status, c.status) << c.name;
        EXPECT_EQ(run.out, "") << c.name;
        EXPECT_NE(run.err.find(c.inMessage), std::string::npos) << c.name << ": " << run.err;
    }
    // A common-cycle day whose lesson the edition lacks is reported, not printed.
    ClearResources();
    const CommandRun missing = RunCommand(RunLessonCommand, {"2027-12-19"});
    EXPECT_EQ(missing.status, 3);
    EXPECT_NE(missing.err.find("0x0913"), std::string::npos) << missing.err;
}

// The order starts at 19 Kislev, not at the lowest id: 0x0913 comes first and 0x0905 last, because
// 5 Kislev is next read near the end of the cycle. Case is ignored by default, and each match has
// its own excerpt line, so "Light and LIGHT" appears twice.
TEST_F(CliCommands, SearchInStudyYearOrderWithNextReadingDay) {
    const CommandRun run = RunCommand(RunSearchCommand, {"LIGHT"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "19 Kislev, 5788\t2027-12-19\t0x0913\n"
              "    In the beginning there was light, and it was good to see, as the\xE2\x80\xA6\n"
              "1 Nisan, 5788\t2028-03-28\t0x0101\n"
              "    a light to the nations\n"
              "29 Cheshvan, 5789\t2028-11-18\t0x081F\n"
              "    Light and LIGHT\n"
              "    Light and LIGHT\n"
              "5 Kislev, 5789\t2028-11-23\t0x0905\n"
              "    \xE2\x80\xA2 the lamp gives light\n");
}

TEST_F(CliCommands, SearchOptionsAndFailures) {
    // With case respected only the capital LIGHT matches, which leaves one lesson and one excerpt
    // line instead of two.
    const CommandRun exact = RunCommand(RunSearchCommand, {"--match-case", "LIGHT"});
    EXPECT_EQ(exact.status, 0);
    EXPECT_EQ(exact.out, "29 Cheshvan, 5789\t2028-11-18\t0x081F\n    Light and LIGHT\n");
    // The terminal's curly quote is the lesson's Windows-1252 byte 0x93.
    const CommandRun quote = RunCommand(RunSearchCommand, {"\xE2\x80\x9Cquoted"});
    EXPECT_EQ(quote.status, 0);
    EXPECT_NE(quote.out.find("0x0913"), std::string::npos);

    // Status 1 is a valid search without a match; status 2 is a text that cannot be searched for.
    // The snowman U+2603 has no Windows-1252 byte, and 0xFF never occurs in UTF-8.
    struct Case {
        const char* name;
        std::vector<std::string_view> args;
        int status;
    } cases[] = {
        {"found nowhere", {"darkness"}, 1},
        {"no text", {}, 2},
        {"empty text", {""}, 2},
        {"two texts", {"a", "b"}, 2},
        {"a character no lesson holds", {"\xE2\x98\x83"}, 2},
        {"not UTF-8", {"\xFF"}, 2},
    };
    for (const Case& c : cases) {
        const CommandRun run = RunCommand(RunSearchCommand, c.args);
        EXPECT_EQ(run.status, c.status) << c.name;
        EXPECT_EQ(run.out, "") << c.name;
        EXPECT_FALSE(run.err.empty()) << c.name;
    }
}

TEST_F(CliCommands, IndexTree) {
    const CommandRun run = RunCommand(RunIndexCommand, {});
    EXPECT_EQ(run.status, 0) << run.err;
    // The days line up in one column, two spaces after the longest indented title: "    Chapter 1"
    // is 13 characters wide and "  Exodus 12" is 11, so the second gets four spaces.
    EXPECT_EQ(run.out,
              "Genesis\n"
              "  Creation\n"
              "    Chapter 1  19 Kislev\n"
              "  Exodus 12    1 Nisan\n");
    ClearResources();
    const CommandRun missing = RunCommand(RunIndexCommand, {});
    EXPECT_EQ(missing.status, 1);
    EXPECT_FALSE(missing.err.empty());
}
