// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Test helpers for the text view: lesson texts built paragraph by paragraph, and a view on a
// recording surface with uniform metrics.
#pragma once

#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "content/lesson_store.h"
#include "platform/headless/recording_surface.h"
#include "textview/lesson_view.h"

class TextBuilder {
public:
    // Appends {style, measure, text, 0}; returns the offset of the text's first byte.
    uint16_t Add(uint8_t style, uint8_t measure, std::string_view text) {
        bytes_.push_back(style);
        bytes_.push_back(measure);
        const auto offset = static_cast<uint16_t>(bytes_.size());
        bytes_.insert(bytes_.end(), text.begin(), text.end());
        bytes_.push_back(0);
        return offset;
    }
    // The end byte and the zero bytes a stored lesson carries after it.
    LessonText Build() const {
        std::vector<uint8_t> all = bytes_;
        all.insert(all.end(), {0, 0, 0, 0});
        return FromBytes(all);
    }
    static LessonText FromBytes(const std::vector<uint8_t>& all) {
        LessonText text;
        text.bytes = std::make_unique<uint8_t[]>(all.size() ? all.size() : 1);
        if (!all.empty()) std::memcpy(text.bytes.get(), all.data(), all.size());
        text.size = static_cast<uint32_t>(all.size());
        return text;
    }

private:
    std::vector<uint8_t> bytes_;
};

// Every character charWidth pixels wide and every font rowHeight pixels high.
inline FakeMetricsRule UniformRule(int32_t rowHeight, int32_t charWidth,
                                   int32_t maxCharWidth = -1) {
    return [=](const FakeFontRequest&) {
        FakeFontMetrics m = FakeFontMetrics::Uniform(rowHeight, charWidth);
        m.maxCharWidth = maxCharWidth;
        return m;
    };
}

struct ViewFixture {
    explicit ViewFixture(Rect area = {0, 0, 240, 100}, int32_t rowHeight = 12,
                         int32_t charWidth = 6)
        : surface(UniformRule(rowHeight, charWidth)) {
        view = CreateView(&surface, &area, FontChoice{}, 100);
    }
    ~ViewFixture() { DestroyView(view); }

    ViewStatus Layout(const TextBuilder& builder) {
        LessonText text = builder.Build();
        return LayoutText(view.get(), &text, OldText::Release);
    }
    std::vector<ViewLine> Lines() const {
        return std::vector<ViewLine>(view->lines.get(), view->lines.get() + view->lineCount);
    }

    RecordingSurface surface;
    std::unique_ptr<LessonView> view;
};
