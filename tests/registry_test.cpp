// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The .reg hive: what parses and what does not, canonical forms, writes that keep the rest of a
// hand-written file, and the file store (missing, broken, read-only, changed meanwhile).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_io.h"
#include "platform/headless/memory_registry.h"
#include "platform/hive_document.h"
#include "platform/hive_file.h"

namespace fs = std::filesystem;

namespace {

// Tests the hive in layers: the text of single values, then edits to a HiveDocument in memory,
// then HiveFileRegistry and the atomic save on real files. Many tests are tables of cases that
// build a text from kHiveHeader and a key path, parse it, and compare values or the exact
// serialised text. Value data is raw bytes throughout, built by Dword and Sz. The file tests share
// a fixture with a new folder and a stream that collects the registry's messages; there, a value
// is set through a key and goes to disk with Flush.
constexpr char kUser[] = "HKEY_CURRENT_USER\\Quillmark\\Dayleaf-English";
constexpr char kDevice[] = "HKEY_CURRENT_USER\\software\\Quillmark";

// Lowest byte first, the order in which the hive holds a dword: 0xD1140040 becomes 40 00 14 D1.
std::vector<uint8_t> Dword(uint32_t v) {
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
            static_cast<uint8_t>(v >> 24)};
}

// UTF-16 units, low byte first, followed by a two-byte terminator that counts as data. The text
// "x" gives 78 00 00 00, and an empty text still gives 00 00.
std::vector<uint8_t> Sz(std::u16string_view s) {
    std::vector<uint8_t> out;
    for (char16_t u : s) {
        out.push_back(static_cast<uint8_t>(u));
        out.push_back(static_cast<uint8_t>(u >> 8));
    }
    out.push_back(0);
    out.push_back(0);
    return out;
}

// For texts that must be accepted. A failure is reported with its line, and the test then goes on
// with whatever the document holds. Success does not mean that each line was understood, since
// ParseHive also accepts texts with single bad lines and keeps those lines.
HiveDocument Parse(std::string_view text) {
    HiveDocument doc;
    HiveParseError error;
    EXPECT_TRUE(ParseHive(text, &doc, &error)) << "line " << error.line << ": " << error.message;
    return doc;
}

// A file that cannot be opened reads as an empty string, so a test that cares about the difference
// has to check that the file exists.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Overwrites in place and cuts off the old content. Some tests use it to act as another program
// that changes the hive while a registry is open.
void WriteFile(const fs::path& p, std::string_view text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

// A fresh folder for each test.
class HiveFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A writable array, because mkdtemp replaces the six X characters in place with the name
        // it made.
        char pattern[] = "/tmp/dayleaf-registry-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        path_ = (dir_ / "registry.reg").string();
        // Lies outside dir_, so FilesInDir does not count it among the files a save leaves.
        messages_ = std::tmpfile();
    }
    // A test that wants an empty stream between its rows closes the old one itself and stores the
    // new one in messages_, so the stream closed here is the last one opened.
    void TearDown() override {
        std::fclose(messages_);
        fs::remove_all(dir_);
    }
    // Returns everything told so far, not just what is new since the last call, because it reads
    // from the start. Two calls with equal results therefore mean that nothing was told in
    // between. Reading up to the end also leaves the stream where the next message is to be
    // appended.
    std::string Messages() {
        std::fflush(messages_);
        std::rewind(messages_);
        std::string text;
        char buf[512];
        while (size_t n = std::fread(buf, 1, sizeof buf, messages_)) text.append(buf, n);
        return text;
    }
    // Bare names in whatever order the system lists them. A test may compare the list as a whole
    // when one file is expected, but for more it should compare the size or look for names.
    std::vector<fs::path> FilesInDir() {
        std::vector<fs::path> files;
        for (const auto& e : fs::directory_iterator(dir_)) files.push_back(e.path().filename());
        return files;
    }
    fs::path dir_;
    std::string path_;
    std::FILE* messages_ = nullptr;
};

}  // namespace

// Each row gives one line of text and the type and bytes it must yield. DWORD:C0 fills up to C0 00
// 00 00. The UTF-8 bytes F0 9F 98 80 lie outside the basic plane and become the surrogate pair 3D
// D8 00 DE. A type number in brackets, as in hex(7), is kept as the value's type.
TEST(HiveParse, ValueForms) {
    struct Case {
        const char* name;
        const char* line;  // one value under kUser
        uint32_t type;
        std::vector<uint8_t> data;
    } cases[] = {
        {"dword", "\"v\"=dword:d1140040", kRegDword, Dword(0xD1140040)},
        {"dword short and upper case", "\"v\"=DWORD:C0", kRegDword, Dword(0xC0)},
        {"string with both escapes", R"("v"="a\\b\"c")", kRegSz, Sz(u"a\\b\"c")},
        {"string in UTF-8", "\"v\"=\"\xC3\xA9\xF0\x9F\x98\x80\"", kRegSz, Sz(u"\u00e9\U0001F600")},
        {"semicolon inside a string", "\"v\"=\"a;b\"", kRegSz, Sz(u"a;b")},
        {"empty string", "\"v\"=\"\"", kRegSz, Sz(u"")},
        {"binary", "\"v\"=hex:05,07,0c,0b,00,00", kRegBinary, {5, 7, 0x0C, 0x0B, 0, 0}},
        {"empty binary", "\"v\"=hex:", kRegBinary, {}},
        {"binary, odd spacing and a trailing comma",
         "  \"v\" =  hex: 5 , 7,0C ,",
         kRegBinary,
         {5, 7, 0x0C}},
        {"binary over three lines",
         "\"v\"=hex:01,02,\\\n  03,04,\\\n    05",
         kRegBinary,
         {1, 2, 3, 4, 5}},
        {"hex(1) string", "\"v\"=hex(1):41,00,00,00", kRegSz, {0x41, 0, 0, 0}},
        {"hex(7) kept with its type", "\"v\"=hex(7):61,00,00,00,00,00", 7, {0x61, 0, 0, 0, 0, 0}},
        {"default value", "@=\"x\"", kRegSz, Sz(u"x")},
        {"comment after the value", "\"v\"=dword:00000001 ; one", kRegDword, Dword(1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = std::string(kHiveHeader) + "\n\n[" + kUser + "]\n" + c.line + "\n";
        HiveDocument doc = Parse(text);
        // The default value is written as @ and looked up under the empty name. Searching the
        // whole line works as long as no other row has an @ in its name or data.
        const std::string name =
            std::string_view(c.line).find('@') != std::string_view::npos ? "" : "v";
        const HiveValue* v = doc.FindValue(kUser, name);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->type, c.type);
        EXPECT_EQ(v->data, c.data);
    }
}

