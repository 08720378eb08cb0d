// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Copy and append of the shown lesson to the clipboard.
#include "clipboard/clipboard_copy.h"

#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <span>

#include "clipboard/plain_text.h"
#include "platform/checked_alloc.h"
#include "platform/clipboard.h"
#include "platform/message_box.h"
#include "platform/text_codec.h"
#include "settings/settings_model.h"
#include "textview/lesson_text.h"
#include "textview/lesson_view.h"
#include "textview/parallel.h"
#include "textview/selection.h"
#include "textview/verses.h"

// Puts text on the system clipboard, either the whole lesson as plain text or a quote of the
// selected verses with their reference. CopyShownText picks between the two: QuoteSelection builds
// the quote, and with no selection or an empty quote control goes to CopyLessonToClipboard, which
// converts the lesson into one buffer. Both paths end in PutClipboardText. For Append it reads the
// old text in one Open and Close pair and writes old and new together in a second, so the
// clipboard is not held open while the joined block is built.
void PutClipboardText(std::u16string_view text, CopyMode how) {
    ClipboardService* clipboard = InstalledClipboardService();
    CheckedPtr<char16_t> old;
    size_t k = 0;
    if (how == CopyMode::Append && clipboard && clipboard->Open()) {
        if (std::optional<std::u16string_view> current = clipboard->UnicodeText()) {
            // The clipboard's text ends at its first 0 unit, as a terminated string would.
            std::u16string_view units = current->substr(0, current->find(u'\0'));
            // Copied while the clipboard is still open, so the view is not read after Close. The
            // extra unit keeps the request above zero when the clipboard's text is empty.
            old = CheckedAllocArray<char16_t>(units.size() + 1);
            if (!old) {
                clipboard->Close();
                return;  // the program is ending; the clipboard stays as it was
            }
            std::memcpy(old.get(), units.data(), units.size() * sizeof(char16_t));
            k = units.size();
        }
        clipboard->Close();
    }
    if (!clipboard) return;

    // Three old and four new units take a block of 8; the view handed on below is 7 long, without
    // the 0 unit.
    std::unique_ptr<char16_t[]> block(new (std::nothrow) char16_t[k + text.size() + 1]);
    if (!block) return;
    if (k) std::memcpy(block.get(), old.get(), k * sizeof(char16_t));
    std::memcpy(block.get() + k, text.data(), text.size() * sizeof(char16_t));
    block[k + text.size()] = 0;
    old.reset();

    if (!clipboard->Open()) return;
    clipboard->SetUnicodeText(std::u16string_view(block.get(), k + text.size()));
    clipboard->Close();
}

void CopyLessonToClipboard(const LessonView* view, CopyMode how) {
    if (!view || !view->text) return;
    const std::span<const uint8_t> text = view->text.span();
    const size_t capacity = PlainTextCapacity(text);
    CheckedPtr<char16_t> buffer = CheckedAllocArray<char16_t>(capacity);
    if (!buffer) return;
    const int64_t n = ConvertToPlainText(text, LineEnd::CrLf, {buffer.get(), capacity});
    // The clipboard has not been opened yet, so a failed conversion leaves its content as it was.
    if (n < 0) {
        ShowMessageBox(MbOwner::MainWindow, kPlainTextOverflowText, u"", MbIcon::None,
                       MbButtons::Ok);
        return;
    }
    PutClipboardText({buffer.get(), static_cast<size_t>(n)}, how);
}

std::u16string QuoteSelection(const LessonView& view, int textIndex) {
    if (!view.text || !HasSelection(view)) return {};
    const std::span<const uint8_t> text = view.text.span();
    const TextRange selected = SelectionOf(view);
    VerseRange range;
    // The conversion and both positions must use the same line end, or the cut would drift by one
    // unit for every line before it.
    if (!SelectedVerses(view, &range)) {
        const std::u16string plain = LessonToPlainText(text, LineEnd::CrLf);
        const auto from =
            static_cast<size_t>(PlainTextPosition(text, selected.start, LineEnd::CrLf));
        const auto to = static_cast<size_t>(PlainTextPosition(text, selected.end, LineEnd::CrLf));
        // The test also keeps the unsigned to - from from wrapping around.
        return from < to ? plain.substr(from, to - from) : std::u16string();
    }
    std::u16string out;
    const LessonVerses verses = MapLessonVerses(text);
    for (const VerseSpan& v : verses.spans) {
        // Ends are exclusive: with 120 to 180 selected, a verse ending at 120 is left out, while
        // one from 110 to 121 is quoted whole.
        if (!v.ref.valid() || v.ref.verse == 0 || v.end <= selected.start ||
            v.begin >= selected.end) {
            continue;
        }
        // Cutting the text at the verse's end stops the walk there, and min keeps first() within
        // the text.
        ParagraphWalk walk(text.first(std::min<size_t>(v.end, text.size())), v.begin);
        Paragraph p;
        while (walk.Next(&p)) {
            if (IsRuleStyle(p.style)) continue;
            // A verse's further lines open with the spaces that indent them.
            uint32_t i = 0;
            while (i < p.textLength && text[p.textOffset + i] == ' ') ++i;
            if (i == p.textLength) continue;
            for (; i < p.textLength; ++i) {
                out.push_back(static_cast<char16_t>(Windows1252Character(text[p.textOffset + i])));
            }
            out += u"\r\n";
        }
    }
    std::u16string reference;
    Utf8ToUtf16(FormatReference(range, TextLanguageOf(textIndex)), &reference);
    out += reference;
    std::u16string name;
    Utf8ToUtf16(TextShortName(textIndex), &name);
    if (!name.empty()) out += u" (" + name + u")";
    out += u"\r\n";
    return out;
}

void CopyShownText(const LessonView* view, CopyMode how) {
    if (view && HasSelection(*view)) {
        std::u16string quote = QuoteSelection(*view, gSettings.text);
        // Beside another text, the same verses in it follow, with its own reference and name.
        if (const LessonView* other = ShownParallel(*view); other && !quote.empty()) {
            // Must run before the other view's selection is tested and quoted, as both read that
            // view's own selection.
            MirrorSelection(*view);
            if (HasSelection(*other)) quote += QuoteSelection(*other, view->parallelText);
        }
        if (!quote.empty()) {
            PutClipboardText(quote, how);
            return;
        }
    }
    CopyLessonToClipboard(view, how);
}
