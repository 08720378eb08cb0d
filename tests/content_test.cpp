// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The lesson store: id mapping, the container walk, the decoder on hand-made and hostile records,
// and the encoder against the decoder.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "content/lesson_store.h"
#include "content/palmdoc_encoder.h"
#include "platform/headless/message_box.h"
#include "platform/resources.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A value the tests put in beforehand and do not expect the code under test to write. Finding it
// afterwards shows that no failure was reported.
constexpr LoadFailure kUntouched = static_cast<LoadFailure>(99);

// A view made from a literal stops at its first 0 byte, so bytes with zeros are given as lists or
// through Text.
Bytes B(std::string_view s) { return Bytes(s.begin(), s.end()); }

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A back-reference token: distance 1-2047, length 3-10.
Bytes Ref(unsigned dist, unsigned len) {
    // The top two bits are 10, then 11 bits of distance and 3 of length less 3. Distance 4 and
    // length 4 give 0x8000 + 0x20 + 1, the bytes 80 21. Distance 0 is let through on purpose, for
    // the malformed records; a length below 3 would wrap and spoil the token.
    const unsigned v = 0x8000u | dist << 3 | (len - 3);
    return {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
}

// The size of a text counts the two zero bytes behind it, which are dropped here. A failed load
// has no data to point at and gives an empty list.
Bytes Decoded(const LessonText& t) { return t ? Bytes(t.data(), t.data() + t.size - 2) : Bytes{}; }

// The ASSERTs leave this helper only, not the test that called it; they are needed because the two
// reads after them rely on the size.
void ExpectTerminated(const LessonText& t, size_t n) {
    ASSERT_TRUE(t);
    ASSERT_EQ(t.size, n + 2);
    EXPECT_EQ(t.data()[n], 0);
    EXPECT_EQ(t.data()[n + 1], 0);
}

uint16_t Be16(const Bytes& b, size_t at) { return static_cast<uint16_t>(b[at] << 8 | b[at + 1]); }

}  // namespace

