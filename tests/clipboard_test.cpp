// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Copy and append of the shown lesson to the clipboard.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "clipboard/clipboard_copy.h"
#include "edition_fixture.h"
#include "platform/headless/memory_clipboard.h"
#include "platform/headless/message_box.h"
#include "shell/settings.h"
#include "textview/lesson_view.h"

namespace {

// A view holding the lesson of the paragraphs; copying reads nothing else.
LessonView ViewOf(const std::vector<FixtureParagraph>& paragraphs) {
    // The view gets a buffer of its own of exactly this size, since the vector ends with the
    // function.
    const std::vector<uint8_t> bytes = LessonBytes(paragraphs);
    LessonView view;
    view.text.bytes.reset(new uint8_t[bytes.size()]);
    std::memcpy(view.text.bytes.get(), bytes.data(), bytes.size());
    view.text.size = static_cast<uint32_t>(bytes.size());
    return view;
}

const std::u16string kCrLf = u"\r\n";

// Both services are new for each test, so counters and text start fresh. The boxes are recorded to
// show that copying raises none, even when it fails.
class ClipboardCopy : public ::testing::Test {
protected:
    MemoryClipboard& clip() { return scoped.service; }
    ScopedService<MemoryClipboard> scoped;
    ScopedService<RecordingMessageBoxes> boxes;
};

TEST_F(ClipboardCopy, ParagraphsBecomeLinesAndRulesHyphens) {
    // A paragraph ends in one CR LF, and in a second when its 0x80 bit is set: 0x81 gives two,
    // 0x41 one. A rule of length 0 has no hyphens but keeps its line end, so the last row closes
    // with three.
    struct Case {
        const char* name;
        std::vector<FixtureParagraph> paragraphs;
        std::u16string expected;
    } cases[] = {
        {"heading, body and rule, each with a blank row",
         {{0xCC, 0, "A"}, {0x81, 0, "B"}, {0xC7, 197, ""}},
         u"A\r\n\r\nB\r\n\r\n" + std::u16string(74, u'-') + u"\r\n\r\n"},
        {"no blank-row bit: one line end", {{0x41, 0, "C"}}, u"C\r\n"},
        {"label and continuation kept as written",
         {{0x81, 64, "1 Text"}, {0x81, 64, "  more"}},
         u"1 Text\r\n\r\n  more\r\n\r\n"},
        {"bullet, quotes and dash as the screen shows them",
         {{0x81, 64, "\x95 caf\xE9 \x93it\x92s\x94 \x96"}},
         u"\u2022 caf\u00E9 \u201Cit\u2019s\u201D \u2013\r\n\r\n"},
        {"short rule and a rule of length 0",
         {{0xC7, 172, ""}, {0x47, 0, ""}},
         std::u16string(24, u'-') + u"\r\n\r\n\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LessonView view = ViewOf(c.paragraphs);
        CopyLessonToClipboard(&view, CopyMode::Replace);
        // Must stop the test if there is no text, because the next line reads through the
        // optional.
        ASSERT_TRUE(clip().text);
        EXPECT_EQ(*clip().text, c.expected);
    }
    EXPECT_TRUE(boxes.service.shown.empty());
    EXPECT_FALSE(clip().isOpen);
}

TEST_F(ClipboardCopy, CopyReplacesAndAppendJoinsWithoutSeparator) {
    const LessonView day1 = ViewOf({{0x81, 0, "day one"}});
    const LessonView day2 = ViewOf({{0x81, 0, "day two"}});
    CopyLessonToClipboard(&day1, CopyMode::Replace);
    CopyLessonToClipboard(&day2, CopyMode::Replace);
    EXPECT_EQ(*clip().text, u"day two\r\n\r\n");
    CopyLessonToClipboard(&day1, CopyMode::Replace);
    CopyLessonToClipboard(&day2, CopyMode::Append);
    EXPECT_EQ(*clip().text, u"day one\r\n\r\nday two\r\n\r\n");

    // This text has no line end, and the lesson follows it directly: append adds nothing between
    // the two.
    clip().text = u"from another program";
    CopyLessonToClipboard(&day1, CopyMode::Append);
    EXPECT_EQ(*clip().text, u"from another programday one\r\n\r\n");
}

TEST_F(ClipboardCopy, AppendToAnEmptyOrUnreadableClipboardActsAsCopy) {
    const LessonView view = ViewOf({{0x81, 0, "text"}});
    // With one failing open the read is refused and the later open to write succeeds, so the old
    // text cannot be kept and the lesson replaces it.
    struct Case {
        const char* name;
        std::optional<std::u16string> before;
        int failingOpens;
    } cases[] = {
        {"no text on the clipboard", std::nullopt, 0},
        {"empty text", u"", 0},
        {"cannot be opened to read", u"old", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clip().text = c.before;
        clip().failingOpens = c.failingOpens;
        CopyLessonToClipboard(&view, CopyMode::Append);
        ASSERT_TRUE(clip().text);
        EXPECT_EQ(*clip().text, u"text\r\n\r\n");
    }
}

TEST_F(ClipboardCopy, NothingChangesWithoutTextOrWhenTheWriteCannotOpen) {
    clip().text = u"kept";
    CopyLessonToClipboard(nullptr, CopyMode::Replace);
    // A view that holds no text at all, unlike the null pointer before it; both must return before
    // the clipboard is written.
    LessonView empty;
    CopyLessonToClipboard(&empty, CopyMode::Append);
    EXPECT_EQ(clip().writes, 0);

    const LessonView view = ViewOf({{0x81, 0, "text"}});
    // The reverse of the case above: the old text was read, but nothing may be lost when the
    // second open fails.
    clip().opensBeforeFailure = 1;  // the read opens, the write cannot
    CopyLessonToClipboard(&view, CopyMode::Append);
    EXPECT_EQ(*clip().text, u"kept");
    EXPECT_EQ(clip().writes, 0);
    EXPECT_FALSE(clip().isOpen);
    EXPECT_TRUE(boxes.service.shown.empty());
}

TEST_F(ClipboardCopy, OutOfMemoryLeavesTheClipboardAlone) {
    const LessonView view = ViewOf({{0x81, 0, "text"}});
    // Append is used because a plain copy has no old text to hold and would not reach the second
    // allocation.
    for (int failing : {1, 2}) {  // the output buffer, then the copy of the old text
        SCOPED_TRACE(failing);
        clip().text = u"kept";
        FailCheckedAllocAt(failing);
        CopyLessonToClipboard(&view, CopyMode::Append);
        // Turns the failure off again before the checks, so that it cannot strike an allocation of
        // a later round or test.
        FailCheckedAllocAt(0);
        EXPECT_EQ(*clip().text, u"kept");
        EXPECT_FALSE(clip().isOpen);
    }
    EXPECT_EQ(clip().writes, 0);
}

}  // namespace
