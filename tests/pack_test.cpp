// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// dayleaf-pack: the edition source form, packing into containers and back, its error messages,
// and the table-of-contents records it writes.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "content/lesson_store.h"
#include "content/section_index.h"
#include "tools/pack/edition_source.h"

namespace {

// The values come in as ints so that bytes above 0x7F, and 0 bytes too, can be listed in braces
// without narrowing errors. push_back keeps an embedded 0, at which a string built from a plain
// literal would stop.
std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s.push_back(static_cast<char>(v));
    return s;
}

// A whole common-cycle edition; a few lessons carry the awkward cases of the text form.
EditionSource MakeEdition() {
    EditionSource e;
    for (int month = 1; month <= 12; ++month) {
        // Day numbers run without a gap up to the month's common-cycle count, because PackEdition
        // refuses an edition with a missing day. Each test that breaks a rule starts from this
        // complete edition and spoils one thing.
        for (int day = 1; day <= CommonLessonCount(month); ++day) {
            LessonBuilder b;
            b.Add(0xCC, 0, "Day " + std::to_string(day));
            b.Add(0x81, 64, "1 Some text for month " + std::to_string(month));
            if (day == 1) {
                b.Add(0x81, 64, " continuation \x93quoted\x94 caf\xE9 \x95 \x97");
                b.Add(0x81, 0, "");                        // empty paragraph
                b.Add(0x83, 5, "hex pair \\ backslash ");  // no named mark; trailing space
                b.Add(0xC7, 197, "");
                b.Add(0xC7, 172, "rule text");
                // None of these bytes but the last can stand as plain readable text: 0x81 and 0x8D
                // have no Windows-1252 character, 0xA0 and 0xAD are easily mistaken or lost, and
                // 0x09 and 0x7F are controls. The closing x shows that an escape takes exactly two
                // hex digits, since \x7F is followed directly by a letter.
                b.Add(0x41, 0, Bytes({0x81, 0x8D, 0xA0, 0xAD, 0x09, 0x7F, 'x'}));
            }
            std::vector<uint8_t> bytes = b.Finish();
            // The byte goes in after Finish has closed the lesson, so it lies behind the end byte
            // and belongs to no paragraph. The text form has to carry it in a separate tail line
            // or the round trip would lose it.
            if (month == 3 && day == 2) bytes.push_back(7);  // an unusual tail
            // The id holds the month in its high byte and the day in its low byte: month 9, day 19
            // gives 9 * 256 + 19 = 0x0913. The empty last member is the source position, which
            // only a parsed lesson has.
            e.lessons.push_back(SourceLesson{static_cast<LessonId>(month * 256 + day), bytes, {}});
        }
    }
    // The fields are value, style, level and text. Between them the records cover a branch, a
    // value that prints as a day name, values that must stay in hex, a Windows-1252 dash and an
    // empty title.
    const std::vector<IndexRecord> records = {
        {0xBFFE, 0x8C, 1, "Torah"},
        {0x4913, 0x01, 2, "Genesis"},
        {0xBFFD, 0x01, 2, "Group \x96 x"},
        {0x5913, 0x01, 3, "leap id"},
        {0x4000, 0x01, 3, ""},
    };
    e.hasIndex = true;
    e.index = WriteIndex(records);
    return e;
}

// All files are parsed into the same EditionSource, so lessons from the month files and the index
// collect there. Parsing stops at the first failure, with its message left in error and the
// earlier files' lessons still in out.
bool ParseAll(const std::vector<SourceFile>& files, EditionSource* out, std::string* error) {
    for (const SourceFile& f : files) {
        if (!ParseEditionSource(f.text, f.name, out, error)) return false;
    }
    return true;
}

// Keying by id drops the order of the lessons and their source positions, so a parsed edition can
// be compared with a built one that has no positions. If an id occurs twice, the later lesson
// wins.
std::map<LessonId, std::vector<uint8_t>> ById(const EditionSource& e) {
    std::map<LessonId, std::vector<uint8_t>> m;
    for (const SourceLesson& l : e.lessons) m[l.id] = l.bytes;
    return m;
}