TEST(Decompress, TokensCutsAndMalformedRecords) {
    // Exactly 40 bytes, so after it a distance of 40 reaches the first byte and 41 one byte too
    // far. The good case copies ten bytes from the start, "In the beg", and ends at 40 + 10 + 40.
    const Bytes plain40 = B("In the beginning God created the heavens");
    // A token that would write past n is cut and counts as success, but input that ends before n
    // bytes are made is a SizeMismatch. A distance that points nowhere is a BadRecord. An
    // overlapping copy reads bytes it has just written: "ab" with distance 2 and length 10 goes on
    // as ababab up to 12 bytes.
    struct Case {
        const char* name;
        Bytes source;
        uint16_t n;
        Bytes want;        // expected bytes on success
        LoadFailure code;  // kUntouched on success
    } cases[] = {
        {"plain bytes, 0x00 and the 0x09-0x7F range stand for themselves",
         {'a', 0x00, 0x09, 0x7F},
         4,
         {'a', 0x00, 0x09, 0x7F},
         kUntouched},
        {"literal run carries 0x01-0x08 and high bytes",
         {0x03, 0x01, 0x80, 0xFF, 'z'},
         4,
         {0x01, 0x80, 0xFF, 'z'},
         kUntouched},
        {"space pair writes a space and t xor 0x80", {0xC1, 0xFF}, 4, B(" A \x7F"), kUntouched},
        {"non-overlapping copy", Cat({B("abcd"), Ref(4, 4)}), 8, B("abcdabcd"), kUntouched},
        {"overlapping copy repeats the bytes it produces", Cat({B("ab"), Ref(2, 10)}), 12,
         B("abababababab"), kUntouched},
        {"distance 1 copy fills", Cat({B("x"), Ref(1, 10)}), 11, B("xxxxxxxxxxx"), kUntouched},
        {"literal run past n is cut", {0x05, 'a', 'b', 'c', 'd', 'e'}, 2, B("ab"), kUntouched},
        {"copy past n is cut", Cat({B("ab"), Ref(2, 8)}), 5, B("ababa"), kUntouched},
        {"space pair with room for one writes only the space", {'x', 0xC1}, 2, B("x "), kUntouched},
        {"leftover compressed bytes are ignored", B("abcdef"), 3, B("abc"), kUntouched},
        {"literal run cut by the input end but output full",
         {'a', 0x05, 'b'},
         2,
         B("ab"),
         kUntouched},
        {"one byte short", B("ab"), 3, {}, LoadFailure::SizeMismatch},
        {"literal run operand runs past the input",
         {'a', 0x05, 'b', 'c'},
         6,
         {},
         LoadFailure::SizeMismatch},
        {"copy token without its second byte", {'a', 'b', 0x80}, 6, {}, LoadFailure::SizeMismatch},
        {"distance 0", Cat({B("abc"), Ref(0, 3)}), 6, {}, LoadFailure::BadRecord},
        {"copy reaching before the output start",
         Cat({B("ab"), Ref(3, 3)}),
         5,
         {},
         LoadFailure::BadRecord},
        {"copy from before the start deep in a long record",
         Cat({plain40, Ref(41, 5), plain40}),
         85,
         {},
         LoadFailure::BadRecord},
        {"distance 0 deep in a long record",
         Cat({plain40, Ref(0, 5), plain40}),
         85,
         {},
         LoadFailure::BadRecord},
        {"copy from the first byte deep in a long record", Cat({plain40, Ref(40, 10), plain40}), 90,
         Cat({plain40, B("In the beg"), plain40}), kUntouched},
        {"decoded length 0", B("abc"), 0, {}, LoadFailure::BadRecord},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedService<RecordingMessageBoxes> boxes;
        LoadFailure code = kUntouched;
        // The record points into the case's bytes and does not own them. The decoded length n is
        // given from outside and is what the decoder works towards.
        LessonRecord record{c.source.data(), static_cast<uint16_t>(c.source.size()), c.n};
        LessonText text = Decompress(record, &code);
        EXPECT_EQ(code, c.code);
        if (c.code == kUntouched) {
            ExpectTerminated(text, c.n);
            EXPECT_EQ(Decoded(text), c.want);
        } else {
            EXPECT_FALSE(text);
        }
        // Only this failure is shown to the user, in one box with this exact text; a BadRecord is
        // told through the code alone.
        if (c.code == LoadFailure::SizeMismatch) {
            ASSERT_EQ(boxes.service.shown.size(), 1u);
            const RecordedMessageBox& box = boxes.service.shown[0];
            EXPECT_EQ(box.owner, MbOwner::None);
            EXPECT_EQ(box.text, u"UnCompress() buffer error!");
            EXPECT_EQ(box.caption, u"");
            EXPECT_EQ(box.icon, MbIcon::None);
            EXPECT_EQ(box.buttons, MbButtons::Ok);
        } else {
            EXPECT_TRUE(boxes.service.shown.empty());
        }
    }
}

// Two ways of having no input, a null pointer and a length of 0. Both must be refused before a
// byte is read.
TEST(Decompress, RecordWithoutSourceIsBad) {
    LoadFailure code = kUntouched;
    EXPECT_FALSE(Decompress(LessonRecord{nullptr, 5, 5}, &code));
    EXPECT_EQ(code, LoadFailure::BadRecord);
    const uint8_t one = 'a';
    code = kUntouched;
    EXPECT_FALSE(Decompress(LessonRecord{&one, 0, 1}, &code));
    EXPECT_EQ(code, LoadFailure::BadRecord);
    EXPECT_TRUE(Decompress(LessonRecord{&one, 1, 1}));  // no failure place is fine too
}

namespace {

// Random inputs of the kinds that exercise different tokens.
Bytes MakeInput(std::mt19937& rng, int kind, size_t n) {
    // Kind 0 is noise, 1 runs of one byte, 2 words that come back often, and the rest text with
    // odd bytes. The loop may go past n by part of a run or word, and the resize at the end cuts
    // it to the length asked for.
    static const char* const kWords[] = {"the",    "LORD", "said", "and", "to",  "Moses,", "of",
                                         "Israel", "in",   "land", "God", "his", "them.",  "was"};
    Bytes out;
    out.reserve(n);
    std::uniform_int_distribution<int> byte(0, 255);
    while (out.size() < n) {
        switch (kind) {
            case 0: out.push_back(static_cast<uint8_t>(byte(rng))); break;
            case 1:
                // Runs of 1 to 40 bytes, so some are shorter than the smallest copy and others
                // need several copies of at most 10.
                out.insert(out.end(), 1 + byte(rng) % 40, static_cast<uint8_t>(byte(rng)));
                break;
            case 2: {
                const char* w = kWords[byte(rng) % std::size(kWords)];
                out.insert(out.end(), w, w + std::strlen(w));
                // 16 of the 256 values divide by 17, so about one word in sixteen ends a line.
                out.push_back(byte(rng) % 17 == 0 ? '\n' : ' ');
                break;
            }
            default: {
                // Text with 0x00 paragraph ends, control bytes and Windows-1252 high bytes.
                static const uint8_t kOdd[] = {0x00, 0x01, 0x08, 0x80, 0x92, 0x95, 0xE9, 0xFF};
                // One draw decides both kind and byte: below 60 an odd byte, from 60 to 149 a
                // space, above that a letter. The many spaces before letters give the encoder
                // chances for space pairs.
                const int r = byte(rng);
                if (r < 60) {
                    out.push_back(kOdd[r % std::size(kOdd)]);
                } else {
                    out.push_back(static_cast<uint8_t>(r < 150 ? ' ' : 'a' + r % 26));
                }
                break;
            }
        }
    }
    out.resize(n);
    return out;
}

}  // namespace

