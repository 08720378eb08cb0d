// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Arbitrary bytes as a decoded table of contents: the record reader must stay inside the bytes
// and the records it returns must write back to the bytes they came from; naming the books of
// span entries must stay within the records.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "content/section_index.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);  // exact size: overreads are caught
    const IndexParse parse = ParseIndex(bytes);
    if (parse.size > bytes.size()) std::abort();
    std::vector<uint8_t> again;
    for (const IndexRecord& r : parse.records) AppendIndexRecord(again, r);
    if (parse.ended)
        again.insert(again.end(), bytes.begin() + static_cast<long>(again.size()),
                     bytes.begin() + static_cast<long>(parse.size));
    if (again.size() != parse.size ||
        (!again.empty() && std::memcmp(again.data(), bytes.data(), again.size()) != 0)) {
        std::abort();
    }
    // Naming each span entry's book keeps every record and only ever lengthens labels.
    std::vector<IndexRecord> named = parse.records;
    PutBooksInLabels(&named);
    for (size_t i = 0; i < named.size(); ++i) {
        if (named[i].value != parse.records[i].value ||
            named[i].label.size() < parse.records[i].label.size()) {
            std::abort();
        }
    }
    return 0;
}
