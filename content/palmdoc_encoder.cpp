// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The PalmDoc LZ77 compressor (greedy longest match through hash chains) and the container
// writer.
#include "content/palmdoc_encoder.h"

#include <algorithm>
#include <cstring>

namespace {

// Packs decoded lessons into tokens that DecodeInto can read back and frames them as container
// records. BuildContainer sends each record through CompressPalmDoc, which runs a fresh
// Compressor, so copies never reach into an earlier record. At each step Run asks LongestMatch for
// a copy, emits or buffers what it chose, and has Insert enter the consumed positions for later
// searches.
constexpr size_t kMinMatch = 3;
constexpr size_t kMaxMatch = 10;
constexpr size_t kMaxDistance = 2047;
constexpr int kHashBits = 14;
constexpr int kMaxChain = 96;  // candidates tried per position; deeper search barely pays

// Keeps the top 14 bits of the product, so the result indexes head_ directly. Different triples
// can share a value, hence the byte comparison in LongestMatch.
uint32_t Hash3(const uint8_t* p) {
    const uint32_t v = uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
    return (v * 2654435761u) >> (32 - kHashBits);
}

// Bytes that stand for themselves as a token; the rest go inside a 1-8 byte literal run.
bool IsPlainByte(uint8_t c) { return c == 0x00 || (c >= 0x09 && c <= 0x7F); }

class Compressor {
public:
    explicit Compressor(std::span<const uint8_t> input)
        : in_(input), head_(size_t{1} << kHashBits, -1), prev_(input.size(), -1) {
        out_.reserve(input.size() + input.size() / 8 + 16);
    }

    std::vector<uint8_t> Run() {
        const size_t n = in_.size();
        size_t i = 0;
        while (i < n) {
            size_t dist = 0;
            const size_t len = LongestMatch(i, &dist);
            if (len >= kMinMatch) {
                // Buffered literals precede this copy in the text, so their run has to go out
                // first.
                FlushRun();
                // Distance 5 and length 4 give 0x8029. The largest pair, 2047 and 10, gives
                // 0xBFFF, so the first byte stays below 0xC0, where space pairs begin.
                const unsigned v = 0x8000u | static_cast<unsigned>(dist) << 3 |
                                   static_cast<unsigned>(len - kMinMatch);
                out_.push_back(static_cast<uint8_t>(v >> 8));
                out_.push_back(static_cast<uint8_t>(v));
                Insert(i, i + len);
                i += len;
                continue;
            }
            const uint8_t c = in_[i];
            if (c == 0x20 && i + 1 < n && in_[i + 1] >= 0x40 && in_[i + 1] <= 0x7F) {
                FlushRun();
                // A space and 'a' (0x61) become the one byte 0xE1; 0x40-0x7F maps onto 0xC0-0xFF,
                // and the decoder undoes it with the same XOR.
                out_.push_back(static_cast<uint8_t>(in_[i + 1] ^ 0x80));
                Insert(i, i + 2);
                i += 2;
            } else if (IsPlainByte(c) && !JoinsRun(i)) {
                FlushRun();
                out_.push_back(c);
                Insert(i, i + 1);
                ++i;
            } else {
                run_[runLength_++] = c;
                if (runLength_ == sizeof run_) FlushRun();
                Insert(i, i + 1);
                ++i;
            }
        }
        FlushRun();
        return std::move(out_);
    }

private:
    // A plain byte costs one byte either way; inside an open run it saves the head of the run
    // that the next byte or the one after would open.
    bool JoinsRun(size_t pos) const {
        if (runLength_ == 0) return false;
        for (size_t k = 1; k <= 2 && pos + k < in_.size(); ++k) {
            // The run must take this byte, any plain one between and the byte that needs a run:
            // with 6 held, k = 1 fills it to 8, but k = 2 would need 9.
            if (!IsPlainByte(in_[pos + k])) return runLength_ + k + 1 <= sizeof run_;
        }
        return false;
    }

