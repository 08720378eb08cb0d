// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The bookmark list: toggling with its question, the stored value read within its length and
// written back, and the "Bookmarks" branch in front of the section index.
#include "bookmarks/bookmarks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "calendar/current_day.h"
#include "content/section_index.h"
#include "platform/headless/memory_registry.h"
#include "platform/headless/message_box.h"
#include "settings/setting_store.h"
#include "state/reader_state.h"

namespace {

std::vector<uint8_t> Bytes(std::initializer_list<int> list) {
    std::vector<uint8_t> out;
    for (int b : list) out.push_back(static_cast<uint8_t>(b));
    return out;
}

std::vector<LessonId> ListOf(const BookmarkList& list) {
    std::vector<LessonId> ids;
    for (uint16_t i = 0; i < list.count; ++i) ids.push_back(BookmarkAt(list, i));
    return ids;
}

struct Record {
    uint16_t value;
    uint8_t style;
    uint8_t level;
    std::string label;
};

std::vector<uint8_t> RecordBytes(const std::vector<Record>& records, bool end = true) {
    std::vector<uint8_t> out;
    for (const Record& r : records) {
        out.push_back(static_cast<uint8_t>(r.value));
        out.push_back(static_cast<uint8_t>(r.value >> 8));
        out.push_back(r.style);
        out.push_back(r.level);
        out.insert(out.end(), r.label.begin(), r.label.end());
        out.push_back(0);
    }
    if (end) out.insert(out.end(), 5, 0);
    return out;
}

LessonText TextOf(const std::vector<uint8_t>& bytes) {
    LessonText t;
    t.bytes.reset(new uint8_t[bytes.size()]);
    std::memcpy(t.bytes.get(), bytes.data(), bytes.size());
    t.size = static_cast<uint32_t>(bytes.size());
    return t;
}

std::vector<uint8_t> BytesOf(const LessonText& t) {
    return std::vector<uint8_t>(t.data(), t.data() + t.size);
}

// A small index: two top branches, lessons 1 Tishrei and 5 Tishrei, 12 Shevat under the second.
const std::vector<Record> kIndex = {
    {0xBFFE, 0x8C, 1, "Genesis"}, {0x4701, 0x01, 2, "Gen 1"},    {0x4705, 0x01, 2, "Gen 4"},
    {0xBFFD, 0x8C, 1, "Exodus"},  {0x4B0C, 0x01, 2, "Exo 12:1"},
};

class BookmarksTest : public ::testing::Test {
protected:
    void SetUp() override { ResetReaderState(); }
    void TearDown() override { ResetReaderState(); }
    void Toggle(LessonId id) {
        gReader.day.lessonId = id;
        ToggleBookmark(IsCurrentLessonBookmarked());
    }
    std::vector<uint8_t> Saved() {
        SaveBookmarks();
        const MemoryRegistryValue* v = registry_.service.FindValue(SettingsKey, "Bookmarks");
        EXPECT_NE(v, nullptr);
        EXPECT_EQ(v ? v->type : 0, kRegBinary);
        return v ? v->data : std::vector<uint8_t>{};
    }
    ScopedService<MemoryRegistry> registry_;
    ScopedService<RecordingMessageBoxes> boxes_;
};

}  // namespace

TEST_F(BookmarksTest, ToggleAddsThenAsksBeforeRemoving) {
    Toggle(0x0705);
    Toggle(0x0B0C);
    EXPECT_EQ(ListOf(gReader.bookmarks), (std::vector<LessonId>{0x0705, 0x0B0C}));
    EXPECT_TRUE(boxes_.service.shown.empty());
    EXPECT_EQ(Saved(), Bytes({0x05, 0x07, 0x0C, 0x0B, 0x00, 0x00}));

    boxes_.service.answers = {MbResult::No};
    Toggle(0x0705);
    ASSERT_EQ(boxes_.service.shown.size(), 1u);
    const RecordedMessageBox& box = boxes_.service.shown[0];
    EXPECT_EQ(box.text, u"Remove Bookmark?\n\nCancel - Don't ask again");
    EXPECT_EQ(box.caption, u"Bookmark");
    EXPECT_EQ(box.buttons, MbButtons::YesNoCancel);
    EXPECT_EQ(box.icon, MbIcon::None);
    EXPECT_EQ(box.owner, MbOwner::MainWindow);
    EXPECT_EQ(ListOf(gReader.bookmarks), (std::vector<LessonId>{0x0705, 0x0B0C}));

    boxes_.service.answers = {MbResult::Yes};
    Toggle(0x0705);
    EXPECT_EQ(ListOf(gReader.bookmarks), (std::vector<LessonId>{0x0B0C}));
    EXPECT_FALSE(gReader.bookmarks.dontAskAgain);

    // Removing the last one leaves an empty list, stored as 00 00.
    boxes_.service.answers = {MbResult::Yes};
    Toggle(0x0B0C);
    EXPECT_EQ(gReader.bookmarks.count, 0);
    EXPECT_FALSE(IsCurrentLessonBookmarked());
    EXPECT_EQ(Saved(), Bytes({0, 0}));
}

