// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The layout engine: breaks a lesson text into lines for the text area, keeps one font per font
// key, counts rows and finds the last screenful.
#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>

#include "settings/theme.h"
#include "textview/lesson_view.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "textview/lesson_text.h"
#include "textview/parallel.h"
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

// The font a layout run has selected and its metrics.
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

// A line may end at a space or just after a hyphen.
bool IsBreakPoint(char16_t c) { return c == u' ' || c == u'-'; }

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

std::unique_ptr<LessonView> CreateView(Surface* surface, const Rect* rect, const FontChoice& choice,
                                       int32_t capacity) {
    if (!surface) return nullptr;
    std::unique_ptr<LessonView> view(new (std::nothrow) LessonView());
    if (!view) return nullptr;
    view->surface = surface;
    view->font = choice;
    if (rect)
        view->area = {rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top};
    if (capacity > 0) {
        uint32_t lines = std::min<uint32_t>(static_cast<uint32_t>(capacity), kMaxLines);
        view->lines = MakeTable(lines);
        if (view->lines) view->capacity = static_cast<uint16_t>(lines);
    }
    return view;
}

ViewStatus GrowLines(LessonView& view, uint32_t i) {
    uint32_t grown = std::min<uint32_t>(uint32_t{view.capacity} + kLineTableStep, kMaxLines);
    std::unique_ptr<ViewLine[]> table = grown > view.capacity ? MakeTable(grown) : nullptr;
    if (!table) {
        if (view.lines && i <= view.capacity) view.lines[i] = ViewLine{};
        return ViewStatus::NoMemory;
    }
    if (view.lines) std::memcpy(table.get(), view.lines.get(), sizeof(ViewLine) * view.capacity);
    view.lines = std::move(table);
    view.capacity = static_cast<uint16_t>(grown);
    return ViewStatus::Ok;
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
        surface.SetTextColour(heading ? gPalette.heading : gPalette.text);
    }
    return surface.SelectFont(font);
}

FontHandle StyleFont(LessonView& view, uint32_t request) {
    return StyleFont(*view.surface, view.fontCache, view.font, request);
}