TEST(EditionSource, PackThenUnpackGivesTheSourcesBackByteForByte) {
    const EditionSource edition = MakeEdition();
    const std::vector<SourceFile> files = FormatEditionSources(edition);
    ASSERT_EQ(files.size(), 13u);  // twelve months and the index

    EditionSource parsed;
    std::string error;
    ASSERT_TRUE(ParseAll(files, &parsed, &error)) << error;
    // The text form is checked on its own before the containers come in, so a failure here points
    // at formatting or parsing and a later one at packing or unpacking.
    EXPECT_EQ(ById(parsed), ById(edition));
    EXPECT_EQ(parsed.index, edition.index);

    std::vector<PackedResource> packed;
    ASSERT_TRUE(PackEdition(parsed, &packed, &error)) << error;
    // Each container adds its share to one edition: three hold the lessons of a month and the last
    // one holds the index.
    EditionSource unpacked;
    for (const PackedResource& r : packed) {
        ASSERT_TRUE(UnpackContainer(r.number, r.bytes, &unpacked, &error)) << error;
    }
    const std::vector<SourceFile> again = FormatEditionSources(unpacked);
    // This must be an ASSERT, because the loop indexes both vectors by the size of the first.
    ASSERT_EQ(again.size(), files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(again[i].name, files[i].name);
        EXPECT_EQ(again[i].text, files[i].text) << files[i].name;
    }
}

TEST(EditionSource, ReadsAsWrittenForPeople) {
    const std::vector<SourceFile> files = FormatEditionSources(MakeEdition());
    const std::string& sivan = files[2].text;  // files come in month order
    EXPECT_EQ(files[2].name, "sivan.txt");
    // The marks stand for style and measure pairs: CC:0 is h, 81:64 is v, 81:0 is p and 41:0 is
    // ct, while 83:05 has no name and stays a hex pair. One space separates mark from text, so the
    // second space after v belongs to the paragraph. A trailing space is written as \x20 to stay
    // visible, and a backslash is doubled.
    EXPECT_NE(sivan.find("@ 1 Sivan\nh Day 1\nv 1 Some text for month 3\n"
                         "v  continuation \xE2\x80\x9Cquoted\xE2\x80\x9D caf\xC3\xA9 "
                         "\xE2\x80\xA2 \xE2\x80\x94\np\n83:05 hex pair \\\\ backslash\\x20\n"
                         "---\n-- rule text\nct \\x81\\x8D\\xA0\\xAD\\x09\\x7Fx\n\n"),
              std::string::npos)
        << sivan.substr(0, 400);
    // Only a lesson with an unusual ending gets a tail line. Its bytes are those after the end
    // byte: two zeros and the added 7.
    EXPECT_NE(sivan.find("@ 2 Sivan\nh Day 2\nv 1 Some text for month 3\n@ tail 00 00 07\n"),
              std::string::npos);
    const std::string& index = files.back().text;
    // Lines are indented by two spaces for each level below the first, then give level, style and
    // value. 0x4913 prints as 19 Kislev, but 0x5913 stays hex, so that reading the text back gives
    // the same value.
    EXPECT_NE(index.find("@ index\n1 8C 0xBFFE Torah\n  2 01 19 Kislev Genesis\n"
                         "  2 01 0xBFFD Group \xE2\x80\x93 x\n    3 01 0x5913 leap id\n"
                         "    3 01 0x4000\n"),
              std::string::npos)
        << index;
}

TEST(EditionSource, AcceptsTheOtherSpellings) {
    // A hex lesson id, a hex pair for a named mark, comments, CR LF line ends.
    const std::string text =
        "# comment\r\n@ 0x0913\r\n81:40 1 In the beginning\r\n\r\n@ index\r\n1 8C 0xBFFE T\r\n";
    EditionSource e;
    std::string error;
    ASSERT_TRUE(ParseEditionSource(text, "a.txt", &e, &error)) << error;
    ASSERT_EQ(e.lessons.size(), 1u);
    EXPECT_EQ(e.lessons[0].id, 0x0913);
    // 81:40 is hex, so the measure is 64, the pair that v names. The four zeros are the
    // paragraph's terminator, the end byte and two more, which the parser supplies. The carriage
    // return must not show up in the text.
    const std::string expected = Bytes({0x81, 0x40}) + "1 In the beginning" + Bytes({0, 0, 0, 0});
    EXPECT_EQ(std::string(e.lessons[0].bytes.begin(), e.lessons[0].bytes.end()), expected);
    EXPECT_EQ(e.lessons[0].where.line, 2);
}