// Only a text that is no hive at all fails as a whole; everything else is read line by line.
TEST(HiveParse, TextsThatAreNoHive) {
    const std::string head = std::string(kHiveHeader) + "\n[" + kUser + "]\n";
    struct Case {
        const char* name;
        std::string text;
        int line;
    } cases[] = {
        {"no header", "[HKEY_CURRENT_USER\\x]\n", 1},
        {"a header with more on its line", std::string(kHiveHeader) + " x\n", 1},
        {"a zero byte after a good start", head + "\"v\"=dword:1\n" + std::string("\0\n", 2), 4},
        {"a zero byte in a comment", head + std::string("; \x01\0\n", 5), 3},
        {"an executable",
         std::string("\x7F"
                     "ELF\x02\x01\x01\x00",
                     8),
         1},
        {"UTF-16 file cut in half", std::string("\xFF\xFE\x57", 3), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HiveDocument doc;
        HiveParseError error;
        EXPECT_FALSE(ParseHive(c.text, &doc, &error));
        EXPECT_EQ(error.line, c.line);
        EXPECT_FALSE(error.message.empty());
    }
}

TEST(HiveParse, EncodingsAndLineEnds) {
    // Blank text: an empty hive that serialises to the header.
    HiveDocument empty = Parse(" \n\n");
    EXPECT_TRUE(empty.Values().empty());
    // A byte order mark with nothing after it is not kept: the result is the plain header and a
    // blank line. In the CRLF file below, which has content, the mark comes back.
    EXPECT_EQ(Parse("\xEF\xBB\xBF").Serialise(), std::string(kHiveHeader) + "\n\n");

    // CRLF with a UTF-8 BOM: both come back as they were.
    const std::string crlf = "\xEF\xBB\xBF" + std::string(kHiveHeader) + "\r\n\r\n[" + kUser +
                             "]\r\n\"a\"=dword:00000001\r\n";
    HiveDocument doc = Parse(crlf);
    EXPECT_EQ(doc.Serialise(), crlf);
    ASSERT_TRUE(doc.SetValue(kUser, "b", kRegBinary, std::vector<uint8_t>{1, 2}));
    // The added line ends as the file's other lines do, in CRLF.
    EXPECT_EQ(doc.Serialise(), crlf + "\"b\"=hex:01,02\r\n");

    // A UTF-16LE file as regedit exports it.
    std::u16string wide = u"\uFEFF" + std::u16string(
                                          u"Windows Registry Editor Version 5.00\r\n\r\n"
                                          u"[HKEY_CURRENT_USER\\software\\Quillmark]\r\n"
                                          u"\"FullScreen\"=dword:00000001\r\n");
    std::string bytes;
    // Low byte first, so the leading U+FEFF comes out as FF FE, the mark of a UTF-16LE file.
    for (char16_t u : wide) {
        bytes.push_back(static_cast<char>(u & 0xFF));
        bytes.push_back(static_cast<char>(u >> 8));
    }
    HiveDocument fromWide = Parse(bytes);
    const HiveValue* v = fromWide.FindValue(kDevice, "FullScreen");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->data, Dword(1));
}

// A string is written in quotes where the quoted form gives the same bytes back, and as hex(1)
// where it would not. The bytes 61 00 show why: they have no terminator, and the quoted "a" would
// read back as 61 00 00 00. In the same way a dword that is not four bytes long goes out as
// hex(4), which keeps its length.
TEST(HiveFormat, CanonicalForms) {
    struct Case {
        const char* name;
        HiveValue value;
        const char* text;
    } cases[] = {
        {"flags", {"Flags", kRegDword, Dword(0xD1140040)}, "\"Flags\"=dword:d1140040"},
        {"bookmarks",
         {"Bookmarks", kRegBinary, {5, 7, 0x0C, 0x0B, 0, 0}},
         "\"Bookmarks\"=hex:05,07,0c,0b,00,00"},
        {"plain string with escapes",
         {"FontName", kRegSz, Sz(u"Sans \"Mono\" \\")},
         R"("FontName"="Sans \"Mono\" \\")"},
        {"non-ASCII string as UTF-8",
         {"FontName", kRegSz, Sz(u"\u05d0\u05d1")},
         "\"FontName\"=\"\xD7\x90\xD7\x91\""},
        {"line break needs hex(1)",
         {"s", kRegSz, Sz(u"a\nb")},
         "\"s\"=hex(1):61,00,0a,00,62,00,00,00"},
        {"inner 0 needs hex(1)",
         {"s", kRegSz, {0x61, 0, 0, 0, 0x62, 0, 0, 0}},
         "\"s\"=hex(1):61,00,00,00,62,00,00,00"},
        {"no terminator needs hex(1)", {"s", kRegSz, {0x61, 0}}, "\"s\"=hex(1):61,00"},
        {"lone surrogate needs hex(1)",
         {"s", kRegSz, {0x00, 0xD8, 0, 0}},
         "\"s\"=hex(1):00,d8,00,00"},
        {"short dword as hex(4)", {"n", kRegDword, {1, 2}}, "\"n\"=hex(4):01,02"},
        {"quote in a name", {"a\"b", kRegDword, Dword(0)}, R"("a\"b"=dword:00000000)"},
        {"default value", {"", kRegSz, Sz(u"x")}, "@=\"x\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string line = FormatHiveValue(c.value);
        EXPECT_EQ(line, c.text);
        // And it reads back to the same value.
        HiveDocument doc = Parse(std::string(kHiveHeader) + "\n[" + kUser + "]\n" + line + "\n");
        // Found by the name from the row, so the escaped quote in a name and the empty default
        // name have to survive the trip as well.
        const HiveValue* back = doc.FindValue(kUser, c.value.name);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(*back, c.value);
    }
}

TEST(HiveFormat, LongBinaryWrapsAtEightyColumns) {
    HiveValue v{"Bookmarks", kRegBinary, {}};
    // The product is cut to a byte, so i = 37 gives 259 and is stored as 03. Neighbouring bytes
    // differ, and one lost or doubled at a line break would show in the comparison below.
    for (int i = 0; i < 300; ++i) v.data.push_back(static_cast<uint8_t>(i * 7));
    const std::string text = FormatHiveValue(v);
    std::istringstream lines(text);
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        EXPECT_LE(line.size(), 80u) << line;
        ++count;
    }
    // Makes sure that the text was wrapped at all. 300 bytes at two digits each with commas
    // between take 899 characters, which is more than eleven full lines of 80.
    EXPECT_GT(count, 10);
    HiveDocument doc = Parse(std::string(kHiveHeader) + "\n[" + kUser + "]\n" + text + "\n");
    ASSERT_NE(doc.FindValue(kUser, "Bookmarks"), nullptr);
    EXPECT_EQ(doc.FindValue(kUser, "bookmarks")->data, v.data);
}