namespace {

// What one layout run carries from paragraph to paragraph.
struct LayoutRun {
    LessonView& view;
    Surface& surface;
    const uint8_t* bytes;  // the text being laid out
    WideBuffer& wide;
    const int32_t areaLeft;
    const int32_t areaWidth;
    LayoutFont font;
    uint32_t line = 0;       // next entry of the line table
    uint32_t blankRows = 0;  // lines with a blank row after them
    int32_t indent = 0;      // where the paragraph's lines start, left of any label column
    uint8_t previousMeasure = 0;
};

// True when the walk finds a first paragraph that is a rule or has text: anything else is not a
// lesson text.
bool StartsLessonText(std::span<const uint8_t> span) {
    ParagraphWalk probe(span);
    Paragraph first;
    return probe.Next(&first) && (IsRuleStyle(first.style) || first.textLength != 0);
}

// Makes room for line run.line; false when the table could not grow.
bool RoomForLine(LayoutRun& run) {
    return run.line < run.view.capacity || GrowLines(run.view, run.line) == ViewStatus::Ok;
}

// Window x of the text of a line `width` pixels wide that starts `indent` pixels into the area
// with a label column of `labelWidth` before its text. A centred line is centred in the room
// the indent and the label column leave, then moved right by the indent alone.
int32_t LineX(const LayoutRun& run, uint8_t style, int32_t indent, int32_t labelWidth,
              int32_t width) {
    const int32_t offset = indent + labelWidth;
    const uint8_t align = style & kStyleAlignMask;
    if (align == kStyleAlignRight) return run.areaLeft + run.areaWidth - offset - width;
    if (align == kStyleAlignCentre) {
        return run.areaLeft + (run.areaWidth - offset - width) / 2 + indent;
    }
    return run.areaLeft + offset;
}

// Applies a paragraph's measure byte to run.indent and returns its label class (0: no label).
// A continuation paragraph (labelled measure, text opening with a space, some line already laid
// out) has no label: it starts where the paragraph before started, moved by the difference of
// their indent fields. Rules pass through here too, so they count as the paragraph before.
int32_t TakeMeasure(LayoutRun& run, const Paragraph& para) {
    const uint8_t measure = para.measure;
    int32_t labelClass = 0;
    if (measure >= kMeasureLabelled && para.textLength > 0 && run.bytes[para.textOffset] == ' ' &&
        run.line > 0) {
        run.indent += int32_t{measure & kMeasureIndentMask} -
                      int32_t{run.previousMeasure & kMeasureIndentMask};
    } else {
        run.indent = measure;
        labelClass = measure >> kMeasureLabelShift;
    }
    run.previousMeasure = measure;
    return labelClass;
}

// A rule paragraph: one line of no characters, as wide as the rule, in the row height of the
// last font selected. Measure 0 is no rule and yields no line. False when out of memory.
bool LayOutRule(LayoutRun& run, const Paragraph& para) {
    const uint8_t measure = para.measure;
    if (measure == 0) return true;
    if (!RoomForLine(run)) return false;
    int32_t length =
        measure <= kRuleMaxPixels ? measure : (measure - kRuleMaxPixels) * run.areaWidth * 2 / 100;
    length = std::max(std::min(length, run.areaWidth), 0);
    ViewLine& line = run.view.lines[run.line];
    line = ViewLine{};
    line.start = static_cast<uint16_t>(para.textOffset);
    line.x = ToU16(LineX(run, para.style, 0, 0, length));  // a rule has no indent
    line.width = ToU16(length);
    line.height = ToU16(run.font.height);
    line.style = para.style;
    ++run.line;
    if (para.style & kStyleBlankRow) ++run.blankRows;
    return true;
}

// The characters one line takes and their width.
struct LineBreak {
    uint32_t count;
    int32_t width;
};

// Breaks the first line off `rest` in `room` pixels. A fit that ends inside a word moves back to
// the last break point before it; a word that has none is broken where the room ends. The line
// takes at least one character, even one wider than the room, unless `mayBeEmpty` (a label already
// stands on it).
LineBreak BreakLine(const Surface& surface, std::u16string_view rest, int32_t room,
                    bool mayBeEmpty) {
    const TextFit fit = surface.FitText(rest, room);
    const auto offered = static_cast<uint32_t>(rest.size());
    LineBreak line{static_cast<uint32_t>(std::clamp<int32_t>(fit.count, 0, offered)), fit.width};
    if (line.count < offered && rest[line.count] != u' ') {
        for (uint32_t j = line.count; j-- > 1;) {
            if (IsBreakPoint(rest[j])) {
                const uint32_t fitted = line.count;
                line.count = rest[j] == u'-' ? j + 1 : j;
                // Advances add up, so taking off the few characters given back is the
                // measurement of the shorter line.
                const std::u16string_view givenBack = rest.substr(line.count, fitted - line.count);
                line.width -= surface.MeasureText(givenBack).width;
                break;
            }
        }
    }
    if (line.count == 0 && !mayBeEmpty) {
        line.count = 1;
        line.width = surface.MeasureText(rest.substr(0, 1)).width;
    }
    return line;
}

// A text paragraph: selects its font, then breaks its text into lines, dropping the spaces at
// the start of each. The first line of a labelled paragraph carries the label in a column of
// its own; every later line starts after that column. The paragraph's blank row goes with its
// last line. False when out of memory.
bool LayOutParagraph(LayoutRun& run, const Paragraph& para, int32_t labelClass) {
    const uint8_t style = para.style;
    if (((style ^ run.font.style) & kFontKeyMask) != 0) {
        StyleFont(run.view, style);
        ReadMetrics(run.surface, run.font);
    }
    run.font.style = style;
    int32_t labelWidth = 0;
    if (labelClass > 0) {
        run.indent &= kMeasureIndentMask;
        labelWidth = run.font.maxCharWidth * (labelClass + 1) / 2;
    }
    if (run.indent >= run.areaWidth || run.indent < 0) run.indent = 0;
    const uint32_t textLength = para.textLength;
    if (textLength == 0) return true;

    const uint8_t* text = run.bytes + para.textOffset;
    const char16_t* wide = WidenParagraph(text, textLength, run.wide);
    if (!wide) return false;

    const uint32_t firstLine = run.line;
    uint32_t pos = 0;  // next byte of the paragraph's text
    for (;;) {
        while (pos < textLength && text[pos] == ' ') ++pos;
        if (pos >= textLength) break;
        if (!RoomForLine(run)) return false;

        const uint32_t lineStart = pos;
        int32_t room = run.areaWidth - run.indent;
        if (labelWidth > 0) {
            while (pos < textLength && text[pos] != ' ') ++pos;
            while (pos < textLength && text[pos] == ' ') ++pos;
            room = std::max(room - labelWidth, 0);
        }
        const std::u16string_view rest(wide + pos, textLength - pos);
        const LineBreak brk = BreakLine(run.surface, rest, room, labelWidth > 0);

        ViewLine& line = run.view.lines[run.line];
        line.start = static_cast<uint16_t>(para.textOffset + lineStart);
        line.length = static_cast<uint16_t>(brk.count);
        line.x = ToU16(LineX(run, style, run.indent, labelWidth, brk.width));
        line.labelWidth = ToU16(labelWidth);
        line.width = ToU16(brk.width);
        line.height = ToU16(run.font.height);
        line.style = InnerLineStyle(style);
        run.indent += labelWidth;  // later lines start after the label column
        labelWidth = 0;
        ++run.line;
        pos += brk.count;
    }
    // The blank row belongs to the paragraph's last line, also when only spaces followed it.
    if (run.line > firstLine && (style & kStyleBlankRow)) {
        run.view.lines[run.line - 1].style = style;
        ++run.blankRows;
    }
    return true;
}

// Terminates the table at run.line and counts the rows; the text's last line has no blank row.
void EndTable(LayoutRun& run) {
    LessonView& view = run.view;
    const uint32_t lines = run.line;
    view.lines[lines] = ViewLine{};
    view.lineCount = static_cast<uint16_t>(lines);
    uint32_t rows = lines + run.blankRows;
    if (lines > 0 && (view.lines[lines - 1].style & kStyleBlankRow)) {
        --rows;
        view.lines[lines - 1].style = InnerLineStyle(view.lines[lines - 1].style);
    }
    view.rowCount = static_cast<uint16_t>(std::min<uint32_t>(rows, 0xFFFF));
}

}  // namespace

