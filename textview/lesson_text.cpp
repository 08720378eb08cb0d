// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The paragraph walk and the widening of 8-bit lesson text.
#include "textview/lesson_text.h"

#include <cstring>
#include <new>

bool ParagraphWalk::Next(Paragraph* out) {
    const size_t size = text_.size();
    // A record needs its style and measure bytes, so a lone last byte ends the walk; the cursor
    // stays put and later calls return false again.
    if (cursor_ + 1 >= size || text_[cursor_] == 0) return false;
    Paragraph p;
    p.offset = cursor_;
    p.style = text_[cursor_];
    // A 0 here is an ordinary value, because the terminator search starts after this byte.
    p.measure = text_[cursor_ + 1];
    p.textOffset = cursor_ + 2;
    uint32_t end = static_cast<uint32_t>(size);  // textOffset <= size here
    if (p.textOffset < size) {
        const void* zero = std::memchr(text_.data() + p.textOffset, 0, size - p.textOffset);
        if (zero) end = static_cast<uint32_t>(static_cast<const uint8_t*>(zero) - text_.data());
    }
    p.textLength = end - p.textOffset;
    // Bytes {1, 0, 'A', 0, 0} give end 3 and textLength 1; the cursor moves to 4, where style 0
    // ends the walk.
    cursor_ = end < size ? end + 1 : end;  // past the terminator
    *out = p;
    return true;
}

namespace {
void CopyWidened(const uint8_t* bytes, uint32_t count, char16_t* out) {
    uint32_t i = 0;
    if (bytes) {
        for (; i < count && bytes[i] != 0; ++i) out[i] = static_cast<char16_t>(bytes[i]);
    }
    // Here i can equal count, hence the extra unit both callers allocate; null bytes give an empty
    // string.
    out[i] = 0;
}
}  // namespace

const char16_t* WidenText(const uint8_t* bytes, uint32_t count, WideBuffer& shared) {
    if (!shared.chars || shared.capacity < count) {
        std::unique_ptr<char16_t[]> grown(new (std::nothrow) char16_t[size_t{count} + 1]);
        if (!grown) return nullptr;
        // Replaced only after the allocation succeeded, so a failure leaves the old buffer and
        // capacity intact.
        shared.chars = std::move(grown);
        shared.capacity = count;
    }
    CopyWidened(bytes, count, shared.chars.get());
    return shared.chars.get();
}

std::unique_ptr<char16_t[]> WidenText(const uint8_t* bytes, uint32_t count) {
    std::unique_ptr<char16_t[]> out(new (std::nothrow) char16_t[size_t{count} + 1]);
    if (out) CopyWidened(bytes, count, out.get());
    return out;
}

WideBuffer& SharedWideBuffer() {
    static WideBuffer buffer;
    return buffer;
}
