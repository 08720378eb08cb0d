// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The About box's texts and link font, and the update address with its encoded product path.
#pragma once
#ifndef DAYLEAF_SEES_DIALOGS
#error "dialogs/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <cstdint>
#include <string>
#include <string_view>

#ifndef DAYLEAF_VERSION
#error "DAYLEAF_VERSION comes from the build (the project version in CMakeLists.txt)"
#endif

inline constexpr char16_t kAboutTitle[] = u"Dayleaf";
inline constexpr char16_t kAboutVersionLine[] = u"Version " DAYLEAF_VERSION;
inline constexpr char16_t kAboutEditionLine[] =
    u"World English Bible, Hebrew Scriptures (public domain)";
// The line of the text shown: kAboutEditionLine for the World English Bible, the same words
// with the name and licence of another built text.
std::u16string AboutTextLine();
// The program's licence and the shipped text's origin, below the edition.
inline constexpr char16_t kAboutLicenceLine[] =
    u"Copyright The Dayleaf developers. Free software: GNU GPL, version 3 or later.";
inline constexpr char16_t kAboutSourceLine[] =
    u"The text: eBible.org's World English Bible, from the SWORD module engWEB2015eb.";
// kAboutSourceLine for the World English Bible; for another built text, its name and source.
std::u16string AboutSourceLine();
inline constexpr char16_t kProgramVersion[] = u"" DAYLEAF_VERSION;
inline constexpr char16_t kProductPath[] = u"Quillmark/Dayleaf-English";
inline constexpr char16_t kUpdatePath[] = u"/cgi-bin/upgrade?p=arm/";
inline constexpr size_t kUpdateAddressUnits = 200;  // the address and its terminator

// The first line: the program and its edition ("Dayleaf: Regular Year", "Dayleaf: Leap Year" or
// "Dayleaf: Complete"), as the running edition's kind says.
std::u16string_view AboutProductLine();

// The maker's web site, scheme and host, as the build was configured (DAYLEAF_MAKER_ADDRESS);
// empty when none was set, and then neither the About link nor the update check is offered.
std::u16string_view MakerAddress();
bool UpdateCheckOffered();
// Puts another address in the place of the configured one (empty: none), so that one build can
// show both kinds; the tests restore BuiltMakerAddress() when done.
void UseMakerAddress(std::u16string_view address);
std::u16string_view BuiltMakerAddress();
// The link button's text: the address without its scheme.
std::u16string LinkText(std::u16string_view address);

// Encodes a product path for the query: space as "+", letters, digits, "." and "/" as they
// are, every other character as the "%XX" bytes of its UTF-8 form (upper-case hexadecimal).
std::u16string EncodeProductPath(std::u16string_view path);

// base + "/cgi-bin/upgrade?p=arm/" + the encoded path + "&v=" + version. Empty when there is no
// base or the result would not fit the 200-unit address (nothing is opened then, rather than a
// cut-off address).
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
