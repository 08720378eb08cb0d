// The layout engine: breaks a lesson text into lines for the text area, keeps one font per font
// key, counts rows and finds the last screenful.
#include "textview/lesson_view.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "textview/lesson_text.h"
#include "textview/view_draw.h"

std::unique_ptr<LessonView> gLessonView;

namespace {

// Offsets into a text are 16-bit, so a layout never looks past this many bytes.
constexpr uint32_t kMaxTextBytes = 0xFFFF;
constexpr uint32_t kMaxLines = 0xFFFF;

uint16_t ToU16(int32_t value) {
    return static_cast<uint16_t>(std::clamp<int32_t>(value, 0, 0xFFFF));
}

std::unique_ptr<ViewLine[]> MakeTable(uint32_t lines) {
    return std::unique_ptr<ViewLine[]>(new (std::nothrow) ViewLine[size_t{lines} + 1]());
}

size_t FaceLength(const FontChoice& choice) {
    size_t n = 0;
    while (n < std::size(choice.fontName) && choice.fontName[n] != 0) ++n;
    return n;
}

// The state of one layout run: the font in use and its metrics.
struct LayoutFont {
    uint32_t style = 1;
    int32_t height = 0;
    int32_t maxCharWidth = 0;
};

void ReadMetrics(Surface& surface, LayoutFont& font) {
    FontMetrics metrics = surface.GetFontMetrics();
    font.height = metrics.charHeight;
    font.maxCharWidth = metrics.maxCharWidth;
}

bool IsBreakSpace(char16_t c) { return c == u' '; }

// WidenText for a paragraph's text, which holds no 0 byte: the same shared, grow-only buffer,
// with a copy loop the compiler can vectorise.
const char16_t* WidenParagraph(const uint8_t* bytes, uint32_t count, WideBuffer& shared) {
    if (!shared.chars || shared.capacity < count) {
        if (!WidenText(bytes, count, shared)) return nullptr;
        return shared.chars.get();
    }
    char16_t* out = shared.chars.get();
    uint32_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= count; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(v, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_unpackhi_epi8(v, zero));
    }
#endif
    for (; i < count; ++i) out[i] = bytes[i];
    out[count] = 0;
    return out;
}

// The style of a line that has no blank row after it. Style 0 ends the table, so the bare
// blank-row style 0x80 keeps its meaning (font key 0, left) as 0x60.
uint8_t InnerLineStyle(uint8_t style) {
    uint8_t inner = style & static_cast<uint8_t>(~kStyleBlankRow);
    return inner != 0 ? inner : kStyleAlignMask;
}

}  // namespace

std::unique_ptr<LessonView> CreateView(Surface* surface, const Rect* rect,
                                       const FontChoice& choice, int32_t capacity) {
    if (!surface) return nullptr;
    std::unique_ptr<LessonView> view(new (std::nothrow) LessonView());
    if (!view) return nullptr;
    view->surface = surface;
    view->font = choice;
    if (rect) view->area = {rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top};
    if (capacity > 0) {
        uint32_t lines = std::min<uint32_t>(static_cast<uint32_t>(capacity), kMaxLines);
        view->lines = MakeTable(lines);
        if (view->lines) view->capacity = static_cast<uint16_t>(lines);
    }
    return view;
}

int GrowLines(LessonView& view, uint32_t i) {
    uint32_t grown = std::min<uint32_t>(uint32_t{view.capacity} + kLineTableStep, kMaxLines);
    std::unique_ptr<ViewLine[]> table = grown > view.capacity ? MakeTable(grown) : nullptr;
    if (!table) {
        if (view.lines && i <= view.capacity) view.lines[i] = ViewLine{};
        return kViewNoMemory;
    }
    if (view.lines) std::memcpy(table.get(), view.lines.get(), sizeof(ViewLine) * view.capacity);
    view.lines = std::move(table);
    view.capacity = static_cast<uint16_t>(grown);
    return kViewOk;
}