TEST(EditionSource, BadSourcesNameFileLineAndReason) {
    // The error member is only a part of the expected message, matched anywhere in it. Most
    // entries include the file and line, since that position is what a person editing the sources
    // needs.
    struct Case {
        const char* name;
        std::string text;
        std::string error;
    } cases[] = {
        {"unknown mark", "@ 1 Nisan\nh Title\nq text\n", "f.txt:3: unknown mark \"q\""},
        {"0 byte in a paragraph", "@ 1 Nisan\nv 1 a\\x00b\n",
         "f.txt:2: a paragraph holds a 0 byte"},
        {"style 0", "@ 1 Nisan\n00:00 x\n", "f.txt:2: style 00 would end the lesson"},
        {"text before a lesson", "v 1 a\n", "f.txt:1: text before the first"},
        {"not Windows-1252", "@ 1 Nisan\nv \xE4\xB8\xAD\n",
         "f.txt:2: character U+4E2D has no Windows-1252"},
        {"bad escape", "@ 1 Nisan\nv a\\q\n", "f.txt:2: unknown escape"},
        {"not a lesson id", "@ 32 Nisan\n", "f.txt:1: \"32 Nisan\" is not a lesson"},
        {"month 14", "@ 0x0E01\n", "f.txt:1: 0x0E01 is not a lesson id"},
        {"lesson over 65,535 bytes",
         [] {
             std::string t = "@ 1 Nisan\n";
             // Each paragraph takes 2 bytes for style and measure, 100 for text and 1 for its
             // terminator, so 700 of them make 72,100 bytes and pass the limit of 65,535.
             for (int i = 0; i < 700; ++i) t += "p " + std::string(100, 'a') + "\n";
             return t;
         }(),
         "over 65,535 bytes"},
        {"index style 0", "@ index\n1 00 0xBFFE x\n", "f.txt:2: style 00 would end the index"},
        {"second index", "@ index\n@ index\n", "f.txt:2: a second index"},
        {"days of no resource", "@ days 1044 1 2\n", "f.txt:1: resource 1044 holds no lessons"},
    };
    for (const Case& c : cases) {
        // A fresh edition for each case keeps lessons or an index accepted before one error from
        // causing a different one in the next case.
        EditionSource e;
        std::string error;
        EXPECT_FALSE(ParseEditionSource(c.text, "f.txt", &e, &error)) << c.name;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
    }
}

TEST(EditionSource, MissingOrDoubledDaysStopThePack) {
    const std::vector<SourceFile> files = FormatEditionSources(MakeEdition());
    // The replacement headers are valid ids that the parser accepts, but they lie outside the
    // common days the pack needs. In the doubled case day 12 goes missing as well, yet the message
    // wanted is the one about day 11 being given twice.
    struct Case {
        const char* name;
        std::string file;  // which file to change
        std::string from;  // text to replace
        std::string to;
        std::string error;
    } cases[] = {
        {"missing day", "iyyar.txt", "@ 12 Iyyar\n", "@ 0x1101\n", "lesson 12 Iyyar is missing"},
        {"doubled day", "iyyar.txt", "@ 12 Iyyar\n", "@ 11 Iyyar\n",
         "is given twice (first at iyyar.txt:"},
        {"missing day 31", "cheshvan.txt", "@ 31 Cheshvan\n", "@ 0x1901\n",
         "lesson 31 Cheshvan is missing"},
    };
    for (const Case& c : cases) {
        EditionSource e;
        std::string error;
        for (const SourceFile& f : files) {
            std::string text = f.text;
            if (f.name == c.file) {
                const size_t at = text.find(c.from);
                // Without this check a failed search would hand npos to replace, which throws
                // std::out_of_range.
                ASSERT_NE(at, std::string::npos) << c.name;
                text.replace(at, c.from.size(), c.to);
            }
            // Parsing has to succeed even for the changed file: a missing or doubled day shows
            // only once the whole edition is together, so PackEdition reports it.
            ASSERT_TRUE(ParseEditionSource(text, f.name, &e, &error)) << error;
        }
        std::vector<PackedResource> packed;
        EXPECT_FALSE(PackEdition(e, &packed, &error)) << c.name;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
        // rfind with position 0 can match only at the start, so this tests that the message begins
        // with the name of the file to correct.
        EXPECT_EQ(error.rfind(c.file + ":", 0), 0u) << c.name << ": " << error;
    }
    EditionSource noIndex = MakeEdition();
    // The index bytes stay in place; the flag alone makes the edition count as having no table of
    // contents.
    noIndex.hasIndex = false;
    std::vector<PackedResource> packed;
    std::string error;
    EXPECT_FALSE(PackEdition(noIndex, &packed, &error));
    EXPECT_NE(error.find("no table of contents"), std::string::npos) << error;
}