TEST_F(BookmarksTest, CancelRemovesAndStopsAskingForTheRun) {
    for (LessonId id : {0x0701, 0x0702, 0x0703}) Toggle(id);
    boxes_.service.answers = {MbResult::Cancel};
    Toggle(0x0702);
    EXPECT_TRUE(gReader.bookmarks.dontAskAgain);
    Toggle(0x0703);
    EXPECT_EQ(boxes_.service.shown.size(), 1u);  // the second removal was not asked
    EXPECT_EQ(ListOf(gReader.bookmarks), (std::vector<LessonId>{0x0701}));

    // A new run asks again: the flag is never stored.
    const std::vector<uint8_t> stored = Saved();
    gReader.bookmarks = BookmarkList{};
    LoadBookmarks();
    EXPECT_FALSE(gReader.bookmarks.dontAskAgain);
    boxes_.service.answers = {MbResult::No};
    Toggle(0x0701);
    EXPECT_EQ(boxes_.service.shown.size(), 2u);
    EXPECT_EQ(stored, Bytes({0x01, 0x07, 0, 0}));
}

TEST_F(BookmarksTest, AddingTwiceOrZeroChangesNothing) {
    AddBookmark(0x1705);  // a leap-cycle lesson is stored like any other
    AddBookmark(0x1705);
    AddBookmark(0);
    EXPECT_EQ(ListOf(gReader.bookmarks), (std::vector<LessonId>{0x1705}));
    EXPECT_EQ(Saved(), Bytes({0x05, 0x17, 0, 0}));
}

// The stored value is read within its length, whether it ends with a 0 entry or not.
TEST_F(BookmarksTest, LoadReadsWithinTheStoredLength) {
    struct Case {
        const char* name;
        std::vector<uint8_t> stored;
        std::vector<LessonId> list;
        std::vector<uint8_t> savedBack;
        uint32_t type = kRegBinary;  // the list is its bytes whatever type it was stored with
    } cases[] = {
        {"list and its 0 entry",
         Bytes({5, 7, 0x0C, 0x0B, 0, 0}),
         {0x0705, 0x0B0C},
         Bytes({5, 7, 0x0C, 0x0B, 0, 0})},
        {"no 0 entry",
         Bytes({5, 7, 0x0C, 0x0B}),
         {0x0705, 0x0B0C},
         Bytes({5, 7, 0x0C, 0x0B, 0, 0})},
        {"odd length loses the odd byte",
         Bytes({5, 7, 0x0C, 0x0B, 0}),
         {0x0705, 0x0B0C},
         Bytes({5, 7, 0x0C, 0x0B, 0, 0})},
        {"odd byte after the 0 entry", Bytes({5, 7, 0, 0, 0x0C}), {0x0705}, Bytes({5, 7, 0, 0})},
        {"entries after the 0 entry are not the list",
         Bytes({5, 7, 0, 0, 0x0C, 0x0B}),
         {0x0705},
         Bytes({5, 7, 0, 0})},
        {"empty list", Bytes({0, 0}), {}, Bytes({0, 0})},
        {"one byte", Bytes({5}), {}, Bytes({0, 0})},
        {"no bytes", {}, {}, Bytes({0, 0})},
        {"stored as hex(0)",
         Bytes({0x13, 9, 0x0A, 0x0A, 0, 0}),
         {0x0913, 0x0A0A},
         Bytes({0x13, 9, 0x0A, 0x0A, 0, 0}),
         kRegNone},
        {"stored as a string", Bytes({5, 7, 0, 0}), {0x0705}, Bytes({5, 7, 0, 0}), kRegSz},
        {"stored as a dword",
         Bytes({5, 7, 0x0C, 0x0B}),
         {0x0705, 0x0B0C},
         Bytes({5, 7, 0x0C, 0x0B, 0, 0}),
         kRegDword},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        registry_.service.Set(SettingsKey, "Bookmarks", c.type, c.stored);
        LoadBookmarks();
        EXPECT_EQ(ListOf(gReader.bookmarks), c.list);
        gReader.day.lessonId = 0x0B0C;
        EXPECT_EQ(IsCurrentLessonBookmarked(),
                  std::find(c.list.begin(), c.list.end(), 0x0B0C) != c.list.end());
        // Adding after a list without its own 0 entry keeps every entry; the save writes the
        // list as read with the addition, in the form it always has.
        AddBookmark(0x0101);
        EXPECT_EQ(ListOf(gReader.bookmarks).back(), 0x0101);
        std::vector<uint8_t> expected = c.savedBack;
        expected.insert(expected.end() - 2, {1, 1});
        EXPECT_EQ(Saved(), expected);
    }
    registry_.service.keys.clear();
    LoadBookmarks();
    EXPECT_EQ(gReader.bookmarks.entries, nullptr);
    SaveBookmarks();
    EXPECT_EQ(registry_.service.FindValue(SettingsKey, "Bookmarks"), nullptr)
        << "an untouched empty list writes nothing";
}