void ComputeMaxTopRow(LessonView& view) {
    if (!view.lines || view.rowCount == 0 || view.lineCount == 0) return;
    int32_t room = view.area.height;
    int32_t fitted = 0;
    for (uint32_t i = view.lineCount; i-- > 0;) {
        const ViewLine& line = view.lines[i];
        if (room < line.height) break;
        room -= line.height;
        ++fitted;
        if (line.style & kStyleBlankRow) {
            room -= line.height;
            ++fitted;
        }
    }
    if (room < 0) --fitted;
    view.maxTopRow = static_cast<uint16_t>(std::max<int32_t>(view.rowCount - fitted, 0));
}

void MeasureFit(Surface& surface, const uint8_t* bytes, int32_t& width, int32_t& count) {
    if (!bytes || count <= 0) {
        count = 0;
        width = 0;
        return;
    }
    const char16_t* wide = WidenText(bytes, static_cast<uint32_t>(count), SharedWideBuffer());
    if (!wide) {
        count = 0;
        width = 0;
        return;
    }
    size_t n = 0;
    while (n < static_cast<size_t>(count) && wide[n] != 0) ++n;
    TextFit fit = surface.FitText(std::u16string_view(wide, n), width);
    count = fit.count;
    width = fit.width;
}

FontHandle MakeStyleFont(Surface& surface, const FontChoice& choice, uint32_t key) {
    const int32_t s = choice.fontSize;
    int32_t height = s;
    if (key & kStyleLarge) {
        height = s == 0 ? 20 : s * 5 / 4;
    } else if (key & kStyleSmall) {
        height = s == 0 ? 14 : s * 6 / 8;
    }
    int32_t weight = (key & kStyleBold) ? kWeightBold : kWeightNormal;
    return surface.CreateFont(std::u16string_view(choice.fontName, FaceLength(choice)), height,
                              weight);
}

FontHandle StyleFont(Surface& surface, FontCache& cache, const FontChoice& choice,
                     uint32_t request) {
    const uint8_t key = static_cast<uint8_t>(request & kFontKeyMask);
    FontHandle font = FontHandle::None;
    StyleFontEntry* empty = nullptr;
    for (StyleFontEntry& entry : cache) {
        if (entry.key != key) continue;
        if (entry.font != FontHandle::None) {
            font = entry.font;
            break;
        }
        if (!empty) empty = &entry;
    }
    if (font == FontHandle::None) {
        font = MakeStyleFont(surface, choice, key);
        // A key whose font was released or could not be made reuses its entry, so that failing
        // fonts cannot grow the cache.
        if (empty) {
            empty->font = font;
        } else {
            cache.insert(cache.begin(), StyleFontEntry{key, font});
        }
    }
    if (request & kStyleFontWithColour) {
        const bool heading = (key & (kStyleLarge | kStyleBold)) == (kStyleLarge | kStyleBold);
        surface.SetTextColour(heading ? kHeadingColour : kBlack);
    }
    return surface.SelectFont(font);
}

FontHandle StyleFont(LessonView& view, uint32_t request) {
    return StyleFont(*view.surface, view.fontCache, view.font, request);
}