// A person's own file: comments, odd spacing, other keys, the device options. Writing our values
// must leave every line of it as it was.
TEST(HiveDocumentWrites, KeepEverythingElseAsWritten) {
    const std::string handWritten =
        "Windows Registry Editor Version 5.00\n"
        "; Dayleaf on my laptop\n"
        "\n"
        "[HKEY_CURRENT_USER\\software\\Quillmark]   ; the device options\n"
        "  \"IgnoreActivate\" = dword:0\n"
        "\"FullScreen\"=dword:00000001\n"
        "\"AllowSipInHebrewSearch\"=dword:00000001\n"
        "\"MenuBarOnBottom\"=dword:00000000\n"
        "\"SurroundingGutter\"=dword:00000004\n"
        "\n"
        "[hkey_current_user\\QUILLMARK\\dayleaf-english]\n"
        "\"fontname\"=\"Old Face\"\n"
        "; keep me\n"
        "\"Unrelated\"=hex(2):25,00,00,00\n"
        "\"Flags\"=\"192\"\n"
        "\n"
        "[HKEY_LOCAL_MACHINE\\Other]\n"
        "@=\"untouched\"\n";
    HiveDocument doc = Parse(handWritten);
    // The key and the name are found in spite of their different case, and the file's own
    // spellings of both stay. Only the data after the equals sign is replaced.
    ASSERT_TRUE(doc.SetValue(kUser, "FontName", kRegSz, Sz(u"New Face")));
    // Day is not in the section yet, so it goes after the section's last value and before the
    // blank line that parts it from the next key. 739968 is written as 000b4a80.
    ASSERT_TRUE(doc.SetValue(kUser, "Day", kRegDword, Dword(739968)));
    // Here the file holds the string "192", so this replaces the type along with the data, on the
    // same line.
    ASSERT_TRUE(doc.SetValue(kUser, "Flags", kRegDword, Dword(0xD1140040)));
    const std::string out = doc.Serialise();
    EXPECT_EQ(out,
              "Windows Registry Editor Version 5.00\n"
              "; Dayleaf on my laptop\n"
              "\n"
              "[HKEY_CURRENT_USER\\software\\Quillmark]   ; the device options\n"
              "  \"IgnoreActivate\" = dword:0\n"
              "\"FullScreen\"=dword:00000001\n"
              "\"AllowSipInHebrewSearch\"=dword:00000001\n"
              "\"MenuBarOnBottom\"=dword:00000000\n"
              "\"SurroundingGutter\"=dword:00000004\n"
              "\n"
              "[hkey_current_user\\QUILLMARK\\dayleaf-english]\n"
              "\"fontname\"=\"New Face\"\n"
              "; keep me\n"
              "\"Unrelated\"=hex(2):25,00,00,00\n"
              "\"Flags\"=dword:d1140040\n"
              "\"Day\"=dword:000b4a80\n"
              "\n"
              "[HKEY_LOCAL_MACHINE\\Other]\n"
              "@=\"untouched\"\n");
    // The same data again changes nothing, not even the spelling of a line.
    HiveDocument again = Parse(handWritten);
    // dword:0 and Dword(0) are the same four zero bytes. As the data is equal, the line keeps its
    // indent, its spaces and its short number instead of taking the canonical form.
    ASSERT_TRUE(again.SetValue(kDevice, "IgnoreActivate", kRegDword, Dword(0)));
    EXPECT_EQ(again.Serialise(), handWritten);
}

// Every lookup after a run of edits answers as a walk over the entries does: the last
// definition, matched without regard to ASCII case; Values() lists each value once, at its first
// definition and in its spelling, with the last definition's data. Edits that move entries
// (a value added to an earlier section, one removed) must leave no lookup pointing elsewhere.
TEST(HiveDocumentWrites, LookupsFollowEveryEdit) {
    const std::string second = std::string(kUser) + "\\Sub";
    // The first key has two sections with another key between them, so under it Day is defined as
    // 1 and then as 4, while the day of the key in the middle is a value of its own.
    HiveDocument doc = Parse(std::string(kHiveHeader) + "\n[" + kUser +
                             "]\n\"Day\"=dword:1\n\"Lesson\"=dword:2\n[" + second +
                             "]\n\"day\"=dword:3\n[" + kUser + "]\n\"DAY\"=dword:4\n");
    // The plain answer that the document's lookup is measured against. It does not stop at the
    // first match, so a later definition replaces an earlier one.
    auto walk = [&doc](std::string_view path, std::string_view name) -> const HiveValue* {
        const HiveValue* found = nullptr;
        for (const HiveEntry& e : doc.entries()) {
            if (e.kind == HiveEntry::Kind::Value && RegistryNamesEqual(e.keyPath, path) &&
                RegistryNamesEqual(e.value.name, name)) {
                found = &e.value;
            }
        }
        return found;
    };
    // The names differ in case from the file, and some are absent at first or throughout. The last
    // two pairs put a backslash at the end of the name or of the path, where a lookup that joins
    // both into one text could mix them up.
    const std::vector<std::pair<std::string, std::string>> probes = {
        {kUser, "day"},
        {kUser, "Lesson"},
        {second, "DAY"},
        {second, "Lesson"},
        {kUser, "New"},
        {kUser, "Day\\"},
        {std::string(kUser) + "\\", "Day"}};
    // The edits run one after another on the same document, so their order matters: removing Day
    // at the end has to take out both definitions under the first key, and leaves the 6 set
    // earlier under the other key.
    const std::vector<std::pair<std::string, std::function<void()>>> edits = {
        {"as parsed", [] {}},
        {"added to the first section", [&] { doc.SetValue(kUser, "New", kRegDword, Dword(5)); }},
        {"replaced in place", [&] { doc.SetValue(second, "Day", kRegDword, Dword(6)); }},
        {"removed", [&] { doc.DeleteValue(kUser, "lesson"); }},
        {"added to a new key", [&] { doc.SetValue(kDevice, "x", kRegDword, Dword(7)); }},
        {"removed, all definitions", [&] { doc.DeleteValue(kUser, "Day"); }},
    };
    for (const auto& [what, edit] : edits) {
        SCOPED_TRACE(what);
        edit();
        for (const auto& [path, name] : probes) {
            SCOPED_TRACE(path + " " + name);
            // Compares addresses, not contents: the lookup has to return the very entry that the
            // walk finds, or null where the walk finds none.
            EXPECT_EQ(doc.FindValue(path, name), walk(path, name));
        }
        // The document in memory and its text must not drift apart, so the list of values is
        // compared with that of a fresh parse after each edit.
        HiveDocument reparsed = Parse(doc.Serialise());
        EXPECT_EQ(reparsed.Values(), doc.Values());
    }
    EXPECT_EQ(Parse(std::string(kHiveHeader) + "\n[" + kUser +
                    "]\n\"Day\"=dword:1\n\"x\"=dword:2\n\"DAY\"=dword:3\n")
                  .Values(),
              (std::vector<HiveKeyedValue>{{kUser, {"Day", kRegDword, Dword(3)}},
                                           {kUser, {"x", kRegDword, Dword(2)}}}));
}