TEST(CompressPalmDoc, DecodeGivesBackEveryInput) {
    // A fixed seed, so that a failure comes back on the next run with the same build.
    std::mt19937 rng(20261218);
    // The lengths sit at the limits of the tokens: 8 bytes fill a literal run, 10 the longest
    // copy, 2047 is the farthest distance, and 65535 is the most a 16-bit length can state.
    const size_t lengths[] = {1, 2, 3, 8, 9, 10, 16, 17, 25, 2047, 2048, 2100, 40000, 65535};
    ScopedService<RecordingMessageBoxes> boxes;
    for (int kind = 0; kind < 4; ++kind) {
        for (size_t n : lengths) {
            if (kind == 0 && n > 40000) continue;  // noise would not fit a record's 16-bit L
            SCOPED_TRACE(testing::Message() << "kind " << kind << " length " << n);
            const Bytes input = MakeInput(rng, kind, n);
            // The packed size has to fit 16 bits as well. By the bound below, 40000 bytes take at
            // most 50002, whereas 65535 could take more than the field holds.
            const Bytes packed = CompressPalmDoc(input);
            // A lone high byte between three plain ones is the worst: 5 bytes for 4.
            ASSERT_LE(packed.size(), n + n / 4 + 2);
            LoadFailure code = kUntouched;
            LessonText text =
                Decompress(LessonRecord{packed.data(), static_cast<uint16_t>(packed.size()),
                                        static_cast<uint16_t>(n)},
                           &code);
            EXPECT_EQ(code, kUntouched);
            ExpectTerminated(text, n);
            // Compared inside EXPECT_TRUE so that a failure does not print tens of thousands of
            // bytes.
            EXPECT_TRUE(Decoded(text) == input);
        }
    }
    EXPECT_TRUE(boxes.service.shown.empty());
}

TEST(CompressPalmDoc, RepetitiveTextShrinks) {
    std::mt19937 rng(7);
    const Bytes text = MakeInput(rng, 2, 40000);
    EXPECT_LT(CompressPalmDoc(text).size(), text.size() / 2);
    const Bytes run(1000, 'a');
    // The first letter has nothing to copy from and is allowed 2 bytes. The other 999 take at most
    // 999 / 10 + 1 = 100 copies of 2 bytes each, so the limit is 202.
    EXPECT_LE(CompressPalmDoc(run).size(), 2 + 2 * (999 / 10 + 1));
}