TEST_F(BookmarksTest, FreedListIsNotSavedAgain) {
    AddBookmark(0x0705);
    SaveBookmarks();
    FreeBookmarks();
    EXPECT_EQ(gReader.bookmarks.entries, nullptr);
    EXPECT_EQ(Saved(), Bytes({5, 7, 0, 0}));  // a second save keeps the list
    LoadBookmarks();
    EXPECT_EQ(ListOf(gReader.bookmarks), (std::vector<LessonId>{0x0705}));
}

TEST_F(BookmarksTest, BranchTakesLabelsFromTheIndex) {
    // 0x0B0C and 0x0705 have records; 0x0703 has none (left out of the branch, kept in the list).
    for (LessonId id : {0x0B0C, 0x0703, 0x0705}) AddBookmark(id);
    const LessonText shown = AddBookmarkBranch(TextOf(RecordBytes(kIndex)));
    std::vector<Record> expected = {
        {0x8877, 0xC1, 1, "Bookmarks"},
        {0x4B0C, 0x81, 2, "Exo 12:1"},
        {0x4705, 0x81, 2, "Gen 4"},
    };
    expected.insert(expected.end(), kIndex.begin(), kIndex.end());
    EXPECT_EQ(BytesOf(shown), RecordBytes(expected));
    EXPECT_EQ(ListOf(gReader.bookmarks), (std::vector<LessonId>{0x0B0C, 0x0703, 0x0705}));

    // The branch bytes as laid down for one bookmark.
    const std::vector<uint8_t> head = {0x77, 0x88, 0xC1, 0x01, 'B', 'o',  'o',  'k',  'm',
                                       'a',  'r',  'k',  's',  0,   0x0C, 0x4B, 0x81, 0x02,
                                       'E',  'x',  'o',  ' ',  '1', '2',  ':',  '1',  0};
    EXPECT_TRUE(std::equal(head.begin(), head.end(), shown.data()));
}

