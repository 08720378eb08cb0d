// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Two texts side by side: every shared verse starts at the same row and height in both columns,
// whichever is longer; scrolling moves both; a window too narrow shows the main text alone; a
// selection is the same verses in both, and Copy quotes both.
#include "textview/parallel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "calendar/current_day.h"
#include "clipboard/clipboard_copy.h"
#include "content/edition_kind.h"
#include "content/lesson_store.h"
#include "platform/headless/memory_clipboard.h"
#include "platform/headless/memory_registry.h"
#include "platform/headless/message_box.h"
#include "platform/headless/recording_surface.h"
#include "platform/headless/recording_window_host.h"
#include "platform/services.h"
#include "resources/edition.h"
#include "resources/texts.h"
#include "resources/ui_bitmaps.h"
#include "settings/setting_store.h"
#include "shell/settings.h"
#include "state/reader_state.h"
#include "textview/selection.h"
#include "textview/text_window.h"
#include "textview/verses.h"
#include "textview/view_draw.h"
#include "window_fixture.h"

namespace {

constexpr int kWeb = 0, kKjv = 1, kRv = 2;

// Headings larger than the body, and the body taller than small print, so that rows of the two
// columns differ in height where their paragraphs differ in kind.
FakeFontMetrics Metrics(const FakeFontRequest& request) {
    return FakeFontMetrics::Uniform(request.pixelHeight > 0 ? request.pixelHeight + 4 : 16, 7);
}

class Parallel : public ::testing::Test {
protected:
    void SetUp() override {
        ResetReaderRecords();
        gReader.edition = EditionKind::Complete;
        InstallTexts(BuiltTexts());
        window.size = {1400, 900};
    }
    void TearDown() override {
        DestroyView(gReader.view);
        ResetReaderState();
    }

    // The lesson `id` in text `main` with `other` beside it, in a window `width` pixels wide.
    void Show(LessonId id, int main, int other, int32_t width = 1400) {
        ShowTextTables(main);
        gReader.settings.text = main;
        gReader.settings.parallelText = other;
        window.size.width = width;
        gReader.day.lessonId = id;
        BuildView(window);
        ResizeView(window, window.size.width, window.size.height);
    }

