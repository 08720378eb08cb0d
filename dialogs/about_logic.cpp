// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The About box's texts and link font, and the update address.
#include "dialogs/about_logic.h"

#include "content/edition_kind.h"
#include "platform/text_codec.h"
#include "platform/translation.h"
#include "resources/texts.h"
#include "state/reader_state.h"

#ifndef DAYLEAF_MAKER_ADDRESS
#define DAYLEAF_MAKER_ADDRESS ""
#endif

namespace {

constexpr char16_t kHex[] = u"0123456789ABCDEF";

// The high half of the byte comes first, so 0xE9 is written as %E9. The masks keep both table
// look-ups within the sixteen digits.
void AppendByte(std::u16string* out, unsigned byte) {
    out->push_back(u'%');
    out->push_back(kHex[(byte >> 4) & 0xF]);
    out->push_back(kHex[byte & 0xF]);
}

// Escapes every UTF-8 byte of the code point, ASCII included. U+05D0 takes the two-byte branch:
// 0xC0 | 0x17 and 0x80 | 0x10 give %D7%90. Surrogates are not checked here, so the caller must
// have paired or replaced them first.
void AppendUtf8(std::u16string* out, char32_t c) {
    if (c < 0x80) {
        AppendByte(out, static_cast<unsigned>(c));
    } else if (c < 0x800) {
        AppendByte(out, 0xC0 | (c >> 6));
        AppendByte(out, 0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        AppendByte(out, 0xE0 | (c >> 12));
        AppendByte(out, 0x80 | ((c >> 6) & 0x3F));
        AppendByte(out, 0x80 | (c & 0x3F));
    } else {
        AppendByte(out, 0xF0 | (c >> 18));
        AppendByte(out, 0x80 | ((c >> 12) & 0x3F));
        AppendByte(out, 0x80 | ((c >> 6) & 0x3F));
        AppendByte(out, 0x80 | (c & 0x3F));
    }
}

// Besides ASCII letters and digits only the dot and the slash pass as they are, which keeps a
// path's separators readable; a hyphen becomes %2D.
bool Unreserved(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
           c == u'.' || c == u'/';
}

}  // namespace

// Entry 0 and an index past the installed texts both get the fixed edition line, so the table is
// read only at a checked index.
std::u16string AboutTextLine() {
    const std::span<const TextEntry> texts = InstalledTexts();
    const auto shown = static_cast<size_t>(gReader.settings.text);
    if (shown == 0 || shown >= texts.size()) return Tr(kAboutEditionLine);
    std::u16string name;
    // The cast stops a signed char from being sign-extended: byte 0xE9 becomes U+00E9, not U+FFE9.
    for (char c : texts[shown].name) name.push_back(static_cast<unsigned char>(c));
    std::u16string licence;
    // A failed conversion leaves the brackets empty instead of holding part of a licence.
    if (!Utf8ToUtf16(Tr8(texts[shown].licence), &licence)) licence.clear();
    // Within the brackets the licence reads on from the name: "(public domain)".
    if (!licence.empty() && licence[0] >= u'A' && licence[0] <= u'Z') {
        licence[0] = static_cast<char16_t>(licence[0] - u'A' + u'a');
    }
    return Fill(Tr(u"%1, Hebrew Scriptures (%2)"), {name, licence});
}

// Picks its entry by the same test as AboutTextLine, so both lines speak of the same text.
std::u16string AboutSourceLine() {
    const std::span<const TextEntry> texts = InstalledTexts();
    const auto shown = static_cast<size_t>(gReader.settings.text);
    if (shown == 0 || shown >= texts.size()) return Tr(kAboutSourceLine);
    std::u16string name;
    for (char c : texts[shown].name) name.push_back(static_cast<unsigned char>(c));
    std::u16string source;
    if (!Utf8ToUtf16(Tr8(texts[shown].source), &source)) source.clear();
    return Fill(Tr(u"The text: %1, from the %2."), {name, source});
}

std::u16string_view AboutProductLine() { return EditionName(CurrentEditionKind()); }

// The string is built on the first call and never changed, so the returned view stays valid.
std::u16string_view BuiltMakerAddress() {
    static const std::u16string address = [] {
        const char* text = DAYLEAF_MAKER_ADDRESS;
        std::u16string wide;
        for (const char* p = text; *p; ++p) wide.push_back(static_cast<unsigned char>(*p));
        return wide;
    }();
    return address;
}

namespace {
// Starts as a copy of the built-in address on first use, whether that use reads or replaces it.
std::u16string& MakerAddressInUse() {
    static std::u16string address(BuiltMakerAddress());
    return address;
}
}  // namespace

// The view points into the string that UseMakerAddress overwrites; do not keep it across such a
// call.
std::u16string_view MakerAddress() { return MakerAddressInUse(); }

void UseMakerAddress(std::u16string_view address) { MakerAddressInUse() = address; }

// Tests the base address alone; UpdateAddress can still come back empty when the joined address is
// too long.
bool UpdateCheckOffered() { return !MakerAddress().empty(); }

// Drops at most one scheme, matched in lower case only, and then all trailing slashes.
std::u16string LinkText(std::u16string_view address) {
    for (std::u16string_view scheme : {u"https://", u"http://"}) {
        if (address.starts_with(scheme)) {
            address.remove_prefix(scheme.size());
            break;
        }
    }
    while (address.ends_with(u'/')) address.remove_suffix(1);
    return std::u16string(address);
}

std::u16string EncodeProductPath(std::u16string_view path) {
    std::u16string out;
    for (size_t i = 0; i < path.size(); ++i) {
        const char16_t c = path[i];
        if (c == u' ') {
            out.push_back(u'+');
        } else if (Unreserved(c)) {
            out.push_back(c);
        } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < path.size() && path[i + 1] >= 0xDC00 &&
                   path[i + 1] <= 0xDFFF) {
            // Joins the two halves before encoding: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
            // U+1F600, four escaped bytes.
            AppendUtf8(&out, 0x10000 + ((char32_t{c} - 0xD800) << 10) + (path[i + 1] - 0xDC00));
            // Without this step the low half would be met again as a lone surrogate and add a
            // replacement character.
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            AppendUtf8(&out, 0xFFFD);  // a lone surrogate has no UTF-8 form
        } else {
            AppendUtf8(&out, c);
        }
    }
    return out;
}

// Only the product path is escaped; base and version go in unchanged, so they must already be fit
// for an address.
std::u16string BuildUpdateAddress(std::u16string_view base, std::u16string_view productPath,
                                  std::u16string_view version) {
    if (base.empty()) return {};
    std::u16string address(base);
    address += kUpdatePath;
    address += EncodeProductPath(productPath);
    address += u"&v=";
    address += version;
    // An address of exactly kUpdateAddressUnits is refused too; the caller gets an empty string,
    // never a shortened address.
    if (address.size() >= kUpdateAddressUnits) return {};
    return address;
}

std::u16string UpdateAddress() {
    return BuildUpdateAddress(MakerAddress(), kProductPath, kProgramVersion);
}

LinkFont MakeLinkFont(std::u16string_view face, int32_t height, int32_t dpiY) {
    LinkFont font;
    font.face = face.empty() ? std::u16string(u"Tahoma") : std::u16string(face);
    // Without a given height this is 10 points in pixels, negative as Windows fonts count
    // character height: at 96 dpi -960 / 72 truncates to -13.
    font.height = height == 0 ? -(10 * dpiY) / 72 : height;
    font.weight = 800;
    font.underline = true;
    return font;
}