// An entry labelled by its span alone is read in the branch away from its book: the branch row
// puts the label of the record it stands under in front; a label that names a book stays.
TEST_F(BookmarksTest, BranchRowsNameTheBookOfASpanEntry) {
    const std::vector<Record> index = {
        {0x4101, 0x01, 1, "1:1"},  // under nothing
        {0xBFFE, 0x8C, 1, "Torah"},
        {0xBFFD, 0x01, 2, "Genesis"},
        {0x4913, 0x01, 3,
         "1:1\x96"
         "3:24"},
        {0x4A0C, 0x01, 3,
         "Genesis 50:1\x96"
         "Exodus 2:25"},
        {0xBFFC, 0x8C, 1, "Prophets"},
        {0xBFFB, 0x01, 2, "The Twelve"},
        {0xBFFA, 0x01, 3, "Joel"},
        {0x4508, 0x01, 4,
         "2:1\x96"
         "3:21"},
        {0xBFF9, 0x01, 3, "1 Samuel"},
        {0x4509, 0x01, 4,
         "1 Samuel 31:1\x96"
         "2 Samuel 1:27"},
        {0x450A, 0x01, 2,
         "24:1\x96"
         "67"},  // under a part, after deeper records
        {0x450B, 0x01, 3, ""},
    };
    const struct {
        LessonId id;
        const char* label;
    } cases[] = {
        {0x0913,
         "Genesis 1:1\x96"
         "3:24"},
        {0x0A0C,
         "Genesis 50:1\x96"
         "Exodus 2:25"},
        {0x0508,
         "Joel 2:1\x96"
         "3:21"},
        {0x0509,
         "1 Samuel 31:1\x96"
         "2 Samuel 1:27"},
        {0x050A,
         "Prophets 24:1\x96"
         "67"},
        {0x050B, ""},
        {0x0101, "1:1"},
    };
    for (const auto& c : cases) AddBookmark(c.id);
    const IndexParse shown = ParseIndex(AddBookmarkBranch(TextOf(RecordBytes(index))).span());
    ASSERT_EQ(shown.records.size(), 1 + std::size(cases) + index.size());
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].label);
        EXPECT_EQ(shown.records[i + 1].value, cases[i].id | 0x4000);
        EXPECT_EQ(shown.records[i + 1].label, cases[i].label);
    }
    // The index itself keeps its labels.
    for (size_t i = 0; i < index.size(); ++i) {
        EXPECT_EQ(shown.records[1 + std::size(cases) + i].label, index[i].label);
    }

    // The same names for records taken out of their tree.
    std::vector<IndexRecord> records = ParseIndex(RecordBytes(index)).records;
    PutBooksInLabels(&records);
    EXPECT_EQ(records[3].label, cases[0].label);
    EXPECT_EQ(records[8].label, cases[2].label);
    EXPECT_EQ(records[10].label, cases[3].label);
    EXPECT_EQ(records[11].label, cases[4].label);
    EXPECT_EQ(records[0].label, "1:1");
    EXPECT_EQ(records[2].label, "Genesis");
}

TEST_F(BookmarksTest, BranchEdgeCases) {
    // No bookmarks: the records come back as they were, the very same buffer.
    LessonText index = TextOf(RecordBytes(kIndex));
    const uint8_t* before = index.data();
    LessonText same = AddBookmarkBranch(std::move(index));
    EXPECT_EQ(same.data(), before);

    // No index: the head alone and the end.
    AddBookmark(0x0705);
    const LessonText alone = AddBookmarkBranch(LessonText{});
    EXPECT_EQ(BytesOf(alone), RecordBytes({{0x8877, 0xC1, 1, "Bookmarks"}}));

    // Only bookmarks without records: still the head, then the index.
    gReader.bookmarks = BookmarkList{};
    AddBookmark(0x0909);
    EXPECT_EQ(BytesOf(AddBookmarkBranch(TextOf(RecordBytes(kIndex)))), RecordBytes([] {
                  std::vector<Record> r = {{0x8877, 0xC1, 1, "Bookmarks"}};
                  r.insert(r.end(), kIndex.begin(), kIndex.end());
                  return r;
              }()));

    // An index cut inside a label: only its whole records are read, and the rest is dropped.
    gReader.bookmarks = BookmarkList{};
    AddBookmark(0x0B0C);
    std::vector<uint8_t> cut = RecordBytes(kIndex, false);
    cut.erase(cut.end() - 3, cut.end());  // inside "Exo 12:1"
    const LessonText fromCut = AddBookmarkBranch(TextOf(cut));
    std::vector<Record> kept = {{0x8877, 0xC1, 1, "Bookmarks"}};
    kept.insert(kept.end(), kIndex.begin(), kIndex.end() - 1);
    EXPECT_EQ(BytesOf(fromCut), RecordBytes(kept));

    // The first record of a lesson gives the label, and leap-cycle ids never match.
    gReader.bookmarks = BookmarkList{};
    AddBookmark(0x1705);
    AddBookmark(0x0701);
    std::vector<Record> twice = kIndex;
    twice.push_back({0x4701, 0x01, 3, "later"});
    const LessonText first = AddBookmarkBranch(TextOf(RecordBytes(twice)));
    std::vector<Record> withFirst = {{0x8877, 0xC1, 1, "Bookmarks"}, {0x4701, 0x81, 2, "Gen 1"}};
    withFirst.insert(withFirst.end(), twice.begin(), twice.end());
    EXPECT_EQ(BytesOf(first), RecordBytes(withFirst));
}