// Reads a big-endian 16-bit value, so bytes 00 0B give 11. The caller must make sure that at + 1
// is inside the vector, as operator[] does not check.
uint16_t Be16(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint16_t>(b[at] << 8 | b[at + 1]);
}

TEST(PackEdition, ContainersHoldTheScheduleSlots) {
    std::vector<PackedResource> packed;
    std::string error;
    ASSERT_TRUE(PackEdition(MakeEdition(), &packed, &error)) << error;
    // Twelve months of three containers each, plus one for the index, make 37.
    ASSERT_EQ(packed.size(), 37u);
    for (size_t i = 0; i < 36; ++i) {
        const PackedResource& r = packed[i];
        ASSERT_EQ(r.number, 1001 + i);
        // Numbers run through the three parts of a month before the next month: i = 23 is resource
        // 1024, month 8, part 2.
        const int month = static_cast<int>(i / 3) + 1, part = static_cast<int>(i % 3);
        const int lessons = CommonLessonCount(month);
        // The first two parts take 11 lessons each and the third takes the rest, so a month of 30
        // lessons leaves 8.
        const int expected = part < 2 ? 11 : lessons - 22;
        EXPECT_EQ(Be16(r.bytes, 2), 1 + 11 * part) << r.number;
        // A month with 31 lessons still names 30 as its last day. Its third part therefore holds 9
        // records under the days 23 to 30, and a reader cannot derive the record count from the
        // day fields.
        const int last = part < 2 ? 11 + 11 * part : (lessons == 31 ? 30 : lessons);
        EXPECT_EQ(Be16(r.bytes, 4), last) << r.number;
        EXPECT_EQ(r.bytes.size() % 2, 0u);
        // The container opens with three 16-bit words: the size of the record area, the first day
        // and the last day. The area starts at byte 6, and its size must fit before the loop below
        // may walk it.
        const size_t area = Be16(r.bytes, 0);
        ASSERT_LE(6 + area, r.bytes.size());
        int records = 0;
        // Each record has a 4-byte head that starts with the length of its data, and a length of 0
        // ends the walk early. The step reads the length at the old position before moving on.
        for (size_t at = 6; at + 4 <= 6 + area && Be16(r.bytes, at) != 0;
             at += 4 + Be16(r.bytes, at)) {
            ++records;
        }
        EXPECT_EQ(records, expected) << r.number;
    }
    EXPECT_EQ(packed[36].number, 32767);
    EXPECT_EQ(Be16(packed[36].bytes, 2), 1);
    EXPECT_EQ(Be16(packed[36].bytes, 4), 255);
    const std::string source = GenerateResourceSource(packed);
    EXPECT_NE(source.find("{ResourceType::RcData, 1024, kResource1024, "), std::string::npos);
    EXPECT_NE(source.find("EditionResources()"), std::string::npos);
}

