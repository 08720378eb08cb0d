// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Arbitrary bytes as a decoded table of contents: the record reader must stay inside the bytes
// and the records it returns must write back to the bytes they came from.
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
    return 0;
}
