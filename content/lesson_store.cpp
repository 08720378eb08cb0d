// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The lesson store: resource look-up, the record walk and the PalmDoc LZ77 decoder. Container
// bytes are untrusted: every read is bounded by the bytes that are really there.
#include "content/lesson_store.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "content/big_endian.h"
#include "platform/message_box.h"
#include "platform/resources.h"

namespace {

constexpr uint16_t kIndexResource = 32767;
constexpr uint16_t kLeapIndexResource = 32766;
constexpr size_t kContainerHead = 6;  // area length, first day, last day
constexpr size_t kRecordHead = 4;     // compressed length, decoded length

LessonText Fail(LoadFailure code, LoadFailure* failure) {
    if (failure) *failure = code;
    return {};
}

enum class DecodeResult { Done, InputShort, BadReference };

// Copies len (at most 10) bytes from dist bytes back. A copy may overlap the bytes it produces;
// from 8 bytes back two moves (8 + 2) give the same bytes as the byte loop, since the second
// reads only what the first has written. Nearer copies go byte by byte.
inline void CopyBack(uint8_t* out, size_t dist, size_t len, size_t room) {
    const uint8_t* from = out - dist;
    if (dist >= 8 && room >= 10) {
        std::memcpy(out, from, 8);
        std::memcpy(out + 8, from + 8, 2);
        return;
    }
    for (size_t i = 0; i < len; ++i) out[i] = from[i];
}

// Fills [begin, end) from [in, inEnd). Fast loop while at least 16 bytes of output room and one
// whole longest token (9 bytes) of input are left, so it needs no further bounds checks; the
// careful loop finishes the last bytes.
DecodeResult DecodeInto(uint8_t* const begin, uint8_t* const end, const uint8_t* in,
                        const uint8_t* const inEnd) {
    uint8_t* out = begin;
    if (end - begin >= 16 && inEnd - in >= 9) {
        uint8_t* const outFast = end - 16;
        const uint8_t* const inFast = inEnd - 9;
        while (out <= outFast && in <= inFast) {
            const unsigned t = *in++;
            if ((t & 0xC0) == 0x80) {
                const unsigned v = t << 8 | *in++;
                const size_t dist = (v >> 3) & 0x7FF;
                const size_t len = (v & 7) + 3;
                if (dist - 1 >= static_cast<size_t>(out - begin)) {
                    return DecodeResult::BadReference;
                }
                CopyBack(out, dist, len, 16);
                out += len;
            } else if (t - 1 < 8) {
                uint64_t run;
                std::memcpy(&run, in, 8);
                std::memcpy(out, &run, 8);
                in += t;
                out += t;
            } else {
                // A plain byte or a space pair, without a branch between them; the second
                // byte of a plain one is scratch.
                const bool pair = t >= 0xC0;
                out[0] = static_cast<uint8_t>(pair ? 0x20 : t);
                out[1] = static_cast<uint8_t>(t ^ 0x80);
                out += 1 + pair;
            }
        }
    }
    while (out < end && in < inEnd) {
        const unsigned t = *in++;
        const size_t room = static_cast<size_t>(end - out);
        if (t >= 0xC0) {
            *out++ = 0x20;
            if (out < end) *out++ = static_cast<uint8_t>(t ^ 0x80);
        } else if (t >= 0x80) {
            if (in == inEnd) return DecodeResult::InputShort;
            const unsigned v = t << 8 | *in++;
            const size_t dist = (v >> 3) & 0x7FF;
            const size_t len = std::min<size_t>((v & 7) + 3, room);
            if (dist - 1 >= static_cast<size_t>(out - begin)) return DecodeResult::BadReference;
            CopyBack(out, dist, len, room);
            out += len;
        } else if (t - 1 < 8) {
            const size_t len = std::min<size_t>(t, room);
            if (len > static_cast<size_t>(inEnd - in)) return DecodeResult::InputShort;
            std::memcpy(out, in, len);
            in += len;
            out += len;
        } else {
            *out++ = static_cast<uint8_t>(t);
        }
    }
    return out == end ? DecodeResult::Done : DecodeResult::InputShort;
}

}  // namespace