TEST(UnpackContainer, KeepsUnusualDayFieldsAndNeverReadsPastTheEnd) {
    std::vector<PackedResource> packed;
    std::string error;
    ASSERT_TRUE(PackEdition(MakeEdition(), &packed, &error)) << error;
    std::vector<uint8_t> odd = packed[0].bytes;
    // Byte 5 is the low half of the big-endian last-day word at bytes 4 and 5.
    odd[5] = 12;  // last day 12 instead of 11
    EditionSource e;
    ASSERT_TRUE(UnpackContainer(1001, odd, &e, &error)) << error;
    // The differing day fields are kept as an entry of their own, so that they appear as a days
    // line in the source and can survive another pack.
    ASSERT_EQ(e.days.size(), 1u);
    EXPECT_EQ(e.days[0].lastDay, 12);
    EXPECT_NE(FormatEditionSources(e)[0].text.find("@ days 1001 1 12\n"), std::string::npos);

    // Every cut of a container either unpacks fewer lessons or says why.
    for (size_t n = 0; n < packed[2].bytes.size(); n += 7) {
        EditionSource cut;
        // The cut is copied into a vector of exactly n bytes, so a read beyond it would leave the
        // allocation instead of quietly finding the rest of the container.
        const std::vector<uint8_t> part(packed[2].bytes.begin(), packed[2].bytes.begin() + n);
        if (UnpackContainer(1003, part, &cut, &error)) {
            // Resource 1003 covers days 23 to 30 of the first month, so eight lessons are the most
            // that a cut can yield.
            EXPECT_LE(cut.lessons.size(), 8u);
        } else {
            EXPECT_FALSE(error.empty());
        }
    }
    // 999 lies below the first lesson resource, 1001. The bytes are a valid container, so the
    // number alone has to cause the refusal.
    EXPECT_FALSE(UnpackContainer(999, packed[0].bytes, &e, &error));
    EXPECT_FALSE(UnpackContainer(1044, packed[0].bytes, &e, &error)) << "month 15 holds no lessons";
}

TEST(SectionIndex, RecordsRoundTripAndReadsStayInBounds) {
    const std::vector<IndexRecord> records = {
        {0xBFFE, 0x8C, 1, "Torah"}, {0x4913, 0x01, 2, "Genesis"}, {0x8877, 0xC1, 1, ""}};
    const std::vector<uint8_t> bytes = WriteIndex(records);
    // Each record takes 4 bytes, its text and a terminator: 4 + 6 for Torah, 4 + 8 for Genesis and
    // 4 + 1 for the empty title. Five closing zeros bring the total to 32.
    ASSERT_EQ(bytes.size(), 4 + 6 + 4 + 8 + 4 + 1 + 5u);
    EXPECT_EQ(bytes[0], 0xFE);  // little-endian value
    EXPECT_EQ(bytes[1], 0xBF);
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 5, bytes.end()), std::vector<uint8_t>(5, 0));
    const IndexParse parse = ParseIndex(bytes);
    EXPECT_TRUE(parse.ended);
    EXPECT_EQ(parse.size, bytes.size());
    EXPECT_EQ(parse.records, records);
    EXPECT_TRUE(IsIndexBranch(0xBFFE));
    EXPECT_TRUE(IsIndexLesson(0x4913));
    // 0xC913 differs from 0x4913 only in its top bit, which is enough to stop it from being a
    // lesson.
    EXPECT_FALSE(IsIndexLesson(0xC913));
    EXPECT_EQ(IndexNodeLesson(0x4913), 0x0913);

    // Every truncation yields only the whole records before the cut, and no end.
    for (size_t n = 0; n < bytes.size(); ++n) {
        const IndexParse cut = ParseIndex(std::span(bytes).first(n));
        // This holds even at n = 31, where just the last of the closing zeros is gone: the index
        // counts as ended only when its whole end mark is there.
        EXPECT_FALSE(cut.ended) << n;
        EXPECT_LE(cut.size, n);
        ASSERT_LE(cut.records.size(), records.size());
        for (size_t i = 0; i < cut.records.size(); ++i) EXPECT_EQ(cut.records[i], records[i]);
    }
    // The offset is 35 in 32 bytes. Unsigned arithmetic would turn size minus offset into a huge
    // number, so a reader has to compare before subtracting. A failed read must also leave the
    // offset where it was.
    size_t offset = bytes.size() + 3;  // an offset past the end reads nothing
    IndexRecord r;
    EXPECT_FALSE(ReadIndexRecord(bytes, &offset, &r));
    EXPECT_EQ(offset, bytes.size() + 3);
}

}  // namespace
