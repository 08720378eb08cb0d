// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The About box's texts and link font, and the update address with its encoded product path.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr char16_t kAboutTitle[] = u"Dayleaf";
inline constexpr char16_t kAboutVersionLine[] = u"Version 1.84a";
inline constexpr char16_t kAboutEditionLine[] =
    u"World English Bible, Hebrew Scriptures (public domain)";
inline constexpr char16_t kProgramVersion[] = u"1.84a";
inline constexpr char16_t kProductPath[] = u"Quillmark/Dayleaf-English";
inline constexpr char16_t kUpdatePath[] = u"/cgi-bin/upgrade?p=arm/";
inline constexpr size_t kUpdateAddressUnits = 200;  // the address and its terminator

// The first line: the program and its edition ("Dayleaf: Regular Year", "Dayleaf: Leap Year" or
// "Dayleaf: Complete"), as the running edition's kind says.
std::u16string_view AboutProductLine();

// The maker's web site, scheme and host, as the build was configured (DAYLEAF_MAKER_ADDRESS).
std::u16string_view MakerAddress();
// The link button's text: the address without its scheme.
std::u16string LinkText(std::u16string_view address);

// Encodes a product path for the query: space as "+", letters, digits, "." and "/" as they
// are, every other character as the "%XX" bytes of its UTF-8 form (upper-case hexadecimal).
std::u16string EncodeProductPath(std::u16string_view path);

// base + "/cgi-bin/upgrade?p=arm/" + the encoded path + "&v=" + version. Empty when the result
// would not fit the 200-unit address (nothing is opened then, rather than a cut-off address).
std::u16string BuildUpdateAddress(std::u16string_view base, std::u16string_view productPath,
                                  std::u16string_view version);
// The address of this build.
std::u16string UpdateAddress();

// The link font: the button's font, underlined, extra bold, "Tahoma" for an empty face, and a
// 10-point character height (negative, in pixels) for a height of 0.
struct LinkFont {
    std::u16string face;
    int32_t height = 0;  // as a font description: negative = character height in pixels
    int32_t weight = 0;
    bool underline = false;
};
LinkFont MakeLinkFont(std::u16string_view face, int32_t height, int32_t dpiY);
