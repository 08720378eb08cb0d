// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The recording surface: metrics from the test's rule, drawing kept as a list of operations.
#include "platform/headless/recording_surface.h"

#include <algorithm>
#include <utility>

// Measures text with made-up character widths that a rule supplies for each font, and appends
// drawing calls to `ops` in place of painting. Handle N stands for slot N - 1 of fonts_; slot 0 is
// the initial font, which ReleaseFont refuses to release, so there is a live font to fall back on.
// Released slots are marked dead and stay in the list, which keeps the other handles valid. The
// selected font, mode and clip are copied into each operation, so later changes do not alter what
// was recorded.
FakeFontMetrics FakeFontMetrics::Uniform(int32_t charHeight, int32_t charWidth) {
    FakeFontMetrics m;
    m.charHeight = charHeight;
    m.widths.fill(static_cast<int16_t>(charWidth));
    m.otherWidth = charWidth;
    return m;
}

namespace {

FakeFontMetrics DefaultRule(const FakeFontRequest& request) {
    // A zero or negative height gives 12, so a request for -16 is not measured as 16.
    return FakeFontMetrics::Uniform(request.pixelHeight > 0 ? request.pixelHeight : 12, 6);
}

int32_t MaxWidthOf(const FakeFontMetrics& m) {
    // A negative maxCharWidth means that the rule set none; the widest of the table and otherWidth
    // then counts.
    if (m.maxCharWidth >= 0) return m.maxCharWidth;
    int32_t widest = m.otherWidth;
    for (int16_t w : m.widths) widest = std::max<int32_t>(widest, w);
    return widest;
}

}  // namespace

RecordingSurface::RecordingSurface() : RecordingSurface(DefaultRule) {}

RecordingSurface::RecordingSurface(FakeMetricsRule rule) : rule_(std::move(rule)) {
    FontSlot initial;
    initial.alive = true;
    initial.metrics = rule_(initial.request);
    fonts_.push_back(std::move(initial));
}

RecordingSurface::~RecordingSurface() = default;

void RecordingSurface::SetMetricsRule(FakeMetricsRule rule) {
    rule_ = std::move(rule);
    // Only the initial font is measured anew; fonts already created keep the metrics of the old
    // rule.
    fonts_[0].metrics = rule_(fonts_[0].request);
}

FontHandle RecordingSurface::CreateFont(std::u16string_view face, int32_t pixelHeight,
                                        int32_t weight) {
    // With 2, two fonts are created and the third call fails. Releasing a font does not lower
    // created_, and a negative limit turns the failure off.
    if (failCreateAfter >= 0 && created_ >= failCreateAfter) return FontHandle::None;
    FontSlot slot;
    slot.alive = true;
    slot.request.face.assign(face);
    slot.request.pixelHeight = pixelHeight;
    slot.request.weight = weight;
    slot.metrics = rule_(slot.request);
    fonts_.push_back(std::move(slot));
    ++created_;
    // The size after the push is the new slot's index plus one, so the first font created gets
    // handle 2.
    return static_cast<FontHandle>(fonts_.size());
}

void RecordingSurface::ReleaseFont(FontHandle font) {
    auto index = static_cast<uint32_t>(font);
    if (index <= 1 || index > fonts_.size()) return;
    fonts_[index - 1].alive = false;
    // Falls back to the initial font, so that Current does not measure with a released one.
    if (selected_ == index) selected_ = 1;
}

FontHandle RecordingSurface::SelectFont(FontHandle font) {
    FontHandle previous = static_cast<FontHandle>(selected_);
    auto index = static_cast<uint32_t>(font);
    // An unknown or released handle leaves the selection as it was; the caller still gets the
    // current font back.
    if (index >= 1 && index <= fonts_.size() && fonts_[index - 1].alive) selected_ = index;
    return previous;
}

FontHandle RecordingSurface::SelectedFont() const { return static_cast<FontHandle>(selected_); }

const RecordingSurface::FontSlot& RecordingSurface::Current() const {
    return fonts_[selected_ - 1];
}

FontMetrics RecordingSurface::GetFontMetrics() const {
    const FakeFontMetrics& m = Current().metrics;
    return {m.charHeight, MaxWidthOf(m)};
}

