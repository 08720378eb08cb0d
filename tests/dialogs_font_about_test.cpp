// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The font dialog's lists and what OK stores; the About box's update address and link font.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "dialogs/about_logic.h"
#include "dialogs/font_logic.h"

namespace {

// Checks the font, update-address and link helpers as plain functions, with no window open. Most
// tests are tables: a case goes through the function and the result is compared, with the case's
// name printed on failure where it has one. OkUntouched chains the font helpers in the order the
// dialog needs them, from repairing the base through finding the rows to storing, so a table row
// can state what opening and pressing OK leaves behind. The maker's address is process-wide state,
// so the test that changes it puts the built value back at its end.
FontChoice Choice(std::u16string_view face, int32_t size, int32_t base = 97) {
    FontChoice c;
    // The copy has no bound of its own, so a face passed here must be shorter than fontName. The
    // 40-unit face further down goes in through TakeSelections instead.
    std::copy(face.begin(), face.end(), c.fontName);
    c.fontSize = size;
    c.fontAsciiBase = base;
    return c;
}

// Widens digit by digit, which is enough because to_string yields nothing but ASCII digits and a
// minus sign.
std::u16string HeightText(int32_t h) {
    std::string s = std::to_string(h);
    return {s.begin(), s.end()};
}

// What the dialog does from opening to OK when the user touches nothing; the row it selects in
// the family list goes to *row.
FontChoice OkUntouched(const std::vector<std::u16string>& families, FontChoice choice,
                       std::u16string_view faceInUse = u"", std::optional<size_t>* row = nullptr) {
    FixAsciiBase(&choice);
    // The row and the face are separate answers. With no stored face the row points at the face in
    // use while the face stays empty, so OK does not write a face the user never picked.
    const FamilyStart start = StartFamilies(families, FaceName(choice), faceInUse);
    if (row) *row = start.row;
    const std::vector<int32_t> heights = HeightList(choice.fontSize);
    const std::optional<size_t> height = FindHeight(heights, choice.fontSize);
    FontWork work;
    work.face = start.face;
    const std::u16string heightText = height ? HeightText(heights[*height]) : u"";
    // A null pointer means that list has no selection to take. For size 13 FindHeight gives
    // nothing, null goes in, and StoreFontChoice leaves 13 as it was.
    TakeSelections(&work, nullptr, height ? &heightText : nullptr);
    StoreFontChoice(&choice, work);
    return choice;
}

}  // namespace

