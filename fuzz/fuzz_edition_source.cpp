// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Arbitrary bytes as a container for dayleaf-pack unpack, and as source text: neither reader may
// leave its buffer, and whatever unpacks must read back from its own sources unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/pack/edition_source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // First byte: which resource the bytes claim to be (a lesson resource or an index).
    const uint16_t resource = data[0] == 0xFF   ? 32767
                              : data[0] == 0xFE ? 32766
                                                : static_cast<uint16_t>(1001 + data[0] % 87);
    const std::vector<uint8_t> bytes(data + 1, data + size);
    EditionSource edition;
    std::string error;
    if (UnpackContainer(resource, bytes, &edition, &error)) {
        EditionSource again;
        for (const SourceFile& f : FormatEditionSources(edition)) {
            if (!ParseEditionSource(f.text, f.name, &again, &error)) std::abort();
        }
        if (again.lessons.size() != edition.lessons.size() || again.index != edition.index ||
            again.leapIndex != edition.leapIndex) {
            std::abort();
        }
        for (size_t i = 0; i < again.lessons.size(); ++i) {
            if (again.lessons[i].bytes != edition.lessons[i].bytes) std::abort();
        }
    }
    EditionSource parsed;
    const std::string text(bytes.begin(), bytes.end());
    ParseEditionSource(text, "fuzz.txt", &parsed, &error);
    return 0;
}
