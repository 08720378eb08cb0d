// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// A drawing surface for tests and the terminal: font metrics come from a rule the test sets,
// and every drawing is recorded as an operation with its parameters.
#pragma once
#ifndef DAYLEAF_SEES_PLATFORM
#error "platform/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/surface.h"

// Metrics of one made font. Characters above U+00FF advance by otherWidth.
struct FakeFontMetrics {
    int32_t charHeight = 12;
    std::array<int16_t, 256> widths{};  // advance of U+0000 .. U+00FF
    int32_t otherWidth = 6;
    int32_t maxCharWidth = -1;  // below 0: the largest advance of the table and otherWidth

    // Every character the same width.
    static FakeFontMetrics Uniform(int32_t charHeight, int32_t charWidth);
};

struct FakeFontRequest {
    std::u16string face;
    int32_t pixelHeight = 0;
    int32_t weight = kWeightNormal;
};

// Decides a font's metrics when it is made (the initial font: face empty, height 0, weight 400).
using FakeMetricsRule = std::function<FakeFontMetrics(const FakeFontRequest&)>;

enum class DrawOpKind { TextAt, TextCentred, Fill, Frame, Bitmap };

struct DrawOp {
    DrawOpKind kind;
    Rect rect;             // TextCentred, Fill, Frame: the rectangle; TextAt, Bitmap: x, y at left,
                           // top and the drawn extent in right, bottom
    std::u16string text;   // TextAt, TextCentred
    FontHandle font;       // the font selected when drawn
    Colour colour;         // Fill, Frame: the colour; text: the text colour
    Colour background;     // text: the background colour
    BackgroundMode mode;   // text: the background mode
    bool clipped = false;  // a clip was set
    Rect clip;
};

class RecordingSurface final : public Surface {
public:
    // The default rule: every character 6 pixels wide; character height = pixel height, or 12
    // for height 0.
    RecordingSurface();
    explicit RecordingSurface(FakeMetricsRule rule);
    ~RecordingSurface() override;
    RecordingSurface(const RecordingSurface&) = delete;
    RecordingSurface& operator=(const RecordingSurface&) = delete;

    // Applies to fonts made afterwards, and re-applies to the initial font.
    void SetMetricsRule(FakeMetricsRule rule);

    FontHandle CreateFont(std::u16string_view face, int32_t pixelHeight, int32_t weight) override;
    void ReleaseFont(FontHandle font) override;
    FontHandle SelectFont(FontHandle font) override;
    FontHandle SelectedFont() const override;
    FontMetrics GetFontMetrics() const override;
    TextFit FitText(std::u16string_view text, int32_t maxWidth) const override;
    TextExtent MeasureText(std::u16string_view text) const override;
    Colour SetTextColour(Colour colour) override;
    Colour SetBackgroundColour(Colour colour) override;
    BackgroundMode SetBackgroundMode(BackgroundMode mode) override;
    Colour TextColour() const override { return textColour_; }
    Colour BackgroundColour() const override { return backColour_; }
    BackgroundMode GetBackgroundMode() const override { return mode_; }
    void DrawTextAt(int32_t x, int32_t y, std::u16string_view text) override;
    void DrawTextCentred(const Rect& rect, std::u16string_view text) override;
    void FillRect(const Rect& rect, Colour colour) override;
    void FrameRect(const Rect& rect, Colour colour) override;
    void DrawBitmap(const MonoBitmap& bitmap, int32_t x, int32_t y) override;
    void SetClip(const Rect* rect) override;
    Colour ButtonFaceColour() const override { return buttonFace; }

    // What the test looks at.
    std::vector<DrawOp> ops;
    Colour buttonFace{192, 192, 192};
    // Inspection of fonts.
    FontHandle InitialFont() const { return FontHandle{1}; }
    const FakeFontRequest* RequestOf(FontHandle font) const;  // null for unknown or released fonts
    int32_t LiveFontCount() const;  // made and not released (initial not counted)
    int32_t CreatedFontCount() const { return created_; }
    // When set, CreateFont fails (returns None) once this many fonts have been made.
    int32_t failCreateAfter = -1;

private:
    struct FontSlot {
        bool alive = false;
        FakeFontRequest request;
        FakeFontMetrics metrics;
    };
    const FontSlot& Current() const;
    DrawOp TextOp(DrawOpKind kind, std::u16string_view text) const;

    FakeMetricsRule rule_;
    std::vector<FontSlot> fonts_;  // index = handle - 1; slot 0 is the initial font
    uint32_t selected_ = 1;
    int32_t created_ = 0;
    Colour textColour_ = kBlack;
    Colour backColour_ = kWhite;
    BackgroundMode mode_ = BackgroundMode::Opaque;
    bool clipped_ = false;
    Rect clip_;
};