TextFit RecordingSurface::FitText(std::u16string_view text, int32_t maxWidth) const {
    const FakeFontMetrics& m = Current().metrics;
    // Widths go by UTF-16 unit, so a surrogate pair counts otherWidth twice.
    auto advance = [&m](char16_t c) -> int32_t { return c < 256 ? m.widths[c] : m.otherWidth; };
    const size_t n = text.size();
    size_t i = 0;
    int32_t width = 0;
    // Four characters at a time while they surely fit, then one by one.
    for (; i + 4 <= n; i += 4) {
        const int32_t four =
            advance(text[i]) + advance(text[i + 1]) + advance(text[i + 2]) + advance(text[i + 3]);
        // Nothing of a group that does not fit is added; the loop below retries it singly. With
        // width 6, maxWidth 40 and eight characters, the first group takes 24, the second would
        // reach 48, and two single characters bring the result to 6 characters and width 36. Both
        // loops agree with a plain count only while no width is negative.
        if (width + four > maxWidth) break;
        width += four;
    }
    for (; i < n; ++i) {
        const int32_t w = advance(text[i]);
        if (width + w > maxWidth) break;
        width += w;
    }
    return {static_cast<int32_t>(i), width};
}

TextExtent RecordingSurface::MeasureText(std::u16string_view text) const {
    const FakeFontMetrics& m = Current().metrics;
    TextExtent extent{0, m.charHeight};
    for (char16_t c : text) extent.width += c < 256 ? m.widths[c] : m.otherWidth;
    return extent;
}

Colour RecordingSurface::SetTextColour(Colour colour) { return std::exchange(textColour_, colour); }

Colour RecordingSurface::SetBackgroundColour(Colour colour) {
    return std::exchange(backColour_, colour);
}

BackgroundMode RecordingSurface::SetBackgroundMode(BackgroundMode mode) {
    return std::exchange(mode_, mode);
}

DrawOp RecordingSurface::TextOp(DrawOpKind kind, std::u16string_view text) const {
    DrawOp op{};
    op.kind = kind;
    op.text.assign(text);
    op.font = SelectedFont();
    op.colour = textColour_;
    op.background = backColour_;
    op.mode = mode_;
    op.clipped = clipped_;
    op.clip = clip_;
    return op;
}

void RecordingSurface::DrawTextAt(int32_t x, int32_t y, std::u16string_view text) {
    DrawOp op = TextOp(DrawOpKind::TextAt, text);
    TextExtent extent = MeasureText(text);
    // The rectangle comes from the measured text: three characters of width 6 at x = 10 end at 28.
    op.rect = {x, y, x + extent.width, y + extent.height};
    ops.push_back(std::move(op));
}

void RecordingSurface::DrawTextCentred(const Rect& rect, std::u16string_view text) {
    DrawOp op = TextOp(DrawOpKind::TextCentred, text);
    // This is the rectangle asked for, not the place where the centred text would fall.
    op.rect = rect;
    ops.push_back(std::move(op));
}

void RecordingSurface::FillRect(const Rect& rect, Colour colour) {
    DrawOp op{};
    op.kind = DrawOpKind::Fill;
    op.rect = rect;
    op.font = SelectedFont();
    op.colour = colour;
    op.mode = mode_;
    op.clipped = clipped_;
    op.clip = clip_;
    ops.push_back(std::move(op));
}

void RecordingSurface::FrameRect(const Rect& rect, Colour colour) {
    FillRect(rect, colour);
    // FillRect has just appended its operation, so back() is that one; nothing may be recorded
    // between the two lines.
    ops.back().kind = DrawOpKind::Frame;
}

void RecordingSurface::DrawBitmap(const MonoBitmap& bitmap, int32_t x, int32_t y) {
    // Colours stay at their zero values here, and of the bitmap only its size is kept, through the
    // rectangle.
    DrawOp op{};
    op.kind = DrawOpKind::Bitmap;
    op.rect = {x, y, x + bitmap.width, y + bitmap.height};
    op.font = SelectedFont();
    op.mode = mode_;
    op.clipped = clipped_;
    op.clip = clip_;
    ops.push_back(std::move(op));
}

void RecordingSurface::SetClip(const Rect* rect) {
    clipped_ = rect != nullptr;
    // Null lifts the clip and also resets the rectangle, so that no old one shows up in later
    // operations.
    clip_ = rect ? *rect : Rect{};
}

const FakeFontRequest* RecordingSurface::RequestOf(FontHandle font) const {
    auto index = static_cast<uint32_t>(font);
    if (index < 1 || index > fonts_.size() || !fonts_[index - 1].alive) return nullptr;
    return &fonts_[index - 1].request;
}

int32_t RecordingSurface::LiveFontCount() const {
    int32_t live = 0;
    // Starts at 1 to leave out the initial font, so 0 means that every font created has been
    // released.
    for (size_t i = 1; i < fonts_.size(); ++i) live += fonts_[i].alive ? 1 : 0;
    return live;
}
