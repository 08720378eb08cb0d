// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The hive parser over arbitrary bytes: it must stay inside its input, and whatever it accepts
// must write back into text that parses to the same values, with the same lines left unread,
// before and after the program's own writes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/hive_document.h"

namespace {

constexpr char kUser[] = "HKEY_CURRENT_USER\\Quillmark\\Dayleaf-English";

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

HiveDocument Reparse(const std::string& text, size_t unread) {
    HiveDocument doc;
    HiveParseError error;
    std::vector<HiveParseError> skipped;
    Check(ParseHive(text, &doc, &error, &skipped));
    Check(skipped.size() == unread);
    return doc;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    HiveDocument doc;
    HiveParseError error;
    std::vector<HiveParseError> skipped;
    if (!ParseHive(text, &doc, &error, &skipped)) {
        Check(error.line >= 1 && !error.message.empty());
        return 0;
    }
    for (const HiveParseError& line : skipped) Check(line.line >= 2 && !line.message.empty());
    const std::string written = doc.Serialise();
    Check(Reparse(written, skipped.size()).Values() == doc.Values());
    Check(Reparse(written, skipped.size()).Serialise() == written);

    // The program's writes: a number, bytes and a string made of the input itself (odd lengths,
    // inner zeros and broken UTF-16 included), under a key that may or may not exist.
    const std::vector<uint8_t> bytes(data, data + (size < 64 ? size : 64));
    const uint32_t n = size > 4 ? static_cast<uint32_t>(data[0] | data[1] << 8 | data[2] << 16) : 0;
    const uint8_t number[4] = {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8),
                               static_cast<uint8_t>(n >> 16), 0};
    Check(doc.SetValue(kUser, "Flags", kRegDword, number));
    Check(doc.SetValue(kUser, "Bookmarks", kRegBinary, bytes));
    Check(doc.SetValue(kUser, "FontName", kRegSz, bytes));
    Check(doc.SetValue("HKEY_CURRENT_USER\\software\\Quillmark", "FullScreen",
                       size & 1 ? kRegSz : 7, bytes));
    const std::string edited = doc.Serialise();
    const HiveDocument back = Reparse(edited, skipped.size());
    Check(back.Values() == doc.Values());
    const HiveValue* flags = back.FindValue(kUser, "flags");
    Check(flags && flags->type == kRegDword && flags->data.size() == 4);
    const HiveValue* name = back.FindValue(kUser, "FONTNAME");
    Check(name && name->type == kRegSz && name->data == bytes);

    // A removal takes every definition of the value and leaves the others as they read.
    HiveDocument removed = back;
    removed.DeleteValue(kUser, "bookmarks");
    Check(removed.FindValue(kUser, "Bookmarks") == nullptr);
    const HiveDocument afterRemoval = Reparse(removed.Serialise(), skipped.size());
    Check(afterRemoval.FindValue(kUser, "Bookmarks") == nullptr);
    std::vector<HiveKeyedValue> expected = back.Values();
    std::erase_if(expected, [](const HiveKeyedValue& v) {
        return RegistryNamesEqual(v.keyPath, kUser) &&
               RegistryNamesEqual(v.value.name, "Bookmarks");
    });
    Check(afterRemoval.Values() == expected);
    return 0;
}
