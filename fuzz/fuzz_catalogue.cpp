// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// A message catalogue (.mo) of arbitrary bytes: the reader must stay inside them, and what it
// takes must be looked up and filled in without faults.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/translation.h"

namespace {

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    MessageTable table;
    if (!ParseCatalogue(bytes, &table)) {
        Check(table.empty());
        return 0;
    }
    for (const auto& [id, text] : table) {
        Check(!id.empty() && !text.empty());
        Check(id.size() <= size && text.size() <= size);
        Check(id.find('\0') == std::string::npos && text.find('\0') == std::string::npos);
    }
    UseMessages(table, "xx");
    for (const auto& [id, text] : table) {
        Check(Tr8(id) == text);
        (void)Fill8(text, {"a", "b"});
        std::u16string wide;
        for (const char c : id) wide.push_back(static_cast<unsigned char>(c));
        (void)Tr(wide);
    }
    UseMessages({}, "");
    return 0;
}
