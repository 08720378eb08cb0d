// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Arbitrary bytes as a lesson text through the layout, drawing, marks, scrolling, the search,
// the plain-text conversion, the spoken text and the reading place a switch of text keeps, at
// sizes and metrics taken from the input.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "clipboard/plain_text.h"
#include "clipboard/spoken_text.h"
#include "header_reader.h"
#include "platform/headless/recording_surface.h"
#include "textview/find_text.h"
#include "textview/lesson_view.h"
#include "textview/navigation.h"
#include "textview/view_draw.h"

namespace {

constexpr size_t kHeader = 16;

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    HeaderReader in{data, size < kHeader ? size : kHeader};
    const int32_t width = in.Byte() * 4 - 8;  // some not positive
    const int32_t height = in.Byte() * 2;
    const uint8_t metricSeed = in.Byte();
    const int32_t rowHeight = in.Byte() % 40;  // 0 included
    FontChoice choice;
    choice.fontSize = in.Byte() % 48;
    const uint16_t topRow = in.U16();
    const uint16_t markStart = in.U16();
    const uint16_t markLength = in.Byte();
    const int32_t delta = static_cast<int8_t>(in.Byte());
    const uint8_t needleLength = in.Byte() % 8;
    const uint8_t flags = in.Byte();

    // The text is the rest, in an allocation of exactly its size.
    const size_t textSize = size > kHeader ? size - kHeader : 0;
    const uint8_t* textBytes = data + (size - textSize);
    LessonText text;
    text.bytes = std::make_unique<uint8_t[]>(textSize ? textSize : 1);
    if (textSize) std::memcpy(text.bytes.get(), textBytes, textSize);
    text.size = static_cast<uint32_t>(textSize);
    const std::vector<uint8_t> copy(textBytes, textBytes + textSize);
    const std::span<const uint8_t> bytes(copy);

    RecordingSurface surface([&](const FakeFontRequest& request) {
        FakeFontMetrics m;
        m.charHeight = rowHeight + request.pixelHeight % 7;
        for (int c = 0; c < 256; ++c) m.widths[c] = static_cast<int16_t>((c * metricSeed) % 13);
        m.otherWidth = metricSeed % 9;
        return m;
    });
    const Rect area{3, 5, 3 + width, 5 + height};
    auto view = CreateView(&surface, &area, choice, (flags & 1) ? 100 : 0);
    if (!view) return 0;

    if (LayoutText(view.get(), &text, OldText::Release) == ViewStatus::Ok) {
        view->topRow = topRow;
        view->markStart = markStart;
        view->markEnd = static_cast<uint16_t>(markStart + markLength);
        view->readStart = static_cast<uint16_t>(markStart ^ topRow);
        view->readEnd = static_cast<uint16_t>(view->readStart + markLength * 3);
        DrawView(view.get(), Background::Erase);
        ScrollBy(view.get(), delta);
        ScrollToOffset(view.get(), markStart);
        DrawMarks(view.get());
        if (flags & 2) {
            FontChoice bigger = choice;
            bigger.fontSize += 9;
            ApplyFont(view.get(), &bigger);
        }
        SetViewSize(view.get(), 1 + (flags >> 2) * 9, 1 + height / 3);
        view->topRow = topRow;
        view->markStart = markStart;
        view->markEnd = static_cast<uint16_t>(markStart + markLength);
        DrawView(view.get(), Background::Keep);
        ScrollBy(view.get(), -delta);
    }

    const std::span<const uint8_t> needle =
        bytes.size() >= needleLength ? bytes.subspan(bytes.size() - needleLength) : bytes;
    FindInText(bytes, markStart, needle, (flags & 4) != 0);
    LessonToPlainText(bytes, (flags & 8) ? LineEnd::CrLf : LineEnd::Lf);

    // The place found again from its paragraph's offset is the same place.
    const ReadingPlace place = PlaceOfOffset(bytes, markStart);
    const uint32_t back = OffsetOfPlace(bytes, place);
    Check(back <= bytes.size());
    if (back > 0) {
        const ReadingPlace again = PlaceOfOffset(bytes, back);
        Check(again.heading == place.heading && again.verse == place.verse);
    }

    // What is spoken stays inside the text, in order, and says nothing an engine would spell.
    const std::vector<SpokenPiece> pieces = SpokenLesson(bytes, (markStart & 1) ? "es" : "en");
    uint32_t after = 0;
    for (const SpokenPiece& piece : pieces) {
        if (piece.start < after || piece.end < piece.start || piece.end > bytes.size()) {
            __builtin_trap();
        }
        after = piece.end;
        if (piece.kind == SpokenKind::Pause) continue;
        if (piece.text.empty() || piece.text.front() == u' ' || piece.text.back() == u' ') {
            __builtin_trap();
        }
        for (const char16_t c : piece.text) {
            if (c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F) || c == 0xFFFD) __builtin_trap();
        }
        // Its sentences lie in it, in order, and together say what it says.
        std::u16string joined;
        uint32_t from = piece.start;
        for (const SpokenSentence& s : piece.sentences) {
            if (s.from < from || s.to <= s.from || s.to > piece.end || s.text.empty()) {
                __builtin_trap();
            }
            from = s.to;
            if (!joined.empty()) joined.push_back(u' ');
            joined += s.text;
        }
        if (joined != piece.text) __builtin_trap();
    }
    if (FirstSpokenPiece(pieces, markStart) > pieces.size()) __builtin_trap();
    SpokenLessonSsml(pieces);

    DestroyView(view);
    return 0;
}
