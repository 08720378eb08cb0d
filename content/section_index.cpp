// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Reading and writing table-of-contents records.
#include "content/section_index.h"

#include <cstring>

// Decodes and encodes a packed list of variable-length records, each four fixed bytes and a label
// ended by a 0 byte. ParseIndex calls the one-record reader until a style of 0 or an incomplete
// record stops it, and WriteIndex produces the form ParseIndex reads. PutBooksInLabels works on
// the decoded records in memory, finding each one's parent from their order and levels.
bool ReadIndexRecord(std::span<const uint8_t> bytes, size_t* offset, IndexRecord* out) {
    size_t at = *offset;
    // Testing the offset against the size first keeps the unsigned subtraction from wrapping.
    if (at > bytes.size() || bytes.size() - at < 4) return false;
    const uint8_t* p = bytes.data() + at;
    const void* end = std::memchr(p + 4, 0, bytes.size() - at - 4);
    if (!end) return false;
    const size_t labelLength = static_cast<const uint8_t*>(end) - (p + 4);
    out->value = static_cast<uint16_t>(p[0] | (p[1] << 8));
    out->style = p[2];
    out->level = p[3];
    out->label.assign(reinterpret_cast<const char*>(p + 4), labelLength);
    *offset = at + 4 + labelLength + 1;
    return true;
}

IndexParse ParseIndex(std::span<const uint8_t> bytes) {
    IndexParse parse;
    size_t offset = 0;
    IndexRecord record;
    while (ReadIndexRecord(bytes, &offset, &record)) {
        parse.size = offset;
        if (record.style == 0) {
            parse.ended = true;
            break;
        }
        // The moved-from record is reused: the next successful read assigns all its fields again.
        parse.records.push_back(std::move(record));
    }
    return parse;
}

void AppendIndexRecord(std::vector<uint8_t>& out, const IndexRecord& record) {
    out.push_back(static_cast<uint8_t>(record.value));
    out.push_back(static_cast<uint8_t>(record.value >> 8));
    out.push_back(record.style);
    out.push_back(record.level);
    for (char c : record.label) {
        // The reader would stop at this 0 too and take the rest of the label for another record.
        if (c == 0) break;
        out.push_back(static_cast<uint8_t>(c));
    }
    out.push_back(0);
}

std::vector<uint8_t> WriteIndex(std::span<const IndexRecord> records) {
    std::vector<uint8_t> out;
    for (const IndexRecord& r : records) AppendIndexRecord(out, r);
    out.insert(out.end(), 5, 0);
    return out;
}

bool IsSpanLabel(std::string_view label) {
    if (label.empty()) return false;
    for (char c : label) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return false;
    }
    return true;
}

// The open chain has strictly rising levels, so after the pops its last index is the nearest
// earlier record at a lower level. With "Genesis" at level 1, then lessons "1:1" and "2:4" at
// level 2, the second lesson pops the first and becomes "Genesis 2:4".
void PutBooksInLabels(std::vector<IndexRecord>* records) {
    std::vector<size_t> open;  // the chain of records the next one may stand under
    std::vector<IndexRecord>& r = *records;
    std::vector<std::string> labels;  // as they were, for the entries standing under entries
    labels.reserve(r.size());
    for (const IndexRecord& record : r) labels.push_back(record.label);
    for (size_t i = 0; i < r.size(); ++i) {
        while (!open.empty() && r[open.back()].level >= r[i].level) open.pop_back();
        if (IsIndexLesson(r[i].value) && !open.empty() && IsSpanLabel(labels[i]) &&
            !labels[open.back()].empty()) {
            r[i].label = labels[open.back()] + " " + labels[i];
        }
        open.push_back(i);
    }
}
