// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The QImage drawing surface: fonts with per-byte advance tables, glyph-run text drawing.
#include "qt/platform/qt_surface.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QPalette>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <map>

#include "platform/windows1252.h"
#include "qt/platform/qt_text.h"
#include "settings/theme.h"

namespace {

QColor ToQColor(Colour c) { return QColor(c.red, c.green, c.blue); }

// Built from width and height, since QRect's own right() and bottom() name the last pixel inside,
// not the edge past it.
QRect ToQRect(const Rect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

// Characters without a glyph in the face that Qt's font fallback draws; controls draw nothing.
bool DrawnByFallback(char16_t unit) {
    return QChar(DisplayCharacter(unit)).category() != QChar::Other_Control;
}

QFont BaseFont(std::u16string_view face) {
    QFont font = QGuiApplication::font();
    if (!face.empty()) {
        font.setFamilies({ToQString(face)});
    }
    // Text is laid out from one fixed advance per character, so pair adjustments would make Qt's
    // drawing disagree with the sums.
    font.setKerning(false);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    return font;
}

// Cell height (ascent plus descent, whole pixels) of a face at its pixel size.
int RawCellHeight(const QRawFont& raw) {
    // Each part is rounded up by itself, because the baseline sits at the rounded ascent: 14.2 and
    // 3.3 give 15 + 4 = 19, not 18.
    return static_cast<int>(std::ceil(raw.ascent()) + std::ceil(raw.descent()));
}

// The face behind a font, matched once per family list and weight, with its glyphs and design
// advances for the 256 byte values at kFacePixels: matching and glyph loading are the slow
// parts, and design advances scale with the size.
constexpr int kFacePixels = 64;
struct MatchedFaceData {
    QRawFont raw;
    // True when the lookup returned all 256 entries; single entries may still be 0, the index of a
    // missing glyph.
    bool glyphsFound = false;
    quint32 glyph[256] = {};
    double advance[256] = {};  // at kFacePixels
};

// The key leaves out the size, so all sizes of a face share one entry. A face that could not be
// loaded is kept too and is not tried again. Entries are never removed, so the returned reference
// stays good.
const MatchedFaceData& MatchedFace(const QFont& font) {
    static std::map<std::pair<QString, int>, std::unique_ptr<MatchedFaceData>> faces;
    const auto key = std::make_pair(font.families().join(QLatin1Char(',')) + font.family(),
                                    static_cast<int>(font.weight()));
    auto it = faces.find(key);
    if (it == faces.end()) {
        auto face = std::make_unique<MatchedFaceData>();
        QFont probe = font;
        probe.setPixelSize(kFacePixels);
        face->raw = QRawFont::fromFont(probe);
        if (face->raw.isValid()) {
            char16_t chars[256];
            for (int b = 0; b < 256; ++b) chars[b] = DisplayCharacter(static_cast<char16_t>(b));
            int count = 256;
            face->glyphsFound =
                face->raw.glyphIndexesForChars(reinterpret_cast<const QChar*>(chars), 256,
                                               face->glyph, &count) &&
                count == 256;
            if (face->glyphsFound) {
                // Design advances do not depend on hinting: an unhinted engine of the same face
                // gives them without running each glyph's hinting program.
                QFont unhinted = probe;
                unhinted.setHintingPreference(QFont::PreferNoHinting);
                QRawFont metrics = QRawFont::fromFont(unhinted);
                // Asking for no hinting may match a different face, where the same glyph indexes
                // would mean other shapes; then the advances come from the hinted face after all.
                if (!metrics.isValid() || metrics.familyName() != face->raw.familyName() ||
                    metrics.styleName() != face->raw.styleName()) {
                    metrics = face->raw;
                }
                QPointF advances[256];
                metrics.advancesForGlyphIndexes(face->glyph, advances, 256,
                                                QRawFont::UseDesignMetrics);
                for (int b = 0; b < 256; ++b) face->advance[b] = advances[b].x();
            }
        }
        it = faces.emplace(key, std::move(face)).first;
    }
    return *it->second;
}

}  // namespace

// Treats 0x80 to 0x9F as Windows-1252 bytes, even in UTF-16 text: 0x80 becomes the euro sign,
// U+20AC. Units outside that range pass unchanged.
char16_t DisplayCharacter(char16_t unit) {
    // The five bytes the code page leaves undefined keep their own value.
    if (unit < 0x80 || unit > 0x9F) return unit;
    const char16_t c = Windows1252ToUnicode(static_cast<uint8_t>(unit));
    return c != 0 ? c : unit;
}

QtSurface::QtSurface(QWidget* widget, FirstFont first) : widget_(widget) {
    if (first == FirstFont::Now) MakeFirstFont();
}

// Makes the font that Current and FontOf fall back on, so it must run before text is measured or
// drawn unless another font has been selected. A repeated call does nothing, and a selection made
// earlier is kept.
void QtSurface::MakeFirstFont() {
    if (initial_ != FontHandle::None) return;
    initial_ = CreateFont(u"", 0, kWeightNormal);
    if (selected_ == FontHandle::None) selected_ = initial_;
}

// The painter works on image_, so it is ended before the members are destroyed.
QtSurface::~QtSurface() { EndPainting(); }

// The size is in logical units and the image in device pixels: 101 x 50 at a ratio of 1.5 gives
// 152 x 75. Sizes below 1 are raised to 1, so an empty widget still gets an image to paint on.
// When neither size nor pixels change, the picture is left as it is.
void QtSurface::Resize(QSize size, qreal devicePixelRatio) {
    size = size.expandedTo(QSize(1, 1));
    const QSize pixels = (QSizeF(size) * devicePixelRatio).toSize();
    if (size == size_ && !image_.isNull() && image_.size() == pixels) return;
    // An open painter still points at the old image, so it ends before image_ is replaced.
    EndPainting();
    // Opaque, as the window is: the paint event copies it to the window without blending.
    QImage next(pixels, QImage::Format_RGB32);
    next.setDevicePixelRatio(devicePixelRatio);
    // Nothing of the old picture is kept: its owner lays out and redraws for the new size,
    // and what it does not draw (margins, the old title bar's place) must be background.
    next.fill(QColor(gPalette.page.red, gPalette.page.green, gPalette.page.blue));
    image_ = std::move(next);
    size_ = size;
}

// Ends the open painter first, so the caller reads a finished picture; the next drawing call opens
// a new one.
const QImage& QtSurface::Image() {
    EndPainting();
    return image_;
}

// Opened by the first drawing call and kept for the following ones until EndPainting. A new
// painter has no clip, so the one remembered in clip_ is set again here. Drawing before the first
// Resize goes to a 1 x 1 image.
QPainter& QtSurface::Painter() {
    if (!painter_) {
        if (image_.isNull()) Resize(QSize(1, 1), 1.0);
        painter_.emplace(&image_);
        if (clip_) painter_->setClipRect(*clip_);
    }
    return *painter_;
}

void QtSurface::EndPainting() {
    if (painter_) {
        painter_->end();
        painter_.reset();
    }
}

// Drawing only alters the image; this asks the widget to show the altered part. A surface without
// a widget needs no such request.
void QtSurface::Changed(const QRect& rect) {
    if (widget_ && !painting_ && !rect.isEmpty()) widget_->update(rect);
}

// Returns the font's position in fonts_ counted from 1. A positive pixelHeight is a limit on the
// cell height, a negative one is the pixel size itself, and 0 takes the size of the application's
// font. The face's stored 64-pixel advances are scaled to the size found, so no glyph is measured
// again unless the face lacks it.
FontHandle QtSurface::CreateFont(std::u16string_view face, int32_t pixelHeight, int32_t weight) {
    auto f = std::make_unique<Font>();
    QFont font = BaseFont(face);
    // A weight of 0 or less means normal, 400; the rest is held to the 1 to 1000 that QFont
    // accepts.
    font.setWeight(static_cast<QFont::Weight>(std::clamp(weight <= 0 ? 400 : weight, 1, 1000)));
    const MatchedFaceData& matched = MatchedFace(font);
    QRawFont raw = matched.raw;
    int size = 0;
    if (pixelHeight > 0 && raw.isValid()) {
        // The height asked for is the cell height: the largest pixel size that gives no more
        // than it, estimated from the face's proportions and checked at that size.
        const double ascent = raw.ascent() / raw.pixelSize();
        const double descent = raw.descent() / raw.pixelSize();
        size = std::max(1, static_cast<int>(pixelHeight / (ascent + descent)));
        while (std::ceil(ascent * (size + 1)) + std::ceil(descent * (size + 1)) <= pixelHeight) {
            ++size;
        }
    } else if (pixelHeight > 0) {
        size = pixelHeight;
    } else if (pixelHeight < 0) {
        size = -pixelHeight;
    } else {
        size = std::max(1, QFontInfo(font).pixelSize());
    }
    // A face, size and weight made before is taken as it was measured then.
    const FontKey key{font.families().join(QLatin1Char(',')) + font.family(),
                      static_cast<int>(font.weight()), size, pixelHeight};
    if (auto it = MeasuredFonts().find(key); it != MeasuredFonts().end()) {
        // Each handle gets its own copy, so releasing it leaves the measured font in place for
        // later requests.
        fonts_.push_back(std::make_unique<Font>(*it->second));
        return static_cast<FontHandle>(fonts_.size());
    }
    if (raw.isValid()) {
        raw.setPixelSize(size);
        // Rounding up can push the estimate over the limit. With an ascent of 0.93 and a descent
        // of 0.24 per pixel and a height of 20, the estimate is 17, whose cell is 16 + 5 = 21; one
        // step down, 16 gives 15 + 4 = 19 and fits.
        while (pixelHeight > 0 && size > 1 && RawCellHeight(raw) > pixelHeight) {
            raw.setPixelSize(--size);
        }
    }
    font.setPixelSize(size);
    f->font = font;
    f->raw = raw;
    f->rawUsable = raw.isValid();
    std::optional<QFontMetricsF> metrics;  // only for what the face lacks
    if (f->rawUsable) {
        f->ascent = static_cast<int32_t>(std::ceil(raw.ascent()));
        f->height = RawCellHeight(raw);
    } else {
        metrics.emplace(font);
        f->ascent = static_cast<int32_t>(std::ceil(metrics->ascent()));
        f->height = f->ascent + static_cast<int32_t>(std::ceil(metrics->descent()));
    }
    // One advance per byte value, in whole pixels: measuring adds these, drawing places glyphs
    // at the same sums.
    char16_t chars[256];
    for (int b = 0; b < 256; ++b) chars[b] = DisplayCharacter(static_cast<char16_t>(b));
    const bool allFound = f->rawUsable && matched.glyphsFound;
    double advances[256] = {};
    if (allFound) {
        for (int b = 0; b < 256; ++b) {
            f->glyph[b] = matched.glyph[b];
            // A design advance of 35 at 64 pixels becomes 35 * 16 / 64 = 8.75 at size 16, and is
            // rounded to 9 below.
            advances[b] = matched.advance[b] * size / kFacePixels;
        }
    }
    for (int b = 0; b < 256; ++b) {
        // Control codes (and the five bytes Windows-1252 leaves unassigned) take no room and
        // show nothing, as no face has glyphs for them.
        if (QChar(chars[b]).category() == QChar::Other_Control) {
            f->glyph[b] = 0;
            f->advance[b] = 0;
            continue;
        }
        // Index 0 is the missing glyph. Such characters are measured with QFontMetricsF on the
        // same QFont that DrawRun later draws them with, and their 0 is what sends them there.
        const bool missing = !allFound || f->glyph[b] == 0;
        if (missing && !metrics) metrics.emplace(font);
        double a = missing ? metrics->horizontalAdvance(QChar(chars[b])) : advances[b];
        if (missing) f->glyph[b] = 0;
        // Advances are never negative, so a running width never shrinks; FitText relies on this
        // when it stops at the first character that does not fit.
        f->advance[b] = std::max<int32_t>(0, static_cast<int32_t>(std::lround(a)));
        if (b >= 0x20) f->maxCharWidth = std::max(f->maxCharWidth, f->advance[b]);
    }
    // The shared copy has to be taken before f is moved away.
    MeasuredFonts().emplace(key, std::make_unique<Font>(*f));
    fonts_.push_back(std::move(f));
    return static_cast<FontHandle>(fonts_.size());
}

// One map for all surfaces of the process, so a second surface asking for the same font skips the
// measuring.
std::map<QtSurface::FontKey, std::unique_ptr<QtSurface::Font>>& QtSurface::MeasuredFonts() {
    static std::map<FontKey, std::unique_ptr<Font>> fonts;
    return fonts;
}

// The slot is emptied, not erased, because handles are positions and erasing would shift the later
// ones. The initial font is never released, as it is the fallback; releasing the selected font
// selects the initial one again.
void QtSurface::ReleaseFont(FontHandle font) {
    const auto index = static_cast<uint32_t>(font);
    if (font == FontHandle::None || font == initial_ || index > fonts_.size()) return;
    fonts_[index - 1].reset();
    if (selected_ == font) selected_ = initial_;
}

// Returns the earlier selection so that the caller can put it back. An unknown or released handle
// changes nothing.
FontHandle QtSurface::SelectFont(FontHandle font) {
    const FontHandle previous = selected_;
    const auto index = static_cast<uint32_t>(font);
    if (font == FontHandle::None || index > fonts_.size() || !fonts_[index - 1]) return previous;
    selected_ = font;
    return previous;
}

const QtSurface::Font& QtSurface::Current() const {
    const auto index = static_cast<uint32_t>(selected_);
    if (index >= 1 && index <= fonts_.size() && fonts_[index - 1]) return *fonts_[index - 1];
    return *fonts_[static_cast<uint32_t>(initial_) - 1];
}

QFont QtSurface::FontOf(FontHandle font) const {
    const auto index = static_cast<uint32_t>(font);
    if (index >= 1 && index <= fonts_.size() && fonts_[index - 1]) return fonts_[index - 1]->font;
    return fonts_[static_cast<uint32_t>(initial_) - 1]->font;
}

FontMetrics QtSurface::GetFontMetrics() const {
    const Font& f = Current();
    return {f.height, f.maxCharWidth};
}

// Units from 256 up are measured when first met and remembered in the font itself. Each UTF-16
// unit is measured alone, so the two halves of a surrogate pair count separately.
int32_t QtSurface::Advance(const Font& font, char16_t unit) const {
    if (unit < 256) return font.advance[unit];
    auto it = font.wideAdvance.find(unit);
    if (it != font.wideAdvance.end()) return it->second;
    QFontMetricsF metrics(font.font);
    const auto a = static_cast<int32_t>(std::lround(metrics.horizontalAdvance(QChar(unit))));
    font.wideAdvance.emplace(unit, std::max<int32_t>(0, a));
    return std::max<int32_t>(0, a);
}

// Counts the leading characters that fit whole. With advances of 7, 8 and 9 and a maxWidth of 20,
// the sums are 7, 15 and 24, so the result is a count of 2 and a width of 15. Characters of no
// width are counted as long as nothing before them overflowed.
TextFit QtSurface::FitText(std::u16string_view text, int32_t maxWidth) const {
    TextFit fit;
    if (maxWidth <= 0) return fit;
    const Font& f = Current();
    int32_t width = 0;
    for (char16_t c : text) {
        const int32_t next = width + (c < 256 ? f.advance[c] : Advance(f, c));
        if (next > maxWidth) break;
        width = next;
        ++fit.count;
    }
    fit.width = width;
    return fit;
}

TextExtent QtSurface::MeasureText(std::u16string_view text) const {
    const Font& f = Current();
    int32_t width = 0;
    for (char16_t c : text) width += c < 256 ? f.advance[c] : Advance(f, c);
    return {width, f.height};
}

// The setters return the value they replace, so a caller can restore it afterwards.
Colour QtSurface::SetTextColour(Colour colour) { return std::exchange(text_, colour); }
Colour QtSurface::SetBackgroundColour(Colour colour) { return std::exchange(background_, colour); }
BackgroundMode QtSurface::SetBackgroundMode(BackgroundMode mode) {
    return std::exchange(mode_, mode);
}

// Draws one line in two passes: the glyphs the face has go out as a single run, then the others
// are drawn one by one. Both passes and MeasureText add the same advances, so the returned width
// is the measured one, and a character that draws nothing still takes its advance.
int32_t QtSurface::DrawRun(int32_t x, int32_t y, std::u16string_view text, const QRect* clip) {
    const Font& f = Current();
    const TextExtent extent = MeasureText(text);
    const QRect cell(x, y, extent.width, f.height);
    QPainter& p = Painter();
    if (clip) {
        p.save();
        // setClipRect replaces the painter's clip, so the surface's own clip is intersected by
        // hand; the save and restore around it bring that clip back.
        p.setClipRect(clip_ ? clip->intersected(*clip_) : *clip);
    }
    // The background covers the whole cell and must come before the glyphs.
    if (mode_ == BackgroundMode::Opaque) p.fillRect(cell, ToQColor(background_));
    p.setPen(ToQColor(text_));
    glyphs_.clear();
    positions_.clear();
    int32_t pen = 0;
    bool fallback = false;
    for (char16_t c : text) {
        if (c < 256 && f.rawUsable && f.glyph[c] != 0) {
            glyphs_.push_back(f.glyph[c]);
            // Positions are relative to the baseline origin given to drawGlyphRun, hence the 0 for
            // y.
            positions_.emplace_back(pen, 0);
        } else if (DrawnByFallback(c)) {
            fallback = true;
        }
        pen += c < 256 ? f.advance[c] : Advance(f, c);
    }
    if (!glyphs_.empty()) {
        QGlyphRun run;
        run.setRawFont(f.raw);
        run.setGlyphIndexes(QList<quint32>(glyphs_.begin(), glyphs_.end()));
        run.setPositions(QList<QPointF>(positions_.begin(), positions_.end()));
        p.drawGlyphRun(QPointF(x, y + f.ascent), run);
    }
    if (fallback) {
        // Characters the face lacks (or above the byte range) go through Qt's own font
        // fallback, each at the position its advance gave it.
        p.setFont(f.font);
        // The sums start again from 0, so each fallback character lands in the gap the first pass
        // left for it.
        int32_t at = 0;
        for (char16_t c : text) {
            const bool drawn = c < 256 && f.rawUsable && f.glyph[c] != 0;
            if (!drawn && DrawnByFallback(c)) {
                p.drawText(QPointF(x + at, y + f.ascent), QString(QChar(DisplayCharacter(c))));
            }
            at += c < 256 ? f.advance[c] : Advance(f, c);
        }
    }
    if (clip) p.restore();
    Changed(clip ? cell.intersected(*clip) : cell);
    return extent.width;
}

void QtSurface::DrawTextAt(int32_t x, int32_t y, std::u16string_view text) {
    DrawRun(x, y, text, nullptr);
}

void QtSurface::DrawTextCentred(const Rect& rect, std::u16string_view text) {
    const TextExtent extent = MeasureText(text);
    // A text wider than the rectangle gets a negative offset: 130 in 100 starts 15 to the left,
    // and the clip cuts both ends evenly.
    const int32_t x = rect.left + (rect.Width() - extent.width) / 2;
    const int32_t y = rect.top + (rect.Height() - extent.height) / 2;
    const QRect clip = ToQRect(rect);
    DrawRun(x, y, text, &clip);
}

void QtSurface::FillRect(const Rect& rect, Colour colour) {
    const QRect r = ToQRect(rect);
    if (r.isEmpty()) return;
    Painter().fillRect(r, ToQColor(colour));
    Changed(r);
}

void QtSurface::FrameRect(const Rect& rect, Colour colour) {
    const QRect r = ToQRect(rect);
    if (r.isEmpty()) return;
    QPainter& p = Painter();
    const QColor c = ToQColor(colour);
    p.fillRect(QRect(r.left(), r.top(), r.width(), 1), c);
    // bottom() and right() are the last row and column inside, so the whole frame stays within the
    // rectangle.
    p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), c);
    p.fillRect(QRect(r.left(), r.top(), 1, r.height()), c);
    p.fillRect(QRect(r.right(), r.top(), 1, r.height()), c);
    Changed(r);
}