int LayoutText(LessonView* view, LessonText* text, bool replace) {
    if (!view) return kViewNoView;
    view->markStart = 0;
    view->markEnd = 0;
    view->rowCount = 0;
    view->maxTopRow = 0;
    if (text == &view->text) replace = false;
    if (!text || !text->bytes) {
        if (replace) view->text = LessonText{};
        return kViewNoText;
    }
    if (!view->surface) return kViewNoView;

    const uint8_t* bytes = text->data();
    const std::span<const uint8_t> span(bytes, std::min(text->size, kMaxTextBytes));
    {
        ParagraphWalk probe(span);
        Paragraph first;
        if (!probe.Next(&first) || (!IsRuleStyle(first.style) && first.textLength == 0)) {
            return kViewNotLessonText;
        }
    }
    if (replace) view->text = LessonText{};
    if (!view->lines || view->capacity == 0) {
        view->lines = MakeTable(kLineTableStep);
        if (!view->lines) {
            view->capacity = 0;
            return kViewNoMemory;
        }
        view->capacity = kLineTableStep;
    }

    Surface& surface = *view->surface;
    const FontHandle kept = StyleFont(*view, 1);
    LayoutFont font;
    ReadMetrics(surface, font);

    const int32_t areaLeft = view->area.left;
    const int32_t areaWidth = view->area.width;
    int32_t indent = 0;  // r: where the lines of the paragraph start, left of any label column
    uint8_t previousMeasure = 0;
    uint32_t i = 0;
    uint32_t blankRows = 0;
    WideBuffer& wideBuffer = SharedWideBuffer();

    auto fail = [&](uint32_t at) {
        at = std::min(at, uint32_t{view->capacity});
        view->lines[at] = ViewLine{};
        view->lineCount = static_cast<uint16_t>(at);
        surface.SelectFont(kept);
        return kViewNoMemory;
    };

    ParagraphWalk walk(span);
    Paragraph para;
    while (walk.Next(&para)) {
        const uint8_t s = para.style;
        const uint8_t m = para.measure;
        const uint8_t* t = bytes + para.textOffset;
        const uint32_t textLength = para.textLength;

        int32_t labelClass = 0;
        if (m >= 64 && textLength > 0 && t[0] == ' ' && i > 0) {
            indent += int32_t{m & 0x3F} - int32_t{previousMeasure & 0x3F};
        } else {
            indent = m;
            labelClass = m >> 6;
        }
        previousMeasure = m;

        if (IsRuleStyle(s)) {
            if (m == 0) continue;
            if (i >= view->capacity && GrowLines(*view, i) != kViewOk) return fail(i);
            int32_t w = m <= 160 ? m : (m - 160) * areaWidth * 2 / 100;
            w = std::max(std::min(w, areaWidth), 0);
            int32_t x = areaLeft;
            if ((s & kStyleAlignMask) == 0x20) {
                x = areaLeft + areaWidth - w;
            } else if ((s & kStyleAlignMask) == 0x40) {
                x = areaLeft + (areaWidth - w) / 2;
            }
            ViewLine& line = view->lines[i];
            line = ViewLine{};
            line.start = static_cast<uint16_t>(para.textOffset);
            line.x = ToU16(x);
            line.width = ToU16(w);
            line.height = ToU16(font.height);
            line.style = s;
            ++i;
            if (s & kStyleBlankRow) ++blankRows;
            continue;
        }

        if (((s ^ font.style) & kFontKeyMask) != 0) {
            StyleFont(*view, s);
            ReadMetrics(surface, font);
        }
        font.style = s;
        int32_t labelWidth = 0;
        if (labelClass > 0) {
            indent &= 0x3F;
            labelWidth = font.maxCharWidth * (labelClass + 1) / 2;
        }
        if (indent >= areaWidth || indent < 0) indent = 0;
        if (textLength == 0) continue;

        const char16_t* wide = WidenParagraph(t, textLength, wideBuffer);
        if (!wide) return fail(i);

        uint32_t pos = 0;  // next byte of the paragraph's text
        uint32_t firstLine = i;
        for (;;) {
            while (pos < textLength && t[pos] == ' ') ++pos;
            if (pos >= textLength) break;
            if (i >= view->capacity && GrowLines(*view, i) != kViewOk) return fail(i);

            const uint32_t lineStart = pos;
            int32_t room = areaWidth - indent;
            uint32_t runStart = pos;
            uint32_t labelBytes = 0;  // label and the spaces after it
            if (labelWidth > 0) {
                while (runStart < textLength && t[runStart] != ' ') ++runStart;
                while (runStart < textLength && t[runStart] == ' ') ++runStart;
                labelBytes = runStart - pos;
                room = std::max(room - labelWidth, 0);
            }
            const uint32_t offered = textLength - runStart;
            const std::u16string_view run(wide + runStart, offered);
            TextFit fit = surface.FitText(run, room);
            uint32_t k = static_cast<uint32_t>(std::clamp<int32_t>(fit.count, 0, offered));
            int32_t w = fit.width;
            if (k < offered && run[k] != u' ') {
                uint32_t j = k;
                while (j > 1) {
                    --j;
                    if (IsBreakSpace(run[j]) || run[j] == u'-') break;
                }
                if (j >= 1 && j < k && (IsBreakSpace(run[j]) || run[j] == u'-')) {
                    const uint32_t fitted = k;
                    k = run[j] == u'-' ? j + 1 : j;
                    // Advances add up, so taking off the few characters given back is the
                    // measurement of the shorter line.
                    w -= surface.MeasureText(run.substr(k, fitted - k)).width;
                }
            }
            if (k == 0 && labelBytes == 0) {
                // Not even one character fits the room: it takes a line of its own.
                k = 1;
                w = surface.MeasureText(run.substr(0, 1)).width;
            }

            const int32_t o = indent + labelWidth;
            int32_t x = areaLeft + o;
            if ((s & kStyleAlignMask) == 0x20) {
                x = areaLeft + areaWidth - o - w;
            } else if ((s & kStyleAlignMask) == 0x40) {
                x = areaLeft + (areaWidth - o - w) / 2 + indent;
            }
            indent = o;

            ViewLine& line = view->lines[i];
            line.start = static_cast<uint16_t>(para.textOffset + lineStart);
            line.length = static_cast<uint16_t>(k);
            line.x = ToU16(x);
            line.labelWidth = ToU16(labelWidth);
            line.width = ToU16(w);
            line.height = ToU16(font.height);
            line.style = InnerLineStyle(s);
            labelWidth = 0;
            ++i;
            pos = runStart + k;
        }
        // The blank row belongs to the paragraph's last line, also when only spaces followed it.
        if (i > firstLine && (s & kStyleBlankRow)) {
            view->lines[i - 1].style = s;
            ++blankRows;
        }
    }

    view->lines[i] = ViewLine{};
    view->lineCount = static_cast<uint16_t>(i);
    uint32_t rows = i + blankRows;
    if (i > 0 && (view->lines[i - 1].style & kStyleBlankRow)) {
        --rows;
        view->lines[i - 1].style = InnerLineStyle(view->lines[i - 1].style);
    }
    view->rowCount = static_cast<uint16_t>(std::min<uint32_t>(rows, 0xFFFF));
    if (text != &view->text) view->text = std::move(*text);
    ComputeMaxTopRow(*view);
    surface.SelectFont(kept);
    return kViewOk;
}