ResourceSlot LessonResourceSlot(LessonId id) {
    if (id == IndexLessonId) return {kIndexResource, 0};
    if (id == LeapIndexLessonId) return {kLeapIndexResource, 0};
    const unsigned b = static_cast<unsigned>(id) - 1;
    const unsigned group = (b >> 8) & 0x1F;
    const unsigned slot = b & 0xFF;
    return {static_cast<uint16_t>(1000 + 3 * group + slot / 11 - 2),
            static_cast<int32_t>(slot % 11)};
}

LessonText LoadLesson(LessonId id, LoadFailure* failure) {
    if (id == 0) return {};
    const ResourceSlot where = LessonResourceSlot(id);
    ResourceBlock block;
    if (!FindResource(ResourceType::RcData, where.resource, &block)) {
        return Fail(LoadFailure::NoResource, failure);
    }
    if (block.bytes == nullptr || block.size == 0) return Fail(LoadFailure::Unavailable, failure);
    // A resource too short to hold the area length has no records to offer.
    if (block.size < 2) return Fail(LoadFailure::NoRecord, failure);
    const uint16_t areaLength = ReadBigEndian16(block.bytes);
    std::span<const uint8_t> area;
    if (block.size > kContainerHead) {
        area = {block.bytes + kContainerHead, block.size - kContainerHead};
    }
    return FindLessonRecord(area, areaLength, where.record, failure);
}

LessonText FindLessonRecord(std::span<const uint8_t> area, uint32_t areaLength, int32_t index,
                            LoadFailure* failure) {
    if (index < 0 || areaLength < 5) return Fail(LoadFailure::NoRecord, failure);
    const uint8_t* cursor = area.data();
    size_t remaining = std::min<size_t>(areaLength, area.size());
    while (remaining > kRecordHead) {
        const size_t compressed = ReadBigEndian16(cursor);
        if (compressed == 0) break;
        if (index == 0) {
            // A record that claims more bytes than there are keeps the ones present: if they
            // decode to n bytes the result is what the whole record would give, and otherwise
            // the decoder reports the short input.
            LessonRecord record;
            record.source = cursor + kRecordHead;
            record.compressedLength =
                static_cast<uint16_t>(std::min(compressed, remaining - kRecordHead));
            record.decodedLength = ReadBigEndian16(cursor + 2);
            return Decompress(record, failure);
        }
        const size_t step = compressed + kRecordHead;
        if (step >= remaining) break;
        cursor += step;
        remaining -= step;
        --index;
    }
    return Fail(LoadFailure::NoRecord, failure);
}

LessonText Decompress(const LessonRecord& record, LoadFailure* failure) {
    if (record.source == nullptr || record.compressedLength == 0 || record.decodedLength == 0) {
        return Fail(LoadFailure::BadRecord, failure);
    }
    const uint32_t n = record.decodedLength;
    LessonText text;
    text.bytes.reset(new (std::nothrow) uint8_t[n + 2]);
    if (!text.bytes) return Fail(LoadFailure::Unavailable, failure);
    text.size = n + 2;
    uint8_t* const begin = text.bytes.get();
    switch (DecodeInto(begin, begin + n, record.source, record.source + record.compressedLength)) {
        case DecodeResult::Done:
            begin[n] = 0;
            begin[n + 1] = 0;
            return text;
        case DecodeResult::BadReference: return Fail(LoadFailure::BadRecord, failure);
        case DecodeResult::InputShort: break;
    }
    text.bytes.reset();
    ShowMessageBox(MbOwner::None, u"UnCompress() buffer error!", u"", MbIcon::None, MbButtons::Ok);
    return Fail(LoadFailure::SizeMismatch, failure);
}