TEST(FontDialog, HeightListAndSelection) {
    const std::vector<int32_t> fourteen = {10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 32, 52, 72};
    std::vector<int32_t> withEight = fourteen;
    // A size below 10 makes fifteen entries, with 8 at index 0 and the usual fourteen after it.
    withEight.insert(withEight.begin(), 8);
    struct Case {
        const char* name;
        int32_t size;
        std::vector<int32_t> list;
        std::optional<size_t> selected;
    } cases[] = {
        {"a size below 10 comes first and is selected", 8, withEight, 0},
        {"a size not listed selects nothing", 13, fourteen, std::nullopt},
        {"a listed size", 52, fourteen, 12},
        {"no size selects nothing", 0, fourteen, std::nullopt},
        {"a negative size is not listed", -5, fourteen, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::vector<int32_t> list = HeightList(c.size);
        EXPECT_EQ(list, c.list) << c.name;
        EXPECT_EQ(FindHeight(list, c.size), c.selected) << c.name;
    }
    EXPECT_EQ(ParseHeight(u"72"), 72);
    // Parsing stops at the first character that is not a digit and keeps what it has read.
    EXPECT_EQ(ParseHeight(u"9x"), 9);
}

TEST(FontDialog, FamilySelectionAndOk) {
    std::vector<std::u16string> families = {u"Noto Serif", u"DejaVu Sans", u"dejavu serif",
                                            u"Cantarell", u"DejaVu Sans Mono"};
    // Sorting must ignore case: by code units "dejavu serif" would land after "Noto Serif", and
    // the row numbers below count on it being row 3.
    SortFamilies(&families);
    EXPECT_EQ(families,
              (std::vector<std::u16string>{u"Cantarell", u"DejaVu Sans", u"DejaVu Sans Mono",
                                           u"dejavu serif", u"Noto Serif"}));
    EXPECT_EQ(FindFamily(families, u"DEJAVU S"), 1u);  // the first that begins with it
    EXPECT_EQ(FindFamily(families, u""), 0u);
    EXPECT_EQ(FindFamily(families, u"Tahoma"), std::nullopt);
    // The empty text begins every name and so finds row 0, but with no rows there is nothing to
    // find.
    EXPECT_EQ(FindFamily({}, u""), std::nullopt);

    // The row refers to the sorted list, from 0 for Cantarell to 4 for Noto Serif. The face is
    // what the settings hold after OK, which can differ from the family shown in that row.
    struct Case {
        const char* name;
        FontChoice before;
        std::u16string inUse;
        std::optional<size_t> row;
        std::u16string face;
        int32_t size;
    } cases[] = {
        {"found face and height stay", Choice(u"DejaVu Sans", 14), u"Cantarell", 1, u"DejaVu Sans",
         14},
        {"no face shows the face in use and stores nothing", Choice(u"", 14), u"DejaVu Serif", 3,
         u"", 14},
        {"no face, the face in use under a foundry", Choice(u"", 0), u"Noto Serif [GOOG]", 4, u"",
         0},
        {"no face, the face in use not listed", Choice(u"", 12), u"Tahoma", std::nullopt, u"", 12},
        {"a face no family begins with stays", Choice(u"Tahoma", 14), u"Cantarell", std::nullopt,
         u"Tahoma", 14},
        {"a height not listed stays", Choice(u"Noto Serif", 13), u"", 4, u"Noto Serif", 13},
        {"a stored beginning takes the family's name", Choice(u"noto", 8), u"", 4, u"Noto Serif",
         8},
        {"a stored foundry variant shows its family and stays", Choice(u"Cantarell [ABC]", 20), u"",
         0, u"Cantarell [ABC]", 20},
    };
    for (const Case& c : cases) {
        std::optional<size_t> row;
        FontChoice after = OkUntouched(families, c.before, c.inUse, &row);
        EXPECT_EQ(row, c.row) << c.name;
        EXPECT_EQ(std::u16string(FaceName(after)), c.face) << c.name;
        EXPECT_EQ(after.fontSize, c.size) << c.name;
    }
    // No families at all: OK keeps the face.
    EXPECT_EQ(std::u16string(FaceName(OkUntouched({}, Choice(u"Tahoma", 12)))), u"Tahoma");

    // A choice made in the lists is stored; a long face is cut to the field.
    FontChoice choice = Choice(u"Cantarell", 12);
    FontWork work;
    const std::u16string longFace(40, u'x');
    const std::u16string height = u"28";
    // Both lists have a selection this time, so both stored values are replaced: 40 units of face
    // come out as 31, and 12 becomes 28.
    TakeSelections(&work, &longFace, &height);
    StoreFontChoice(&choice, work);
    EXPECT_EQ(FaceName(choice).size(), 31u);
    EXPECT_EQ(choice.fontSize, 28);
}

// A foundry is a non-empty bracketed part at the very end, after a space and a family name. Names
// that miss one of these conditions, such as "Foo[bar]" or "Foo []", have to come through whole.
TEST(FontDialog, FoundryVariantsMergeUnderTheFamily) {
    using Names = std::vector<std::u16string>;
    struct Case {
        const char* name;
        Names reported;
        Names listed;
    } cases[] = {
        {"two foundries of one family",
         {u"Nimbus Sans [urw]", u"Nimbus Sans [UKWN]"},
         {u"Nimbus Sans"}},
        {"the plain name and a variant", {u"Cantarell", u"Cantarell [ABC]"}, {u"Cantarell"}},
        {"order of first appearance, others untouched",
         {u"C059 [urw]", u"DejaVu Sans", u"C059 [UKWN]", u"Z003"},
         {u"C059", u"DejaVu Sans", u"Z003"}},
        {"spellings differing in case are one family, the first kept",
         {u"dejavu sans", u"DejaVu Sans [PfEd]", u"DEJAVU SANS"},
         {u"dejavu sans"}},
        {"a longer family stays apart",
         {u"Noto Sans", u"Noto Sans Mono [GOOG]"},
         {u"Noto Sans", u"Noto Sans Mono"}},
        {"brackets that are no foundry stay",
         {u"[x]", u"Foo [bar] baz", u"Foo []", u"Foo[bar]", u"Foo [a]b]"},
         {u"[x]", u"Foo [bar] baz", u"Foo []", u"Foo[bar]", u"Foo [a]b]"}},
        {"nothing reported", {}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MergeFoundries(c.reported), c.listed) << c.name;
    }
}

// The sample is 26 consecutive code units from the base: 97 + 25 is 122, "z", and 1488 + 25 is
// 1513, U+05E9. A base of 0 is replaced by 97, while another non-zero base such as 224 is kept.
TEST(FontDialog, SampleAndBase) {
    EXPECT_EQ(SampleText(97), u"abcdefghijklmnopqrstuvwxyz");
    const std::u16string hebrew = SampleText(1488);
    ASSERT_EQ(hebrew.size(), 26u);
    EXPECT_EQ(hebrew.front(), u'\u05D0');
    EXPECT_EQ(hebrew.back(), u'\u05E9');
    FontChoice zero = Choice(u"", 12, 0);
    FixAsciiBase(&zero);
    EXPECT_EQ(zero.fontAsciiBase, 97);
    FontChoice other = Choice(u"", 12, 224);
    FixAsciiBase(&other);
    EXPECT_EQ(other.fontAsciiBase, 224);
}

TEST(FontDialog, ResizePlacement) {
    // W = 286, H = 286, X = Y = 190.
    const FontDialogPlacement p = PlaceFontControls(300, 300);
    // The four numbers are edges, not sizes: the right edge 293 is 7 + W. The sample begins at
    // 190, where both lists end.
    EXPECT_EQ(p.families, (Rect{7, 7, 190, 190}));
    EXPECT_EQ(p.heights, (Rect{197, 59, 293, 190}));
    EXPECT_EQ(p.sample, (Rect{7, 190, 293, 286}));
}

TEST(UpdateCheck, AddressOfThisBuild) {
    // The build's own setting (none by default), then a build with an address; with none there
    // is no address, rather than one on a placeholder host.
    const std::u16string built(BuiltMakerAddress());
    struct Case {
        std::u16string maker;
        std::u16string address;
    } cases[] = {
        {u"", u""},
        {u"https://maker.test",
         u"https://maker.test/cgi-bin/upgrade?p=arm/Quillmark/Dayleaf%2DEnglish&v=1.84a"},
        {u"http://host:8080",
         u"http://host:8080/cgi-bin/upgrade?p=arm/Quillmark/Dayleaf%2DEnglish&v=1.84a"},
    };
    for (const Case& c : cases) {
        UseMakerAddress(c.maker);
        EXPECT_EQ(UpdateAddress(), c.address);
        EXPECT_EQ(UpdateCheckOffered(), !c.maker.empty());
    }
    UseMakerAddress(built);
    EXPECT_EQ(UpdateCheckOffered(), !built.empty());
    EXPECT_EQ(kProgramVersion, std::u16string_view(u"1.84a"));
    EXPECT_EQ(kAboutVersionLine, std::u16string_view(u"Version 1.84a"));
}

// Anything but letters, digits, dot, slash and space is written as percent and hex for each UTF-8
// byte. A surrogate pair has to be joined first, which is why U+1F600 gives four bytes and not two
// groups of three.
TEST(UpdateCheck, ProductPathEncoding) {
    struct Case {
        const char* name;
        std::u16string path;
        std::u16string encoded;
    } cases[] = {
        {"letters, digits, dot and slash stay", u"Az09./x", u"Az09./x"},
        {"hyphen", u"a-b", u"a%2Db"},
        {"space becomes plus", u"a b", u"a+b"},
        {"underscore", u"a_b", u"a%5Fb"},
        {"Hebrew alef as its UTF-8 bytes", u"\u05D0", u"%D7%90"},
        {"Latin-1 letter as its UTF-8 bytes", u"\u00E9", u"%C3%A9"},
        {"a character beyond the BMP", u"\U0001F600", u"%F0%9F%98%80"},
        {"a lone surrogate becomes U+FFFD", std::u16string(1, char16_t{0xD800}), u"%EF%BF%BD"},
        {"percent itself", u"%", u"%25"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EncodeProductPath(c.path), c.encoded) << c.name;
    }
    // An address that would not fit the 200-unit buffer is not built at all.
    EXPECT_TRUE(BuildUpdateAddress(std::u16string(190, u'h'), u"Quillmark", u"1.84a").empty());
    EXPECT_EQ(BuildUpdateAddress(u"https://h", u"Q", u"1"),
              u"https://h/cgi-bin/upgrade?p=arm/Q&v=1");
}

// With no face and no height the link gets Tahoma, 13 pixels at 96 dpi and scaled with the dpi, so
// 26 at 192. A given face and height are used as they are. The link text loses its scheme and a
// closing slash.
TEST(AboutBox, LinkFontAndText) {
    struct Case {
        std::u16string face;
        int32_t height;
        int32_t dpi;
        std::u16string wantFace;
        int32_t wantHeight;
    } cases[] = {
        {u"", 0, 96, u"Tahoma", -13},
        {u"", 0, 192, u"Tahoma", -26},
        {u"DejaVu Sans", -11, 96, u"DejaVu Sans", -11},
    };
    for (const Case& c : cases) {
        const LinkFont f = MakeLinkFont(c.face, c.height, c.dpi);
        EXPECT_EQ(f.face, c.wantFace);
        EXPECT_EQ(f.height, c.wantHeight);
        EXPECT_EQ(f.weight, 800);
        EXPECT_TRUE(f.underline);
    }
    EXPECT_EQ(LinkText(u"https://www.example.com/"), u"www.example.com");
    EXPECT_EQ(LinkText(u"http://host"), u"host");
}