TEST(HiveDocumentWrites, NewKeyAndLastDefinitionWins) {
    // A file without a final line end, and a value defined twice: the later one counts and is
    // the one replaced.
    HiveDocument doc = Parse(std::string(kHiveHeader) + "\n[" + kUser + "]\n\"a\"=dword:1\n[" +
                             kUser + "]\n\"a\"=dword:2");
    EXPECT_EQ(doc.FindValue(kUser, "A")->data, Dword(2));
    // The second definition becomes 00000003, while the first line stays as dword:1. Changing the
    // first one instead would have no effect, because a reader takes the last.
    ASSERT_TRUE(doc.SetValue(kUser, "a", kRegDword, Dword(3)));
    // The file's last line has no line end, so one is added before the blank line and the new
    // section. Without it the key would run on behind the value.
    ASSERT_TRUE(doc.SetValue("HKEY_CURRENT_USER\\New", "x", kRegDword, Dword(4)));
    // A line break would split the name over two lines of the file. The call is refused, and the
    // output below shows no trace of it.
    EXPECT_FALSE(doc.SetValue(kUser, "bad\nname", kRegDword, Dword(0)));
    const std::string out = doc.Serialise();
    EXPECT_EQ(out, std::string(kHiveHeader) + "\n[" + kUser + "]\n\"a\"=dword:1\n[" + kUser +
                       "]\n\"a\"=dword:00000003\n\n[HKEY_CURRENT_USER\\New]\n"
                       "\"x\"=dword:00000004\n");
    // The text has no section of that name. A key counts as present when a section lies below it.
    EXPECT_TRUE(Parse(out).HasKey("HKEY_CURRENT_USER"));

    // A value added to a section takes the section's spelling of the key.
    HiveDocument spelled = Parse(std::string(kHiveHeader) + "\n[hkey_current_user\\X]\n");
    ASSERT_TRUE(spelled.SetValue("HKEY_CURRENT_USER\\x", "v", kRegDword, Dword(1)));
    EXPECT_EQ(spelled.Values(), Parse(spelled.Serialise()).Values());
    // "Ne" is the beginning of "New" but not a whole part of the path, so a plain prefix test in
    // HasKey would fail here.
    EXPECT_FALSE(Parse(out).HasKey("HKEY_CURRENT_USER\\Ne"));
}

// What the writer writes the parser reads back to the same values, and a rewritten value keeps
// what a person wrote after it on its line.
TEST(HiveDocumentWrites, WrittenTextReadsBackTheSame) {
    struct Write {
        std::string path;
        const char* name;
        uint32_t type;
        std::vector<uint8_t> data;
    };
    // For ASCII input only: each character becomes one unit with a zero high byte, after the mark
    // FF FE.
    auto toUtf16 = [](std::string_view ascii) {
        std::string bytes = "\xFF\xFE";
        for (char c : ascii) bytes += std::string{c, '\0'};
        return bytes;
    };
    const std::string head = std::string(kHiveHeader) + "\n\n[" + kUser + "]\n";
    // The lines end in CRLF except for the last, which ends in a lone CR. Before a new value is
    // added, that CR has to be completed by an LF, which is why the expected texts go on with one.
    const std::string crHive = std::string(kHiveHeader) + "\r\n\r\n[" + kUser +
                               "]\r\n\"Lesson\"=dword:00000913\r\n\"Day\"=dword:000b4bee\r";
    const Write flags{kUser, "Flags", kRegDword, Dword(0xD1140040)};
    struct Case {
        const char* name;
        std::string text;
        std::vector<Write> writes;
        // For the UTF-16 row too this is UTF-8 without a mark: the encoding changes on the way
        // out, while the line ends stay.
        std::string expected;
    } cases[] = {
        {"last line ends in a bare CR, CRLF file",
         crHive,
         {flags},
         crHive + "\n\"Flags\"=dword:d1140040\r\n"},
        {"the same file in UTF-16",
         toUtf16(crHive),
         {flags},
         crHive + "\n\"Flags\"=dword:d1140040\r\n"},
        {"last line ends in a bare CR, LF file",
         head + "\"Day\"=dword:000b4bee\r",
         {flags},
         head + "\"Day\"=dword:000b4bee\r\n\"Flags\"=dword:d1140040\n"},
        {"comment after a number",
         head + "\"Day\"=dword:000b4bee ; the day I stopped reading\n",
         {{kUser, "Day", kRegDword, Dword(0xB4BF0)}},
         head + "\"Day\"=dword:000b4bf0 ; the day I stopped reading\n"},
        {"comment after a text holding a semicolon",
         head + "\"FontName\"=\"a;b\"\t;\tmine\n",
         {{kUser, "FontName", kRegSz, Sz(u"c")}},
         head + "\"FontName\"=\"c\"\t;\tmine\n"},
        {"comment kept when the type changes",
         head + "\"Bookmarks\"=dword:1;old\n",
         {{kUser, "Bookmarks", kRegBinary, {2, 3}}},
         head + "\"Bookmarks\"=hex:02,03;old\n"},
        {"comment on the last line of a continued list",
         head + "\"Bookmarks\"=hex:01,\\\n  02 ; two\n",
         {{kUser, "Bookmarks", kRegBinary, {3}}},
         head + "\"Bookmarks\"=hex:03 ; two\n"},
        {"a comment ending in a backslash does not continue a new hex list",
         head + "\"Day\"=dword:1 ; c:\\\n\"b\"=dword:2\n",
         {{kUser, "Day", kRegBinary, {1}}},
         head + "\"Day\"=hex:01\n\"b\"=dword:2\n"},
        {"a list that asks for more at the end of the file, then a new key",
         head + "\"v\"=hex:01,\\",
         {{"HKEY_CURRENT_USER\\New", "x", kRegDword, Dword(4)}},
         head + "\"v\"=hex:01,\\\n[HKEY_CURRENT_USER\\New]\n\"x\"=dword:00000004\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HiveDocument doc = Parse(c.text);
        // A rewritten value keeps the comment behind it, along with the spacing before it. The row
        // whose comment ends in a backslash is the exception: after a hex list that backslash
        // would draw the next line into the list, and b would be lost, so the comment goes.
        for (const Write& w : c.writes) EXPECT_TRUE(doc.SetValue(w.path, w.name, w.type, w.data));
        const std::string out = doc.Serialise();
        EXPECT_EQ(out, c.expected);
        const HiveDocument back = Parse(out);
        EXPECT_EQ(back.Values(), doc.Values());
        // A second pass must change nothing more, or a hive would keep shifting with each load and
        // save.
        EXPECT_EQ(back.Serialise(), out);
        for (const Write& w : c.writes) {
            const HiveValue* v = back.FindValue(w.path, w.name);
            EXPECT_TRUE(v && v->data == w.data) << w.name;
        }
    }
}

TEST(MemoryRegistry, KeysOpenAndCreate) {
    MemoryRegistry registry;
    // OpenKey does not create what it does not find; CreateKey below does.
    EXPECT_EQ(registry.OpenKey("Quillmark\\Dayleaf-English"), nullptr);
    auto created = registry.CreateKey("Quillmark\\Dayleaf-English");
    ASSERT_NE(created, nullptr);
    const uint8_t data[] = {1, 2, 3};
    EXPECT_TRUE(created->SetValue("Blob", kRegBinary, data));
    auto reading = registry.OpenKey("QUILLMARK\\dayleaf-english");
    ASSERT_NE(reading, nullptr);
    // A key from OpenKey is for reading, so setting a value through it fails even though the same
    // value could be set through the key that CreateKey returned.
    EXPECT_FALSE(reading->SetValue("Blob", kRegBinary, data));
    uint32_t type = 0, size = 0;
    // Gives the type and the size without the data, so a caller can learn how much room a read
    // needs.
    ASSERT_TRUE(reading->QueryValue("blob", &type, &size));
    EXPECT_EQ(type, kRegBinary);
    EXPECT_EQ(size, 3u);
    // Two bytes of room for three bytes of data: the read must fail.
    uint8_t small[2];
    EXPECT_FALSE(reading->ReadValue("blob", small, &size));
}

TEST_F(HiveFileTest, MissingFileIsEmptyAndFlushCreatesIt) {
    // Neither config nor dayleaf exists yet, so the save has to make both folders before it can
    // write the file.
    const std::string nested = (dir_ / "config" / "dayleaf" / "registry.reg").string();
    HiveFileRegistry registry(nested, HiveFileMode::ReadWrite, messages_);
    EXPECT_EQ(registry.state(), HiveFileState::Missing);
    EXPECT_EQ(registry.OpenKey("Quillmark\\Dayleaf-English"), nullptr);
    EXPECT_TRUE(registry.Flush());
    EXPECT_FALSE(fs::exists(nested));  // nothing written, nothing to save
    // The path is relative to HKEY_CURRENT_USER, as the saved text below shows, so this key is the
    // one that kUser names in full.
    auto key = registry.CreateKey("Quillmark\\Dayleaf-English");
    const auto flags = Dword(0xD1140040);
    ASSERT_TRUE(key->SetValue("Flags", kRegDword, flags));
    ASSERT_TRUE(registry.Flush());
    EXPECT_EQ(ReadFile(nested),
              std::string(kHiveHeader) + "\n\n[" + kUser + "]\n\"Flags\"=dword:d1140040\n");
    // Masked down to the permission bits, the new folder must be 0700, closed to group and others.
    EXPECT_EQ(fs::status(fs::path(nested).parent_path()).permissions() & fs::perms::all,
              fs::perms::owner_all);
    // A hive that does not exist yet is a normal first start and not worth a message.
    EXPECT_TRUE(Messages().empty());
}

TEST_F(HiveFileTest, BrokenFileIsMovedAsideAndTold) {
    // A zero byte: binary, not a line to keep.
    const char kBroken[] =
        "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\x]\n"
        "\"v\"=hex:00\0\n";
    // Taking one off the size drops the literal's own terminator but keeps the zero byte before
    // the last line end, which is the point of the test.
    const std::string broken(kBroken, sizeof kBroken - 1);
    WriteFile(path_, broken);
    HiveFileRegistry registry(path_, HiveFileMode::ReadWrite, messages_);
    EXPECT_EQ(registry.state(), HiveFileState::MovedAside);
    EXPECT_FALSE(fs::exists(path_));
    ASSERT_FALSE(registry.movedTo().empty());
    // A search that may match only at position 0, which makes it a test for the beginning of the
    // text.
    EXPECT_EQ(registry.movedTo().rfind(path_ + ".broken-", 0), 0u) << registry.movedTo();
    EXPECT_EQ(ReadFile(registry.movedTo()), broken);
    const std::string told = Messages();
    // The zero byte stands on the third line, after the header and the key.
    EXPECT_NE(told.find("line 3"), std::string::npos) << told;
    EXPECT_NE(told.find(registry.movedTo()), std::string::npos) << told;
    EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1);

    // The next save starts a fresh file; the broken one stays where it was put.
    auto key = registry.CreateKey("Quillmark\\Dayleaf-English");
    ASSERT_TRUE(key->SetValue("Day", kRegDword, Dword(5)));
    ASSERT_TRUE(registry.Flush());
    EXPECT_TRUE(Parse(ReadFile(path_)).FindValue(kUser, "Day"));
    EXPECT_EQ(ReadFile(registry.movedTo()), broken);
}