int SetViewSize(LessonView* view, int32_t width, int32_t height) {
    if (!view) return kViewNoView;
    if (width <= 0 || height <= 0) return kViewBadSize;
    view->area.width = width;
    view->area.height = height;
    return LayoutText(view, &view->text, false);
}

int ApplyFont(LessonView* view, const FontChoice* choice) {
    if (!view) return kViewNoView;
    if (!choice) {
        for (StyleFontEntry& entry : view->fontCache) {
            if (view->surface) view->surface->ReleaseFont(entry.font);
            entry.font = FontHandle::None;
        }
        return kViewOk;
    }
    view->font = *choice;
    for (StyleFontEntry& entry : view->fontCache) {
        if (!view->surface) {
            entry.font = FontHandle::None;
            continue;
        }
        view->surface->ReleaseFont(entry.font);
        entry.font = MakeStyleFont(*view->surface, view->font, entry.key);
    }
    if (LayoutText(view, &view->text, false) != kViewOk) return kViewLayoutFailed;
    return DrawView(view, true);
}

void DestroyView(std::unique_ptr<LessonView>& view) {
    if (!view) return;
    view->text = LessonText{};
    view->lines.reset();
    view->capacity = 0;
    view->lineCount = 0;
    ApplyFont(view.get(), nullptr);
    view.reset();
}
