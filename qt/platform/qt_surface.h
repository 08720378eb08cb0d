// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The drawing surface on a QImage that backs a widget: drawing at any time lands in the image
// and schedules a repaint of the widget, whose paint event shows the image. Text is measured
// and drawn from one table of advances per font for the 256 byte values, so a run is drawn
// exactly as wide as it was measured; bytes 0x80-0x9F show their Windows-1252 glyphs.
#pragma once
#ifndef DAYLEAF_SEES_QT_PLATFORM
#error "qt/platform/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "platform/surface.h"

class QWidget;

// The character whose glyph a 16-bit text unit shows: Windows-1252 for 0x80-0x9F, else itself.
char16_t DisplayCharacter(char16_t unit);

class QtSurface final : public Surface {
public:
    // widget: repainted after drawing outside a paint cycle (may be null: an off-screen image).
    // FirstFont::Later leaves the default font to MakeFirstFont, which must come before any
    // drawing or measuring: the owner can build what needs no font while the database fills.
    enum class FirstFont : uint8_t { Now, Later };
    explicit QtSurface(QWidget* widget, FirstFont first = FirstFont::Now);
    void MakeFirstFont();
    ~QtSurface() override;
    QtSurface(const QtSurface&) = delete;
    QtSurface& operator=(const QtSurface&) = delete;

    // Makes the image size x ratio device pixels, all white: a size change clears the picture.
    void Resize(QSize size, qreal devicePixelRatio);
    QSize Size() const { return size_; }
    // The finished picture (ends any open painting).
    const QImage& Image();
    // Inside the widget's paint event drawing does not ask for another repaint.
    void SetPainting(bool painting) { painting_ = painting; }

    FontHandle CreateFont(std::u16string_view face, int32_t pixelHeight, int32_t weight) override;
    void ReleaseFont(FontHandle font) override;
    FontHandle SelectFont(FontHandle font) override;
    FontHandle SelectedFont() const override { return selected_; }
    FontMetrics GetFontMetrics() const override;
    TextFit FitText(std::u16string_view text, int32_t maxWidth) const override;
    TextExtent MeasureText(std::u16string_view text) const override;
    Colour SetTextColour(Colour colour) override;
    Colour SetBackgroundColour(Colour colour) override;
    BackgroundMode SetBackgroundMode(BackgroundMode mode) override;
    Colour TextColour() const override { return text_; }
    Colour BackgroundColour() const override { return background_; }
    BackgroundMode GetBackgroundMode() const override { return mode_; }
    void DrawTextAt(int32_t x, int32_t y, std::u16string_view text) override;
    void DrawTextCentred(const Rect& rect, std::u16string_view text) override;
    void FillRect(const Rect& rect, Colour colour) override;
    void FrameRect(const Rect& rect, Colour colour) override;
    void DrawBitmap(const MonoBitmap& bitmap, int32_t x, int32_t y) override;
    void SetClip(const Rect* rect) override;
    Colour ButtonFaceColour() const override;

    // The QFont behind a handle (the initial font for None or an unknown handle).
    QFont FontOf(FontHandle font) const;

private:
    struct Font {
        QFont font;
        QRawFont raw;
        bool rawUsable = false;
        int32_t ascent = 0;
        int32_t height = 0;
        int32_t maxCharWidth = 0;
        int32_t advance[256] = {};
        quint32 glyph[256] = {};
        mutable std::unordered_map<char16_t, int32_t> wideAdvance;  // units above 0xFF
    };

    // The fonts measured so far in the process, by face, weight, pixel size and height asked.
    struct FontKey {
        QString face;
        int weight;
        int size;
        int32_t asked;
        bool operator<(const FontKey& o) const {
            return std::tie(face, weight, size, asked) <
                   std::tie(o.face, o.weight, o.size, o.asked);
        }
    };
    static std::map<FontKey, std::unique_ptr<Font>>& MeasuredFonts();

    const Font& Current() const;
    int32_t Advance(const Font& font, char16_t unit) const;
    QPainter& Painter();
    void EndPainting();
    void Changed(const QRect& rect);
    // Draws text with its cell's top-left at x, y in the current font; returns its width.
    int32_t DrawRun(int32_t x, int32_t y, std::u16string_view text, const QRect* clip);

    QWidget* widget_;
    QImage image_;
    QSize size_;
    std::optional<QPainter> painter_;
    bool painting_ = false;
    std::vector<std::unique_ptr<Font>> fonts_;  // index = handle value - 1; null once released
    FontHandle initial_ = FontHandle::None;
    FontHandle selected_ = FontHandle::None;
    Colour text_ = kBlack;
    Colour background_ = kWhite;
    BackgroundMode mode_ = BackgroundMode::Opaque;
    std::optional<QRect> clip_;
    mutable std::vector<quint32> glyphs_;  // scratch for one run
    mutable std::vector<QPointF> positions_;
};