// One line that does not parse costs that line only: it is told once with its number, kept where
// it stands through a save, and the rest of the file is read.
TEST_F(HiveFileTest, LinesThatDoNotParseAreKeptAndTheRestIsRead) {
    // The value a comes before the bad text and b after it. Finding a shows that earlier lines
    // count, and finding b shows that reading went on afterwards.
    const std::string before = std::string(kHiveHeader) + "\n\n[" + kUser + "]\n\"a\"=dword:1\n";
    const std::string after = "\"b\"=dword:2\n";
    struct Case {
        const char* name;
        std::string bad;      // between `before` and `after`, from line 5 on
        bool bCounts = true;  // false: `after` stands under the bad line's key, unread
        int line = 5;         // the line told
    } cases[] = {
        {"a typo under another key",
         "[HKEY_CURRENT_USER\\Other]\n\"typo\"=dword:0x10\n[" + std::string(kUser) + "]\n", true,
         6},
        {"nine dword digits", "\"v\"=dword:123456789\n"},
        {"dword without digits", "\"v\"=dword:\n"},
        {"unclosed string", "\"v\"=\"abc\n"},
        {"unknown escape", "\"v\"=\"a\\nb\"\n"},
        {"text after a string", "\"v\"=\"a\" b\n"},
        {"string not UTF-8", "\"v\"=\"\xC3\x28\"\n"},
        {"a control byte in a string", "\"v\"=\"Ari\x01l\"\n"},
        {"an escape byte in a string", "\"v\"=\"\x1B[1m\"\n"},
        {"a carriage return inside the quotes", "\"v\"=\"a\rb\"\n"},
        {"a control byte in a name", "\"v\x1F\"=dword:1\n"},
        {"bad byte on a continuation line", "\"v\"=hex:01,\\\n  0g,02\n"},
        {"three-digit hex byte", "\"v\"=hex:100\n"},
        {"a list that asks for more, then a value", "\"v\"=hex:01,\\\n"},
        {"value deletion", "\"v\"=-\n"},
        {"no =", "\"v\" dword:1\n"},
        {"unknown data form", "\"v\"=qword:1\n"},
        {"a stray line", "Flags=1\n"},
        {"key without ]", "[HKEY_CURRENT_USER\\x\n", false},
        {"key deletion", "[-HKEY_CURRENT_USER\\x]\n", false},
        {"empty key part", "[HKEY_CURRENT_USER\\\\x]\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Gives the row an empty stream and, on the next lines, an empty folder, so the counts of
        // messages and files below belong to this row alone.
        std::fclose(messages_);
        messages_ = std::tmpfile();
        for (const fs::path& f : FilesInDir()) fs::remove(dir_ / f);
        const std::string text = before + c.bad + after;
        WriteFile(path_, text);
        {
            HiveFileRegistry registry(path_, HiveFileMode::ReadWrite, messages_);
            EXPECT_EQ(registry.state(), HiveFileState::Loaded);
            EXPECT_EQ(registry.document().Serialise(), text);
            EXPECT_NE(registry.document().FindValue(kUser, "a"), nullptr);
            // After a key line that does not parse, b must not fall to the key above it, since the
            // file put it under another one. After a bad value line the key still holds, and b is
            // read.
            EXPECT_EQ(registry.document().FindValue(kUser, "b") != nullptr, c.bCounts);
            // A bad value is left out as a whole. Nine dword digits are not cut to eight, and a
            // hex list with a bad byte does not count up to that byte.
            EXPECT_EQ(registry.document().FindValue(kUser, "v"), nullptr);
            const std::string told = Messages();
            EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << told;
            EXPECT_NE(told.find(path_ + " line " + std::to_string(c.line) + " "), std::string::npos)
                << told;

            // In the rows with a bad key line, the new value must not be put below that line,
            // where it would go unread. The lookup of c after the save checks this.
            EXPECT_TRUE(registry.CreateKey("Quillmark\\Dayleaf-English")
                            ->SetValue("c", kRegDword, Dword(3)));
            EXPECT_TRUE(registry.Flush());
            EXPECT_EQ(Messages(), told);  // told once
        }
        const std::string saved = ReadFile(path_);
        EXPECT_NE(saved.find(c.bad), std::string::npos) << saved;
        const HiveDocument back = Parse(saved);
        const HiveValue* written = back.FindValue(kUser, "c");
        EXPECT_TRUE(written && written->data == Dword(3));
        // Has to match the answer from before the save: adding c must not bring the lines under a
        // bad key into force, or put b out of force.
        EXPECT_EQ(back.FindValue(kUser, "b") != nullptr, c.bCounts);
        // A file with a few bad lines is not treated as broken: nothing is moved aside, and no
        // temporary file remains.
        EXPECT_EQ(FilesInDir(), std::vector<fs::path>{"registry.reg"});
    }
}

// A file that stopped being a hive while the reader ran: the save moves it aside and says that
// it wrote this run's settings, which it does.
TEST_F(HiveFileTest, FileReplacedByGarbageMeanwhile) {
    WriteFile(path_, std::string(kHiveHeader) + "\n\n[" + kUser + "]\n\"Day\"=dword:1\n");
    HiveFileRegistry registry(path_, HiveFileMode::ReadWrite, messages_);
    ASSERT_EQ(registry.state(), HiveFileState::Loaded);
    // The explicit length of ten takes in the two zero bytes at the end, which make sure that this
    // is no hive.
    const std::string garbage("\x89PNG\r\n\x1A\n\0\0", 10);
    WriteFile(path_, garbage);
    ASSERT_TRUE(registry.CreateKey("Quillmark\\Dayleaf-English")
                    ->SetValue("Lesson", kRegDword, Dword(0x913)));
    ASSERT_TRUE(registry.Flush());
    const HiveDocument saved = Parse(ReadFile(path_));
    // Day was not set in this run. It comes from what was loaded at the start, because the file on
    // disk no longer holds it.
    EXPECT_EQ(saved.FindValue(kUser, "Day")->data, Dword(1));
    EXPECT_EQ(saved.FindValue(kUser, "Lesson")->data, Dword(0x913));
    const std::string told = Messages();
    EXPECT_EQ(told.find("defaults"), std::string::npos) << told;
    EXPECT_NE(told.find("saved"), std::string::npos) << told;
    // The new hive and the file moved aside. The loop below picks out the second by its name,
    // since that name is not known beforehand.
    ASSERT_EQ(FilesInDir().size(), 2u);
    for (const fs::path& f : FilesInDir()) {
        if (f != "registry.reg") {
            EXPECT_NE(told.find((dir_ / f).string()), std::string::npos) << told;
            EXPECT_EQ(ReadFile(dir_ / f), garbage);
        }
    }
}

// A hive path that names a named pipe, a folder or a device: told at once, the defaults used,
// and nothing ever written there, also when it became one while the program ran.
TEST_F(HiveFileTest, NoRegularFileIsNeitherWaitedOnNorWritten) {
    const fs::path fifo = dir_ / "pipe.reg";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const fs::path folder = dir_ / "folder.reg";
    fs::create_directory(folder);
    const fs::path device = dir_ / "device.reg";
    // The save follows links, so this row checks that the file type is judged at the link's target
    // and not at the link.
    fs::create_symlink("/dev/null", device);
    const fs::path later = dir_ / "later.reg";
    struct Case {
        const char* name;
        fs::path path;
        fs::file_type type;
        bool becomesOneLater;  // a regular hive at the start, a named pipe at the save
    } cases[] = {
        {"named pipe", fifo, fs::file_type::fifo, false},
        {"folder", folder, fs::file_type::directory, false},
        {"device through a link", device, fs::file_type::character, false},
        {"named pipe by the time of the save", later, fs::file_type::fifo, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::fclose(messages_);
        messages_ = std::tmpfile();
        if (c.becomesOneLater) WriteFile(c.path, std::string(kHiveHeader) + "\n");
        struct Outcome {
            HiveFileState state;
            bool flushed;
            std::string failure;
        };
        // Opening a pipe to read can block until somebody opens it to write. On a thread of its
        // own, such a wait shows as a timeout instead of stopping the test program.
        auto run = std::async(std::launch::async, [&] {
            HiveFileRegistry registry(c.path.string(), HiveFileMode::ReadWrite, messages_);
            if (c.becomesOneLater) {
                fs::remove(c.path);
                mkfifo(c.path.c_str(), 0600);
            }
            // The key can be created and set although the path cannot be read: the values live in
            // memory, and it is Flush that reports the failure.
            registry.CreateKey("Quillmark\\Dayleaf-English")->SetValue("Day", kRegDword, Dword(7));
            const bool flushed = registry.Flush();
            return Outcome{registry.state(), flushed, registry.lastFailure()};
        });
        const bool quick = run.wait_for(std::chrono::seconds(2)) == std::future_status::ready;
        EXPECT_TRUE(quick) << "waited on the path";
        // What waits on the pipe is let go, so that a failure does not hang the test.
        while (run.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
            // If nobody waits on the pipe, O_NONBLOCK makes this open fail at once. If a reader
            // does wait, it succeeds, and closing it again gives that reader an end of file.
            int fd = open(c.path.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) close(fd);
        }
        // Waits for the thread's result before Messages reads the stream that the thread has been
        // writing to.
        const Outcome outcome = run.get();
        // The last row was a regular hive when the registry opened it, so its state stays Loaded,
        // and the pipe is met only by the save.
        EXPECT_EQ(outcome.state,
                  c.becomesOneLater ? HiveFileState::Loaded : HiveFileState::Unreadable);
        EXPECT_FALSE(outcome.flushed);
        EXPECT_NE(outcome.failure.find("not a regular file"), std::string::npos) << outcome.failure;
        const std::string told = Messages();
        EXPECT_NE(told.find(c.path.string()), std::string::npos) << told;
        EXPECT_NE(told.find("not a regular file"), std::string::npos) << told;
        // The status follows links, so the device row sees the type of /dev/null. A save that had
        // renamed a new file over the path would show up as a regular file.
        EXPECT_EQ(fs::status(c.path).type(), c.type);
    }
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    std::string error;
    // The atomic save refuses a pipe by itself too, without a registry in front of it that has
    // already looked at the path.
    EXPECT_FALSE(WriteFileAtomically(fifo.string(), "x", &error));
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_EQ(FilesInDir().size(), 4u);  // no temporary file left
}

// A save removes the temporary files that killed saves left beside the hive, and only those:
// not another file's, not one of another name, not one that a running save holds.
TEST_F(HiveFileTest, SaveRemovesLeftoversOfKilledSaves) {
    WriteFile(path_, std::string(kHiveHeader) + "\n");
    struct Case {
        const char* name;
        // Removed are names made of a dot, the hive's file name, .tmp- and exactly six letters or
        // digits. a1B2c has five, a1B2c34 has seven, and a1B2c. ends in a dot, so those three
        // stay.
        bool removed;
    } cases[] = {
        {".registry.reg.tmp-a1B2c3", true},  {".registry.reg.tmp-ZZZZZZ", true},
        {".registry.reg.tmp-a1B2c", false},  {".registry.reg.tmp-a1B2c34", false},
        {".registry.reg.tmp-a1B2c.", false}, {"registry.reg.tmp-a1B2c3", false},
        {".other.reg.tmp-a1B2c3", false},    {".registry.reg.broken-20260101-000000", false},
    };
    for (const Case& c : cases) WriteFile(dir_ / c.name, "cut short");
    // One a running save holds, and one of the pattern that is no plain file.
    const fs::path held = dir_ / ".registry.reg.tmp-Held00";
    WriteFile(held, "being written");
    const int holder = open(held.c_str(), O_RDONLY);
    ASSERT_GE(holder, 0);
    // An flock belongs to the open file, not to the process, so the save made below in this same
    // process meets it just as it would meet the lock of another program.
    ASSERT_EQ(flock(holder, LOCK_EX), 0);
    fs::create_directory(dir_ / ".registry.reg.tmp-Folder");

    HiveFileRegistry registry(path_, HiveFileMode::ReadWrite, messages_);
    ASSERT_TRUE(
        registry.CreateKey("Quillmark\\Dayleaf-English")->SetValue("Day", kRegDword, Dword(7)));
    ASSERT_TRUE(registry.Flush());
    // Released only after Flush; earlier, the held file would look like any other leftover and be
    // removed.
    close(holder);
    for (const Case& c : cases) EXPECT_EQ(fs::exists(dir_ / c.name), !c.removed) << c.name;
    EXPECT_TRUE(fs::exists(held));
    EXPECT_TRUE(fs::is_directory(dir_ / ".registry.reg.tmp-Folder"));
    // Of the eight rows two are removed and six stay, which makes nine entries with the three
    // others.
    size_t kept = 0;
    for (const Case& c : cases) kept += !c.removed;
    EXPECT_EQ(FilesInDir().size(), kept + 3);  // the hive, the held file, the folder
    EXPECT_NE(ReadFile(path_).find("\"Day\"=dword:00000007"), std::string::npos);
}

// Every way out of the file operations closes what it opened: a descriptor kept on a temporary
// file would hold its lock, so that no later save could remove it as a leftover.
TEST_F(HiveFileTest, FileOperationsLeaveNoDescriptorOpen) {
    // Listing the folder opens a descriptor too. It is counted the same way before and after, so
    // it drops out of the comparison.
    auto openDescriptors = [] {
        return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
    };
    const std::string hive = std::string(kHiveHeader) + "\n";
    const fs::path leftover = dir_ / ".registry.reg.tmp-a1B2c3";
    struct Case {
        const char* name;
        std::function<bool()> run;  // true when the operation went the way the case means
    } cases[] = {
        {"a whole read",
         [&] {
             std::string text, error;
             return ReadWholeFile(path_, kHiveFileLimit, &text, &error) == FileReadResult::Ok;
         }},
        {"a read over the limit, after the file is open",
         [&] {
             std::string text, error;
             // A limit of four bytes lies far below the length of the header, so the read gives up
             // after opening the file, a way out on which the descriptor could be forgotten.
             return ReadWholeFile(path_, 4, &text, &error) == FileReadResult::TooLarge;
         }},
        {"a save that removes a leftover",
         [&] {
             WriteFile(leftover, "cut short");
             std::string error;
             return WriteFileAtomically(path_, hive, &error) && !fs::exists(leftover);
         }},
        {"a save whose write fails",
         [&] {
             rlimit room;
             if (getrlimit(RLIMIT_FSIZE, &room) != 0) return false;
             rlimit full = room;
             // Lowers the soft limit alone. The hard limit stays, so the old value can be put back
             // afterwards without special rights.
             full.rlim_cur = 4;
             // Writing past the limit raises SIGXFSZ, which would end the process by default.
             // Ignored, it lets the write return an error instead, which is the case wanted here.
             void (*previousHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
             setrlimit(RLIMIT_FSIZE, &full);
             std::string error;
             const bool saved = WriteFileAtomically(path_, hive, &error);
             // Put back before the lambda returns, because the limit holds for the whole process
             // and would break the writes of later cases.
             setrlimit(RLIMIT_FSIZE, &room);
             std::signal(SIGXFSZ, previousHandler);
             // The prefix shows that the save got as far as writing. A failure to create the
             // temporary file would leave nothing open and prove nothing.
             return !saved && error.rfind("write:", 0) == 0;
         }},
        {"a registry opened and flushed",
         [&] {
             // Destroyed when the lambda returns, so anything it held until then is closed before
             // the descriptors are counted again.
             HiveFileRegistry registry(path_, HiveFileMode::ReadWrite, messages_);
             return registry.CreateKey("Quillmark\\Dayleaf-English")
                        ->SetValue("Day", kRegDword, Dword(7)) &&
                    registry.Flush();
         }},
    };
    // The hive must exist before the loop, because the first two cases only read it.
    WriteFile(path_, hive);
    for (const Case& c : cases) {
        const auto before = openDescriptors();
        EXPECT_TRUE(c.run()) << c.name;
        EXPECT_EQ(openDescriptors(), before) << c.name;
    }
    EXPECT_EQ(FilesInDir().size(), 1u);  // the hive only
}

// Saves at the same time each remove the others' leftovers, and never a file one of them is
// still writing: every save lands, and none leaves a temporary file.
TEST_F(HiveFileTest, SavesAtTheSameTimeAllLand) {
    constexpr int kWriters = 4, kSaves = 40;
    std::atomic<int> failed{0};
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
        // The writer's number is captured by value, as the loop goes on changing w while the
        // threads run. The rest is shared by reference and outlives the threads, which are joined
        // below.
        writers.emplace_back([&, w] {
            for (int i = 0; i < kSaves; ++i) {
                std::string error;
                const std::string text = std::string(kHiveHeader) + "\n; writer " +
                                         std::to_string(w) + " save " + std::to_string(i) + "\n";
                if (!WriteFileAtomically(path_, text, &error)) {
                    ADD_FAILURE() << error;
                    ++failed;
                }
            }
        });
    }
    for (std::thread& t : writers) t.join();
    EXPECT_EQ(failed, 0);
    // After 160 saves the hive stands alone in the folder. Which writer came last is left open, so
    // its content is not compared.
    EXPECT_EQ(FilesInDir(), std::vector<fs::path>{"registry.reg"});
}

TEST_F(HiveFileTest, ReadOnlyNeverTouchesTheDisk) {
    WriteFile(path_, "not a registry file");
    HiveFileRegistry broken(path_, HiveFileMode::ReadOnly, messages_);
    // In read-write mode such a file would be moved aside. Here it stays where it is, and the
    // state says that it could not be parsed.
    EXPECT_EQ(broken.state(), HiveFileState::Unparsable);
    EXPECT_EQ(ReadFile(path_), "not a registry file");
    EXPECT_NE(Messages().find(path_), std::string::npos);

    WriteFile(path_, std::string(kHiveHeader) + "\n");
    HiveFileRegistry registry(path_, HiveFileMode::ReadOnly, messages_);
    auto key = registry.CreateKey("Quillmark\\Dayleaf-English");
    ASSERT_TRUE(key->SetValue("Day", kRegDword, Dword(5)));
    EXPECT_NE(registry.OpenKey("Quillmark\\Dayleaf-English"), nullptr);  // kept in memory
    // In this mode a Flush that writes nothing is a success, so a caller need not treat read-only
    // runs as failed saves.
    EXPECT_TRUE(registry.Flush());
    EXPECT_EQ(ReadFile(path_), std::string(kHiveHeader) + "\n");
    // One file means that neither a temporary file nor a moved copy was made, from the unparsable
    // text or from the good one.
    EXPECT_EQ(FilesInDir().size(), 1u);
}

TEST_F(HiveFileTest, FlushKeepsWhatOthersChangedMeanwhile) {
    WriteFile(path_, std::string(kHiveHeader) + "\n\n[" + kUser + "]\n\"Day\"=dword:1\n");
    HiveFileRegistry registry(path_, HiveFileMode::ReadWrite, messages_);
    ASSERT_EQ(registry.state(), HiveFileState::Loaded);
    // While the program runs, a person adds the device options by hand.
    const std::string device =
        "\n[HKEY_CURRENT_USER\\software\\Quillmark]\n"
        "\"FullScreen\"=dword:00000001 ; added later\n";
    // The registry loaded its copy before this section was added. Writing that copy out as a whole
    // would lose the section, so Flush has to bring its change into the file as it now stands.
    WriteFile(path_, std::string(kHiveHeader) + "\n\n[" + kUser + "]\n\"Day\"=dword:1\n" + device);
    auto key = registry.CreateKey("Quillmark\\Dayleaf-English");
    ASSERT_TRUE(key->SetValue("Day", kRegDword, Dword(2)));
    ASSERT_TRUE(registry.Flush());
    const std::string after = ReadFile(path_);
    EXPECT_NE(after.find(device), std::string::npos) << after;
    EXPECT_EQ(Parse(after).FindValue(kUser, "Day")->data, Dword(2));
    EXPECT_EQ(FilesInDir().size(), 1u);  // no temporary file left behind
}

TEST_F(HiveFileTest, UnchangedValuesWriteNoFile) {
    const std::string text = std::string(kHiveHeader) + "\n\n[" + kUser + "]\n\"Day\"=dword:2\n";
    WriteFile(path_, text);
    struct stat before;
    ASSERT_EQ(stat(path_.c_str(), &before), 0);
    HiveFileRegistry registry(path_, HiveFileMode::ReadWrite, messages_);
    // The name differs in case and the data is equal, so there is nothing to save, and the file's
    // own spelling of Day stays.
    ASSERT_TRUE(
        registry.CreateKey("Quillmark\\Dayleaf-English")->SetValue("day", kRegDword, Dword(2)));
    ASSERT_TRUE(registry.Flush());
    struct stat after;
    ASSERT_EQ(stat(path_.c_str(), &after), 0);
    // An atomic save puts a new file in the place of the old one, which shows as another inode.
    // The same inode means that no such swap took place, which equal content alone would not
    // prove.
    EXPECT_EQ(after.st_ino, before.st_ino);  // not replaced
    EXPECT_EQ(ReadFile(path_), text);
}

TEST_F(HiveFileTest, SavesThroughASymbolicLink) {
    const fs::path real = dir_ / "real.reg";
    WriteFile(real, std::string(kHiveHeader) + "\n");
    fs::create_symlink(real, path_);
    HiveFileRegistry registry(path_, HiveFileMode::ReadWrite, messages_);
    ASSERT_TRUE(
        registry.CreateKey("Quillmark\\Dayleaf-English")->SetValue("Day", kRegDword, Dword(9)));
    ASSERT_TRUE(registry.Flush());
    // Renaming the new file over the link would leave a plain file here and the old content in
    // real.reg. The save has to resolve the link and replace its target.
    EXPECT_TRUE(fs::is_symlink(path_));
    EXPECT_NE(ReadFile(real).find("\"Day\"=dword:00000009"), std::string::npos);
}

TEST(RegistryPath, FromTheEnvironment) {
    const char* saved[3] = {std::getenv("DAYLEAF_REGISTRY"), std::getenv("XDG_CONFIG_HOME"),
                            std::getenv("HOME")};
    std::string keep[3];
    // The text is copied because the pointers from getenv may no longer be valid once setenv has
    // run. Afterwards saved only tells whether a variable was set.
    for (int i = 0; i < 3; ++i) keep[i] = saved[i] ? saved[i] : "";
    // Goes from the weakest source to the strongest: HOME alone, then XDG_CONFIG_HOME over it,
    // then DAYLEAF_REGISTRY, which names the file itself and not a folder. The earlier variables
    // stay set, so each step also checks precedence.
    setenv("HOME", "/home/reader", 1);
    unsetenv("DAYLEAF_REGISTRY");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(DefaultRegistryPath(), "/home/reader/.config/dayleaf/registry.reg");
    setenv("XDG_CONFIG_HOME", "/xdg", 1);
    EXPECT_EQ(DefaultRegistryPath(), "/xdg/dayleaf/registry.reg");
    setenv("DAYLEAF_REGISTRY", "/elsewhere/r.reg", 1);
    EXPECT_EQ(DefaultRegistryPath(), "/elsewhere/r.reg");
    // In the same order as saved and keep, which share the index in the loop below.
    const char* names[3] = {"DAYLEAF_REGISTRY", "XDG_CONFIG_HOME", "HOME"};
    for (int i = 0; i < 3; ++i) {
        // A variable that was not set is removed again rather than set to an empty text, since the
        // two are different states of the environment for tests that run later.
        if (saved[i]) {
            setenv(names[i], keep[i].c_str(), 1);
        } else {
            unsetenv(names[i]);
        }
    }
}