    // Longest earlier occurrence of the bytes at pos within the window; 0 when under kMinMatch.
    size_t LongestMatch(size_t pos, size_t* dist) {
        const size_t n = in_.size();
        if (pos + kMinMatch > n) return 0;
        const size_t limit = std::min(kMaxMatch, n - pos);
        const uint8_t* here = in_.data() + pos;
        size_t best = kMinMatch - 1;
        int32_t cand = head_[Hash3(here)];
        for (int tries = 0; cand >= 0 && tries < kMaxChain; ++tries) {
            const size_t d = pos - static_cast<size_t>(cand);
            // Positions only get older along a chain, so the remaining candidates are too far as
            // well.
            if (d > kMaxDistance) break;
            const uint8_t* there = in_.data() + cand;
            if (there[best] == here[best] && there[0] == here[0]) {
                // A match may run past pos: in "aaaaa" position 1 matches position 0 for 4 bytes
                // at distance 1, which the decoder's byte-by-byte copy reproduces.
                size_t k = 0;
                while (k < limit && there[k] == here[k]) ++k;
                if (k > best) {
                    best = k;
                    *dist = d;
                    if (k == limit) break;
                }
            }
            cand = prev_[static_cast<size_t>(cand)];
        }
        return best >= kMinMatch ? best : 0;
    }

    void Insert(size_t from, size_t to) {
        if (in_.size() < kMinMatch) return;
        // Hash3 reads three bytes, so the last two positions are not entered; the size check above
        // keeps the subtraction from wrapping.
        to = std::min(to, in_.size() - kMinMatch + 1);
        for (size_t p = from; p < to; ++p) {
            int32_t& h = head_[Hash3(in_.data() + p)];
            prev_[p] = h;
            h = static_cast<int32_t>(p);
        }
    }

    void FlushRun() {
        if (runLength_ == 0) return;
        out_.push_back(static_cast<uint8_t>(runLength_));
        out_.insert(out_.end(), run_, run_ + runLength_);
        runLength_ = 0;
    }

    std::span<const uint8_t> in_;
    std::vector<int32_t> head_;  // newest position of each hash
    std::vector<int32_t> prev_;  // the position before p with the same hash
    std::vector<uint8_t> out_;
    uint8_t run_[8] = {};
    size_t runLength_ = 0;
};

void PutBigEndian16(std::vector<uint8_t>& out, size_t v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

}  // namespace

std::vector<uint8_t> CompressPalmDoc(std::span<const uint8_t> input) {
    return Compressor(input).Run();
}

std::vector<uint8_t> BuildContainer(uint16_t firstDay, uint16_t lastDay,
                                    std::span<const std::vector<uint8_t>> decodedRecords) {
    std::vector<uint8_t> body;
    for (const std::vector<uint8_t>& record : decodedRecords) {
        if (record.empty() || record.size() > 0xFFFF) return {};
        const std::vector<uint8_t> packed = CompressPalmDoc(record);
        if (packed.size() > 0xFFFF) return {};
        PutBigEndian16(body, packed.size());
        PutBigEndian16(body, record.size());
        body.insert(body.end(), packed.begin(), packed.end());
    }
    // These four zero bytes count in the area length. Once past the last record, FindLessonRecord
    // has only them left, too few for a record, and stops.
    body.insert(body.end(), 4, 0);
    if (body.size() > 0xFFFF) return {};
    std::vector<uint8_t> container;
    container.reserve(6 + body.size() + 1);
    PutBigEndian16(container, body.size());
    PutBigEndian16(container, firstDay);
    PutBigEndian16(container, lastDay);
    container.insert(container.end(), body.begin(), body.end());
    // The padding byte is outside the stored length: one record packed to 5 bytes gives an area of
    // 13, a container of 19 and a padded size of 20.
    if (container.size() % 2 != 0) container.push_back(0);
    return container;
}