TEST(BuildContainer, LayoutIsBigEndianWithTerminatorAndEvenSize) {
    // The area is a record head of 4 bytes, the 2 packed bytes and a terminator of 4, so its
    // length is 0x000A. With the 6 bytes in front the file has 16, already even, and gets no fill
    // byte.
    const std::vector<Bytes> odd = {B("ab")};
    const Bytes expectOdd = {0x00, 0x0A, 0x00, 0x01, 0x00, 0x0B, 0x00, 0x02,
                             0x00, 0x02, 'a',  'b',  0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(BuildContainer(1, 11, odd), expectOdd);
    // One byte more makes the area 11 and the whole 17, so a zero is added at the end. The area
    // length stays 0x000B: the fill byte is not counted in it.
    const std::vector<Bytes> even = {B("abc")};
    const Bytes expectFill = {0x00, 0x0B, 0x00, 0x17, 0x01, 0x1E, 0x00, 0x03, 0x00,
                              0x03, 'a',  'b',  'c',  0x00, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(BuildContainer(23, 286, even), expectFill);

    std::mt19937 rng(3);
    std::vector<Bytes> records;
    for (size_t n : {300, 1, 5000}) records.push_back(MakeInput(rng, 3, n));
    const Bytes c = BuildContainer(12, 22, records);
    ASSERT_FALSE(c.empty());
    EXPECT_EQ(c.size() % 2, 0u);
    EXPECT_EQ(Be16(c, 0) + 6u + (Be16(c, 0) % 2), c.size());
    EXPECT_EQ(Be16(c, 2), 12);
    EXPECT_EQ(Be16(c, 4), 22);
    for (int i = 0; i < 3; ++i) {
        // FindLessonRecord wants the area without the 6 bytes of area length and the two numbers.
        // Reading the records back this way checks the layout through the code that will walk it,
        // for short and long records alike.
        LessonText t = FindLessonRecord({c.data() + 6, c.size() - 6}, Be16(c, 0), i);
        EXPECT_TRUE(Decoded(t) == records[i]) << "record " << i;
    }
}

TEST(BuildContainer, RefusesWhatTheFormatCannotHold) {
    EXPECT_TRUE(BuildContainer(1, 11, std::vector<Bytes>{Bytes{}}).empty());
    // Packs to a small size, but its decoded length is one more than 16 bits can state, so that
    // limit needs a check of its own.
    EXPECT_TRUE(BuildContainer(1, 11, std::vector<Bytes>{Bytes(65536, 'a')}).empty());
    std::mt19937 rng(5);
    // Either record would fit alone; it is their sum that is too long for the 16-bit area length.
    const std::vector<Bytes> noisy = {MakeInput(rng, 0, 40000), MakeInput(rng, 0, 40000)};
    EXPECT_TRUE(BuildContainer(1, 11, noisy).empty()) << "area over 65535 bytes";
}

namespace {

// A container area with records "r0".."r<count-1>", each ending in a 0 byte.
Bytes NumberedContainer(int count) {
    std::vector<Bytes> records;
    // Adding the character '\0' to a string keeps it as a byte, so the zero becomes part of the
    // record.
    for (int i = 0; i < count; ++i) records.push_back(B("r" + std::to_string(i) + '\0'));
    return BuildContainer(1, 11, records);
}

// The zero is added by hand because the view of a literal leaves its closing one out.
Bytes Text(std::string_view s) { return Cat({B(s), Bytes{0}}); }

}  // namespace

TEST(FindLessonRecord, WalkStaysInsideTheArea) {
    const Bytes c = NumberedContainer(3);  // three records of 4 + 3 bytes
    // Three times 7 bytes and the terminator of 4 make 25. The records therefore start at 0, 7 and
    // 14 in the area, the numbers the cases below are built on.
    const uint32_t area = Be16(c, 0);
    ASSERT_EQ(area, 25u);
    Bytes zeroLength = c;
    // In the container the area starts at 6 and the second record at 7 within it; these two bytes
    // are its packed length.
    zeroLength[6 + 7] = 0;  // second record's L
    zeroLength[6 + 8] = 0;
    Bytes longSkip = c;
    // The low byte of the first packed length, 3 before. The step over the record would be 4 + 200
    // in an area of 25.
    longSkip[6 + 1] = 200;  // first record claims more bytes than the area holds
    // A longer second record, so that an area ending 1 to 4 bytes before the third record
    // still leaves more than a record head when the walk reaches the second.
    const Bytes varied =
        BuildContainer(1, 11, std::vector<Bytes>{Text("r0"), Text("the second"), Text("r2")});
    const uint32_t variedArea = Be16(varied, 0);
    // The packed length is read from the container and not assumed, since the encoder may shorten
    // the text. Start of the second record, its length and its head of 4 add up to the third.
    const uint32_t third = 7 + Be16(varied, 6 + 7) + 4;  // where the third record starts
    // Makes sure of what the step cases rely on: even the shortest area leaves 5 bytes at the
    // second record, more than a head.
    ASSERT_GE(third - 4, 7u + 5u);
    // The bytes present and the stated area length are set apart. If the stated end comes before
    // the record, the result is NoRecord. If the record is found but its bytes are not all there,
    // it is a SizeMismatch. With area - 4 present the last record is just whole; with area - 5 it
    // lacks one byte.
    struct Case {
        const char* name;
        const Bytes& bytes;
        size_t present;  // area bytes handed over
        uint32_t areaLength;
        int32_t index;
        Bytes want;
        LoadFailure code;
    } cases[] = {
        {"first record", c, area, area, 0, Text("r0"), kUntouched},
        {"last record", c, area, area, 2, Text("r2"), kUntouched},
        {"index at the terminator", c, area, area, 3, {}, LoadFailure::NoRecord},
        {"index far past the records", c, area, area, 1000, {}, LoadFailure::NoRecord},
        {"negative index", c, area, area, -1, {}, LoadFailure::NoRecord},
        {"area length below 5", c, area, 4, 0, {}, LoadFailure::NoRecord},
        {"zero compressed length ends the walk",
         zeroLength,
         area,
         area,
         2,
         {},
         LoadFailure::NoRecord},
        {"area length shorter than the records", c, area, 14, 2, {}, LoadFailure::NoRecord},
        {"record found in a short area length", c, area, 14, 1, Text("r1"), kUntouched},
        {"skip past the area end", longSkip, area, area, 1, {}, LoadFailure::NoRecord},
        // The step over the second record passes the area's end by a few bytes: the walk must
        // stop there, not wrap its count of remaining bytes and read the third record.
        {"step 1 byte past the area end",
         varied,
         variedArea,
         third - 1,
         2,
         {},
         LoadFailure::NoRecord},
        {"step 2 bytes past the area end",
         varied,
         variedArea,
         third - 2,
         2,
         {},
         LoadFailure::NoRecord},
        {"step 3 bytes past the area end",
         varied,
         variedArea,
         third - 3,
         2,
         {},
         LoadFailure::NoRecord},
        {"step 4 bytes past the area end",
         varied,
         variedArea,
         third - 4,
         2,
         {},
         LoadFailure::NoRecord},
        {"step 4 bytes past the bytes present",
         varied,
         third - 4,
         third - 4,
         2,
         {},
         LoadFailure::NoRecord},
        {"step to the area end exactly", varied, variedArea, third, 2, {}, LoadFailure::NoRecord},
        {"terminator missing from the bytes present", c, area - 4, area, 2, Text("r2"), kUntouched},
        {"record cut by the bytes present", c, area - 5, area, 2, {}, LoadFailure::SizeMismatch},
        {"only a record head present", c, 14 + 5, area, 2, {}, LoadFailure::SizeMismatch},
        {"no bytes present", c, 0, area, 0, {}, LoadFailure::NoRecord},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ScopedService<RecordingMessageBoxes> boxes;
        // A copy of exactly the bytes present, so that a read past them is caught by ASan.
        const Bytes present(k.bytes.begin() + 6, k.bytes.begin() + 6 + k.present);
        LoadFailure code = kUntouched;
        LessonText t = FindLessonRecord(present, k.areaLength, k.index, &code);
        EXPECT_EQ(code, k.code);
        EXPECT_EQ(Decoded(t), k.want);
        // The box comes from decoding a record that was found; a walk that ends without one raises
        // none.
        EXPECT_EQ(boxes.service.shown.size(), k.code == LoadFailure::SizeMismatch ? 1u : 0u);
    }
}

class LoadLessonTest : public testing::Test {
protected:
    void SetUp() override {
        // Record i of resource r decodes to "<r>/<i>" and a 0 byte.
        for (auto [number, count] : {std::pair<uint16_t, int>{1003, 8},
                                     {1024, 9},
                                     {1006, 7},
                                     {1036, 7},
                                     {1019, 11},
                                     {32767, 1}}) {
            // The text names its own resource and record, so a lookup that lands one place off
            // shows in the failure where it went.
            std::vector<Bytes> records;
            for (int i = 0; i < count; ++i) {
                records.push_back(Text(std::to_string(number) + "/" + std::to_string(i)));
            }
            containers_.push_back(BuildContainer(1, 11, records));
            // The entry points into the container's bytes. That pointer stays good when
            // containers_ grows, because moving a vector hands over its buffer without copying it.
            entries_.push_back({ResourceType::RcData, number, containers_.back().data(),
                                static_cast<uint32_t>(containers_.back().size())});
        }
        entries_.push_back({ResourceType::RcData, 1001, nullptr, 7});  // bytes not to be had
        // Size 0 and, in the next entry, size 1, which cannot hold the 2 bytes of an area length.
        // After them comes a bitmap with good container bytes, which a search by number alone
        // would wrongly take.
        entries_.push_back({ResourceType::RcData, 1004, containers_[0].data(), 0});
        entries_.push_back({ResourceType::RcData, 1007, containers_[0].data(), 1});
        entries_.push_back({ResourceType::Bitmap, 1010, containers_[0].data(),
                            static_cast<uint32_t>(containers_[0].size())});
        ClearResources();
        // Added once entries_ is complete, so its storage no longer moves. TearDown clears the
        // table while the containers it points into still exist.
        AddResourceTable(entries_);
    }
    void TearDown() override { ClearResources(); }

    std::vector<Bytes> containers_;
    std::vector<ResourceEntry> entries_;
};

TEST(LessonResourceSlot, MapsMonthAndDayToResourceAndRecord) {
    // A month has three resources, for days 1 to 11, 12 to 22 and from 23 on, counted from 1001.
    // Cheshvan 31 is month 8: 1001 + 7 * 3 + 2 = 1024, record 31 - 23 = 8. Leap months go on by
    // the same rule with the high byte as it is: 0x11 is 17, and 1001 + 16 * 3 = 1049.
    struct Case {
        const char* name;
        LessonId id;
        uint16_t resource;
        int32_t record;
    } cases[] = {
        {"Nisan 1", 0x0101, 1001, 0},       {"Nisan 11", 0x010B, 1001, 10},
        {"Nisan 12", 0x010C, 1002, 0},      {"Nisan 30", 0x011E, 1003, 7},
        {"Cheshvan 31", 0x081F, 1024, 8},   {"Adar 29", 0x0C1D, 1036, 6},
        {"leap Nisan 1", 0x1101, 1049, 0},  {"leap Adar II 29", 0x1D1D, 1087, 6},
        {"index", IndexLessonId, 32767, 0},
    };
    for (const Case& c : cases) {
        const ResourceSlot slot = LessonResourceSlot(c.id);
        EXPECT_EQ(slot.resource, c.resource) << c.name;
        EXPECT_EQ(slot.record, c.record) << c.name;
    }
}

TEST_F(LoadLessonTest, FindsTheRecordOrSaysWhyNot) {
    // The ids are chosen to hit the entries of SetUp: 0x0401 leads to 1010, which exists as a
    // bitmap, 0x0101 to 1001 without bytes, 0x0201 to 1004 and 0x0301 to 1007. Iyyar 30 would be
    // record 7 of 1006, whose records end at 6.
    struct Case {
        const char* name;
        LessonId id;
        const char* want;  // nullptr on failure
        LoadFailure code;
    } cases[] = {
        {"Nisan 23 opens resource 1003", 0x0117, "1003/0", kUntouched},
        {"Nisan 30", 0x011E, "1003/7", kUntouched},
        {"Cheshvan 31", 0x081F, "1024/8", kUntouched},
        {"Adar 29", 0x0C1D, "1036/6", kUntouched},
        {"Tishrei 11", 0x070B, "1019/10", kUntouched},
        {"index", IndexLessonId, "32767/0", kUntouched},
        {"Iyyar 30 is past the 7 records of 1006", 0x021E, nullptr, LoadFailure::NoRecord},
        {"leap-cycle id", 0x1101, nullptr, LoadFailure::NoResource},
        {"leap-cycle Cheshvan 31", 0x181F, nullptr, LoadFailure::NoResource},
        {"only a bitmap has the number", 0x0401, nullptr, LoadFailure::NoResource},
        {"resource bytes not to be had", 0x0101, nullptr, LoadFailure::Unavailable},
        {"resource of size 0", 0x0201, nullptr, LoadFailure::Unavailable},
        {"resource too short for its area length", 0x0301, nullptr, LoadFailure::NoRecord},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadFailure code = kUntouched;
        LessonText t = LoadLesson(c.id, &code);
        EXPECT_EQ(code, c.code);
        if (c.want) {
            // The expected length counts the zero byte that ends the record; the two zeros after
            // it are the helper's concern.
            ExpectTerminated(t, std::strlen(c.want) + 1);
            EXPECT_EQ(Decoded(t), Text(c.want));
        } else {
            EXPECT_FALSE(t);
        }
    }
}

TEST_F(LoadLessonTest, IdZeroGivesNothingAndWritesNoCode) {
    // Id 0 differs from the failures above: the code keeps the value put in here, so a caller must
    // look at the returned text and not at the code alone.
    LoadFailure code = kUntouched;
    EXPECT_FALSE(LoadLesson(0, &code));
    EXPECT_EQ(code, kUntouched);
    EXPECT_FALSE(LoadLesson(0));
}