    RecordingSurface surface{&Metrics};
    RecordingWindowHost window{{1400, 900}, &surface};
    ScopedService<RecordingMessageBoxes> boxes;
};

// The window y of every row's top, and one past the last.
std::vector<int32_t> RowTops(const LessonView& view) {
    std::vector<int32_t> tops{0};
    for (uint32_t i = 0; i < view.lineCount; ++i) {
        const int rows = (view.lines[i].style & kStyleBlankRow) ? 2 : 1;
        for (int r = 0; r < rows; ++r) tops.push_back(tops.back() + view.lines[i].height);
    }
    return tops;
}

// The lines that hold text, as (start, length): a layout less its pad rows.
std::vector<std::pair<uint16_t, uint16_t>> TextLines(const LessonView& view) {
    std::vector<std::pair<uint16_t, uint16_t>> out;
    for (uint32_t i = 0; i < view.lineCount; ++i) {
        if (view.lines[i].length > 0) out.emplace_back(view.lines[i].start, view.lines[i].length);
    }
    return out;
}

struct LessonCase {
    const char* what;
    LessonId id;
    int main;
    int other;
};

TEST_F(Parallel, EveryVerseStartsAtTheSameRowAndHeightInBothColumns) {
    const LessonCase cases[] = {
        {"short lesson", 0x1110, kWeb, kRv},
        {"long lesson", 0x0805, kKjv, kWeb},
        {"psalms", 0x0701, kWeb, kKjv},
        {"day 31, two days joined", 0x081F, kRv, kKjv},
        {"Job beside RV1909's empty verses", 0x0715, kWeb, kRv},
        {"RV1909's empty verses beside Job", 0x0715, kRv, kWeb},
    };
    for (const LessonCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each text laid out alone, for what the columns must still hold.
        // Without a reading measure the halves stand an em (16 pixels) apart.
        const int32_t column = gReader.settings.readingColumn > 0 ? 700 : 700 - 8;
        std::vector<std::pair<uint16_t, uint16_t>> alone[2];
        int32_t aloneWidth = 0;
        for (int side = 0; side < 2; ++side) {
            Show(c.id, side == 0 ? c.main : c.other, -1, column);
            ASSERT_NE(gReader.view, nullptr);
            alone[side] = TextLines(*gReader.view);
            aloneWidth = gReader.view->area.width;
            ASSERT_FALSE(alone[side].empty());
            DestroyView(gReader.view);
        }
        // Half of the wide window, as each column has it.
        Show(c.id, c.main, c.other);
        ASSERT_NE(gReader.view, nullptr);
        LessonView& main = *gReader.view;
        ASSERT_EQ(main.parallelShown, ParallelShown::Shown);
        LessonView* other = ShownParallel(main);
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(main.area.width, aloneWidth) << "each column keeps the reading column";
        EXPECT_EQ(other->area.width, aloneWidth);
        EXPECT_GT(other->area.left, main.area.left + main.area.width) << "the columns overlap";
        EXPECT_EQ(TextLines(main), alone[0]) << "the main text lost or gained lines";
        EXPECT_EQ(TextLines(*other), alone[1]) << "the parallel text lost or gained lines";
        EXPECT_EQ(main.rowCount, other->rowCount);

        const LessonVerses a = MapLessonVerses(main.text.span());
        const LessonVerses b = MapLessonVerses(other->text.span());
        const std::vector<int32_t> topsA = RowTops(main);
        const std::vector<int32_t> topsB = RowTops(*other);
        int shared = 0;
        int empty = 0;
        for (const VerseSpan& va : a.spans) {
            if (!va.ref.valid()) continue;
            const VerseSpan* vb = VerseSpanOf(b, va.ref);
            ASSERT_NE(vb, nullptr) << FormatReference(va.ref, RefLanguage::English);
            const int32_t rowA = RowStartingAt(main, va.begin);
            const int32_t rowB = RowStartingAt(*other, vb->begin);
            ASSERT_EQ(rowA, rowB) << FormatReference(va.ref, RefLanguage::English);
            EXPECT_EQ(topsA.at(static_cast<size_t>(rowA)), topsB.at(static_cast<size_t>(rowB)))
                << FormatReference(va.ref, RefLanguage::English);
            ++shared;
            // An empty verse ("20 —") is one line; its row still matches the other text's.
            if (vb->end - vb->begin < 10 || va.end - va.begin < 10) ++empty;
        }
        EXPECT_GT(shared, 10);
        if (c.id == 0x0715) {
            EXPECT_GT(empty, 0) << "the lesson no longer has an empty verse";
        }
        DestroyView(gReader.view);
    }
}

// Paging down through the lesson keeps the two columns at one row: each verse's first words are
// drawn at the same height in both.
TEST_F(Parallel, ScrollingMovesBothColumnsAlike) {
    Show(0x0805, kWeb, kRv);
    ASSERT_NE(gReader.view, nullptr);
    LessonView& main = *gReader.view;
    LessonView* other = ShownParallel(main);
    ASSERT_NE(other, nullptr);
    const int32_t split = other->area.left;
    int pages = 0;
    for (ViewStatus moved = DrawView(&main, Background::Erase); moved == ViewStatus::Ok;
         moved = ScrollBy(&main, PageStep(0, main.drawnRows) / 2 + 1), ++pages) {
        EXPECT_EQ(other->topRow, main.topRow);
        // Each drawn row's text, by its y, in each column.
        std::vector<int32_t> mainRows;
        std::vector<int32_t> otherRows;
        surface.ops.clear();
        DrawView(&main, Background::Erase);
        for (const DrawOp& op : surface.ops) {
            if (op.kind != DrawOpKind::TextCentred || op.text.empty()) continue;
            (op.rect.left >= split ? otherRows : mainRows).push_back(op.rect.top);
        }
        ASSERT_FALSE(mainRows.empty());
        ASSERT_FALSE(otherRows.empty()) << "the parallel column is not drawn";
        // Where a verse starts in both texts its rows share a y; the verse numbers, drawn in the
        // main column alone, stand at rows the parallel column has text on too.
        const LessonVerses b = MapLessonVerses(other->text.span());
        EXPECT_EQ(FindFirstRow(main).y, FindFirstRow(*other).y);
        for (const VerseSpan& vb : b.spans) {
            if (!vb.ref.valid() || vb.ref.verse == 0) continue;
            const int32_t row = RowStartingAt(*other, vb.begin);
            if (row < main.topRow || row >= main.topRow + main.drawnRows) continue;
            const std::vector<int32_t> tops = RowTops(main);
            const int32_t y = main.area.top + tops.at(static_cast<size_t>(row)) -
                              tops.at(static_cast<size_t>(main.topRow));
            EXPECT_NE(std::find(otherRows.begin(), otherRows.end(), y), otherRows.end())
                << FormatReference(vb.ref, RefLanguage::English) << " page " << pages;
            EXPECT_NE(std::find(mainRows.begin(), mainRows.end(), y), mainRows.end())
                << FormatReference(vb.ref, RefLanguage::English) << " page " << pages;
        }
        ASSERT_LT(pages, 200);
    }
    EXPECT_GT(pages, 3);
    EXPECT_GE(main.topRow, main.maxTopRow) << "the paging stopped before the end";
}

// Below two columns of 20 em the main text stands alone in the whole reading column, and comes
// back beside the other once there is room again; no choice, or the shown text chosen beside
// itself, is one column too.
TEST_F(Parallel, ANarrowWindowShowsTheMainTextAlone) {
    const int32_t em = 16;
    const int32_t least = 2 * kParallelColumnEm * em + em;
    struct Case {
        const char* what;
        int32_t width;
        int other;
        ParallelShown shown;
    } cases[] = {
        {"wide", 1400, kRv, ParallelShown::Shown},
        {"just wide enough", least + 2, kRv, ParallelShown::Shown},
        {"too narrow", least - 20, kRv, ParallelShown::TooNarrow},
        {"none chosen", 1400, -1, ParallelShown::Off},
        {"the main text beside itself", 1400, kWeb, ParallelShown::Off},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Show(0x1110, kWeb, c.other, c.width);
        ASSERT_NE(gReader.view, nullptr);
        LessonView& main = *gReader.view;
        EXPECT_EQ(main.parallelShown, c.shown);
        const bool two = c.shown == ParallelShown::Shown;
        EXPECT_EQ(ShownParallel(main) != nullptr, two);
        if (!two) {
            EXPECT_EQ(main.area.width, gReader.textWindow.fullWidth) << "not the whole column";
            surface.ops.clear();
            DrawView(&main, Background::Erase);
            for (const DrawOp& op : surface.ops) {
                if (op.kind == DrawOpKind::TextCentred) {
                    EXPECT_LT(op.rect.left, main.area.left + main.area.width);
                }
            }
        }
        DestroyView(gReader.view);
    }

    // A resize across the edge changes the columns and keeps the reading place.
    Show(0x0805, kWeb, kRv);
    LessonView& main = *gReader.view;
    main.topRow = RowOfOffset(main, static_cast<uint16_t>(main.text.size / 2));
    const uint16_t place = TopAnchor(main);
    ResizeViewKeepingPlace(window, least - 20, 900);
    EXPECT_EQ(main.parallelShown, ParallelShown::TooNarrow);
    EXPECT_EQ(TopAnchor(main), place);
    ResizeViewKeepingPlace(window, 1400, 900);
    EXPECT_EQ(main.parallelShown, ParallelShown::Shown);
    EXPECT_EQ(TopAnchor(main), place);
    ASSERT_NE(ShownParallel(main), nullptr);
    EXPECT_EQ(ShownParallel(main)->rowCount, main.rowCount);
}

// A selection in the main column is the same verses in the other; Copy quotes both, each with
// its own reference and short name. A selection of a heading alone quotes the main text only.
TEST_F(Parallel, CopyQuotesTheSelectedVersesInBothTexts) {
    ScopedService<MemoryClipboard> clipboard;
    Show(0x0715, kWeb, kRv);
    ASSERT_NE(gReader.view, nullptr);
    LessonView& main = *gReader.view;
    const LessonVerses a = MapLessonVerses(main.text.span());
    const VerseSpan* from = nullptr;
    const VerseSpan* to = nullptr;
    for (const VerseSpan& v : a.spans) {
        if (v.ref.valid() && v.ref.chapter == 40 && v.ref.verse == 19) from = &v;
        if (v.ref.valid() && v.ref.chapter == 40 && v.ref.verse == 21) to = &v;
    }
    ASSERT_NE(from, nullptr);
    ASSERT_NE(to, nullptr);
    // From inside verse 19 to inside verse 21 (RV1909 leaves 20 and 21 empty): the verses it
    // touches, whole.
    SetSelection(main, from->begin + 8, to->begin + 6);
    DrawView(&main, Background::Erase);
    LessonView* other = ShownParallel(main);
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(HasSelection(*other)) << "the parallel column shows no selection";
    VerseRange mirrored;
    ASSERT_TRUE(SelectedVerses(*other, &mirrored));
    EXPECT_EQ(FormatReference(mirrored, RefLanguage::Spanish), "Job 40:19\u201321");

    CopyShownText(&main, CopyMode::Replace);
    ASSERT_TRUE(clipboard.service.text);
    const std::u16string& text = *clipboard.service.text;
    const size_t web = text.find(u"Job 40:19\u201321 (WEB)\r\n");
    const size_t rv = text.find(u"Job 40:19\u201321 (RV1909)\r\n");
    ASSERT_NE(web, std::u16string::npos) << std::string(text.begin(), text.end());
    ASSERT_NE(rv, std::u16string::npos);
    EXPECT_LT(web, rv) << "the main text comes first";
    EXPECT_TRUE(text.starts_with(u"19 ")) << "whole verses, numbered";
    const std::u16string rvPart = text.substr(web);
    EXPECT_NE(rvPart.find(u"\r\n19 "), std::u16string::npos);
    EXPECT_NE(rvPart.find(u"\r\n20 \u2014\r\n"), std::u16string::npos) << "RV1909's empty verse";
    EXPECT_TRUE(text.ends_with(u"(RV1909)\r\n"));

    // The heading alone: its characters, from the main text only.
    const VerseSpan* heading = nullptr;
    for (const VerseSpan& v : a.spans) {
        if (v.ref.valid() && v.ref.chapter == 41 && v.ref.verse == 0) heading = &v;
    }
    ASSERT_NE(heading, nullptr);
    SetSelection(main, heading->begin + 2, heading->begin + 5);
    CopyShownText(&main, CopyMode::Replace);
    ASSERT_TRUE(clipboard.service.text);
    EXPECT_EQ(*clipboard.service.text, u"Job");
    MirrorSelection(main);
    EXPECT_FALSE(HasSelection(*other));
}

// The stored choice: an id as for the shown text, empty or absent for none; an id no built text
// has shows none and stays; None chosen in the run is written as empty.
TEST_F(Parallel, TheStoredChoice) {
    const auto stored = [](const MemoryRegistry& registry) -> std::optional<std::u16string> {
        const MemoryRegistryValue* v = registry.FindValue(SettingsKey, "ParallelText");
        if (!v) return std::nullopt;
        std::u16string text;
        for (size_t i = 0; i + 1 < v->data.size(); i += 2) {
            const auto c = static_cast<char16_t>(v->data[i] | v->data[i + 1] << 8);
            if (c == 0) break;
            text.push_back(c);
        }
        return text;
    };
    const struct {
        const char* what;
        std::optional<std::u16string> stored;
        int shown;
    } cases[] = {
        {"nothing stored", std::nullopt, -1},
        {"empty", u"", -1},
        {"kjv", u"kjv", kKjv},
        {"an id no built text has", u"vulgate", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ResetReaderState();
        InstallTexts(BuiltTexts());
        AddUiResources();
        ScopedService<MemoryRegistry> registry;
        if (c.stored) registry.service.SetString(SettingsKey, "ParallelText", *c.stored);
        LoadSettings();
        EXPECT_EQ(gReader.settings.parallelText, c.shown);
        SaveSettings();
        EXPECT_EQ(stored(registry.service), c.stored) << "written unasked";

        ResetReaderState();
        InstallTexts(BuiltTexts());
        LoadSettings();
        gReader.settings.parallelText = kRv;
        SaveSettings();
        EXPECT_EQ(stored(registry.service), std::u16string(u"rv1909"));
        ResetReaderState();
        InstallTexts(BuiltTexts());
        LoadSettings();
        EXPECT_EQ(gReader.settings.parallelText, kRv);
        gReader.settings.parallelText = -1;
        SaveSettings();
        EXPECT_EQ(stored(registry.service), std::u16string());
    }
}

}  // namespace
