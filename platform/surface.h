// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The drawing surface: fonts, text measuring and drawing, fills, outlines and small bitmaps.
// The text view, the title bar and the drawn dialogs go through it; the program's surface paints
// with Qt, the headless one records what was drawn.
#pragma once
#ifndef DAYLEAF_SEES_PLATFORM
#error "platform/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <cstdint>
#include <string_view>

struct Colour {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    friend bool operator==(const Colour&, const Colour&) = default;
};

inline constexpr Colour kBlack{0, 0, 0};
inline constexpr Colour kWhite{255, 255, 255};
inline constexpr Colour kBlue{0, 0, 255};
inline constexpr Colour kRed{255, 0, 0};
inline constexpr Colour kYellow{255, 255, 0};
inline constexpr Colour kCyan{0, 255, 255};

// Window pixels; right and bottom are exclusive.
struct Rect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// A font made through a surface. None stands for "no font" (a font that could not be made).
enum class FontHandle : uint32_t { None = 0 };

inline constexpr int32_t kWeightNormal = 400;
inline constexpr int32_t kWeightBold = 700;

struct FontMetrics {
    int32_t charHeight = 0;    // cell height of one line of text, in pixels
    int32_t maxCharWidth = 0;  // advance of the widest character
};

struct TextFit {
    int32_t count = 0;  // characters that fit
    int32_t width = 0;  // extent of exactly those characters
};

struct TextExtent {
    int32_t width = 0;
    int32_t height = 0;  // the selected font's character height
};

enum class BackgroundMode { Opaque, Transparent };

// A 1 bit per pixel picture: a set bit is black, a clear bit white. Rows start on a byte
// boundary, the leftmost pixel in the high bit (the PBM raster order). Not owning.
struct MonoBitmap {
    int32_t width = 0;
    int32_t height = 0;
    int32_t stride = 0;  // bytes per row
    const uint8_t* bits = nullptr;
};

// Every operation works on the surface's current state (selected font, colours, background
// mode, clip). A fresh surface has its own initial font selected (the platform's default face
// and height), black text on a white opaque background and no clip. Drawing may happen outside
// a paint cycle; the implementation makes it visible.
//
// Fonts belong to the surface that made them: release each one through it, and never use one
// after the surface is gone. A surface releases the fonts still alive when it is destroyed.
class Surface {
public:
    virtual ~Surface() = default;

    // face empty: the platform's default face; pixelHeight 0: the platform's default height.
    // Returns None when no font could be made.
    virtual FontHandle CreateFont(std::u16string_view face, int32_t pixelHeight,
                                  int32_t weight) = 0;
    // Releasing None, the initial font or an unknown handle does nothing. A selected font that
    // is released leaves the initial font selected.
    virtual void ReleaseFont(FontHandle font) = 0;
    // Returns the font selected before. Selecting None changes nothing and returns the current
    // font, so that selecting the result back is always safe.
    virtual FontHandle SelectFont(FontHandle font) = 0;
    virtual FontHandle SelectedFont() const = 0;
    // Metrics of the selected font.
    virtual FontMetrics GetFontMetrics() const = 0;

    // How many leading characters of text fit in maxWidth pixels (GetTextExtentExPoint with a
    // maximum extent), and the extent of exactly those. A maxWidth of 0 or less fits none.
    // The layout offers the whole rest of a paragraph on every line: stop measuring at the first
    // character that does not fit.
    virtual TextFit FitText(std::u16string_view text, int32_t maxWidth) const = 0;
    // Extent of all of text in the selected font.
    virtual TextExtent MeasureText(std::u16string_view text) const = 0;

    // Each returns the previous value.
    virtual Colour SetTextColour(Colour colour) = 0;
    virtual Colour SetBackgroundColour(Colour colour) = 0;
    virtual BackgroundMode SetBackgroundMode(BackgroundMode mode) = 0;
    virtual Colour TextColour() const = 0;
    virtual Colour BackgroundColour() const = 0;
    virtual BackgroundMode GetBackgroundMode() const = 0;

    // Text with its top-left corner at x, y; an opaque background fills the text's cells.
    virtual void DrawTextAt(int32_t x, int32_t y, std::u16string_view text) = 0;
    // One line of text centred horizontally and vertically in rect and clipped to it, with no
    // prefix processing (DrawText with centre, vertical-centre, single-line, no-prefix).
    virtual void DrawTextCentred(const Rect& rect, std::u16string_view text) = 0;

    virtual void FillRect(const Rect& rect, Colour colour) = 0;
    // A one-pixel outline along the inside edges of rect; the inside is left alone.
    virtual void FrameRect(const Rect& rect, Colour colour) = 0;
    // Copies the bitmap, unscaled, with its top-left corner at x, y.
    virtual void DrawBitmap(const MonoBitmap& bitmap, int32_t x, int32_t y) = 0;

    // Limits all drawing to rect; null removes the limit.
    virtual void SetClip(const Rect* rect) = 0;

    // The platform's button-face colour, the background of the drawn dialogs.
    virtual Colour ButtonFaceColour() const = 0;
};