ViewStatus LayoutText(LessonView* view, LessonText* text, OldText old) {
    if (!view) return ViewStatus::NoView;
    view->markStart = 0;
    view->markEnd = 0;
    if (text != &view->text) view->selectAnchor = view->selectActive = 0;
    view->rowCount = 0;
    view->maxTopRow = 0;
    const bool release = old == OldText::Release && text != &view->text;
    if (!text || !text->bytes) {
        if (release) view->text = LessonText{};
        return ViewStatus::NoText;
    }
    if (!view->surface) return ViewStatus::NoView;

    const std::span<const uint8_t> span(text->data(), std::min(text->size, kMaxTextBytes));
    if (!StartsLessonText(span)) return ViewStatus::NotLessonText;
    if (release) view->text = LessonText{};
    if (!view->lines || view->capacity == 0) {
        view->lines = MakeTable(kLineTableStep);
        if (!view->lines) {
            view->capacity = 0;
            return ViewStatus::NoMemory;
        }
        view->capacity = kLineTableStep;
    }

    Surface& surface = *view->surface;
    const FontHandle kept = StyleFont(*view, 1);
    LayoutRun run{*view,           surface,          text->data(), SharedWideBuffer(),
                  view->area.left, view->area.width, LayoutFont{}};
    ReadMetrics(surface, run.font);

    ParagraphWalk walk(span);
    Paragraph para;
    while (walk.Next(&para)) {
        const int32_t labelClass = TakeMeasure(run, para);
        const bool laid = IsRuleStyle(para.style) ? LayOutRule(run, para)
                                                  : LayOutParagraph(run, para, labelClass);
        if (!laid) {
            // Out of memory: the table ends at the line reached and the text is not adopted.
            const uint32_t at = std::min(run.line, uint32_t{view->capacity});
            view->lines[at] = ViewLine{};
            view->lineCount = static_cast<uint16_t>(at);
            surface.SelectFont(kept);
            return ViewStatus::NoMemory;
        }
    }

    EndTable(run);
    if (text != &view->text) view->text = std::move(*text);
    ComputeMaxTopRow(*view);
    surface.SelectFont(kept);
    if (view == gLessonView.get()) AlignParallel(*view);
    return ViewStatus::Ok;
}

ViewStatus SetViewSize(LessonView* view, int32_t width, int32_t height) {
    if (!view) return ViewStatus::NoView;
    if (width <= 0 || height <= 0) return ViewStatus::BadSize;
    view->area.width = width;
    view->area.height = height;
    return LayoutText(view, &view->text, OldText::Keep);
}

ViewStatus ApplyFont(LessonView* view, const FontChoice* choice) {
    if (!view) return ViewStatus::NoView;
    if (!choice) {
        for (StyleFontEntry& entry : view->fontCache) {
            if (view->surface) view->surface->ReleaseFont(entry.font);
            entry.font = FontHandle::None;
        }
        return ViewStatus::Ok;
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
    if (LayoutText(view, &view->text, OldText::Keep) != ViewStatus::Ok)
        return ViewStatus::LayoutFailed;
    return DrawView(view, Background::Erase);
}

void DestroyView(std::unique_ptr<LessonView>& view) {
    if (!view) return;
    if (view->parallel) {
        // Its fonts are on the main view's surface, gone when the window gave it back.
        if (!view->surface) view->parallel->surface = nullptr;
        DestroyView(view->parallel);
    }
    view->text = LessonText{};
    view->lines.reset();
    view->capacity = 0;
    view->lineCount = 0;
    ApplyFont(view.get(), nullptr);
    view.reset();
}