void QtSurface::DrawBitmap(const MonoBitmap& bitmap, int32_t x, int32_t y) {
    if (!bitmap.bits || bitmap.width <= 0 || bitmap.height <= 0 || bitmap.stride <= 0) return;
    QImage mono(bitmap.bits, bitmap.width, bitmap.height, bitmap.stride, QImage::Format_Mono);
    // A 0 bit is painted white and a 1 bit black; the white is drawn too, so the bitmap covers
    // what lies beneath, whatever the text and background colours are.
    mono.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    Painter().drawImage(QPoint(x, y), mono);
    Changed(QRect(x, y, bitmap.width, bitmap.height));
}

// The clip is remembered in clip_ because no painter may be open now; an open one is changed at
// once, a later one takes it up in Painter. Null lifts the clip.
void QtSurface::SetClip(const Rect* rect) {
    if (rect) {
        clip_ = ToQRect(*rect);
    } else {
        clip_.reset();
    }
    if (painter_) {
        if (clip_) {
            painter_->setClipRect(*clip_);
        } else {
            painter_->setClipping(false);
        }
    }
}

// Read from the application's palette at each call, so a change of the desktop's colours shows up
// the next time it is asked for.
Colour QtSurface::ButtonFaceColour() const {
    const QColor c = QGuiApplication::palette().color(QPalette::Button);
    return {static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()),
            static_cast<uint8_t>(c.blue())};
}
