// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Edition sources: the text form, its reader and writer, the packer and the unpacker.
#include "tools/pack/edition_source.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "content/big_endian.h"
#include "content/lesson_store.h"
#include "content/palmdoc_encoder.h"
#include "content/section_index.h"
#include "platform/text_codec.h"
#include "platform/windows1252.h"

namespace {

struct Mark {
    std::string_view name;
    uint8_t style;
    uint8_t measure;
};

// Readable names for the style/measure pairs an edition commonly uses.
constexpr Mark kMarks[] = {
    {"p", 0x81, 0},    {"pi", 0x81, 12},   {"v", 0x81, 64},   {"vi", 0x81, 88}, {"si", 0x82, 12},
    {"sv", 0x82, 76},  {"b", 0x89, 0},     {"bi", 0x89, 12},  {"r", 0xA2, 0},   {"c", 0xC1, 0},
    {"--", 0xC7, 172}, {"---", 0xC7, 197}, {"h", 0xCC, 0},    {"ct", 0x41, 0},  {"l", 0x01, 64},
    {"li", 0x01, 88},  {"n", 0x81, 192},   {"nl", 0x01, 192},
};

constexpr std::string_view kMonthNames[] = {"Nisan",  "Iyyar", "Sivan",   "Tamuz",
                                            "Av",     "Elul",  "Tishrei", "Cheshvan",
                                            "Kislev", "Tevet", "Shevat",  "Adar"};

constexpr size_t kMaxLesson = 0xFFFF;

// Resources that can hold lessons: three per month 1-13, common and leap cycle.
bool IsLessonResource(uint16_t resource) {
    if (resource < 1001 || resource > 1087) return false;
    const int month = ((resource - 998) / 3) & 0x0F;
    return month >= 1 && month <= 13;
}

std::string Where(const std::string& file, int line) {
    return file + ":" + std::to_string(line) + ": ";
}
std::string Where(const SourceLocation& at) { return Where(at.file, at.line); }

std::string Hex2(unsigned v) {
    char b[4];
    std::snprintf(b, sizeof b, "%02X", v & 0xFF);
    return b;
}
std::string Hex4(unsigned v) {
    char b[8];
    std::snprintf(b, sizeof b, "0x%04X", v & 0xFFFF);
    return b;
}

bool ParseHexByte(std::string_view s, uint8_t* out) {
    if (s.size() != 2) return false;
    int hi = HexDigit(s[0]), lo = HexDigit(s[1]);
    if (hi < 0 || lo < 0) return false;
    *out = static_cast<uint8_t>(hi * 16 + lo);
    return true;
}

bool ParseNumber(std::string_view s, unsigned long max, unsigned long* out) {
    if (s.empty() || s.size() > 10) return false;
    unsigned long v = 0;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        for (char c : s.substr(2)) {
            int d = HexDigit(c);
            if (d < 0) return false;
            v = v * 16 + d;
        }
    } else {
        for (char c : s) {
            if (c < '0' || c > '9') return false;
            v = v * 10 + (c - '0');
        }
    }
    if (v > max) return false;
    *out = v;
    return true;
}

std::vector<std::string_view> Words(std::string_view s) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && s[i] == ' ') ++i;
        size_t j = i;
        while (j < s.size() && s[j] != ' ') ++j;
        if (j > i) words.push_back(s.substr(i, j - i));
        i = j;
    }
    return words;
}

int MonthFromName(std::string_view name) {
    for (int m = 0; m < 12; ++m) {
        if (kMonthNames[m] == name) return m + 1;
    }
    return 0;
}

// "19 Kislev" or "0x0913" (a value, possibly with high bits) into an id; false otherwise.
bool ParseLessonName(std::span<const std::string_view> words, unsigned long* value) {
    if (words.size() == 1) return ParseNumber(words[0], 0xFFFF, value);
    if (words.size() != 2) return false;
    unsigned long day = 0;
    const int month = MonthFromName(words[1]);
    if (!ParseNumber(words[0], 31, &day) || day == 0 || month == 0 || words[0][0] == '0') {
        return false;
    }
    *value = static_cast<unsigned long>(month) * 256 + day;
    return true;
}

// Appends the UTF-8 form of one text byte; escapes what would not survive as plain text.
void AppendTextByte(std::string& out, uint8_t b, bool last) {
    const uint32_t u = Windows1252ToUnicode(b);
    if (b == '\\') {
        out += "\\\\";
    } else if (b < 0x20 || b == 0x7F || u == 0 || b == 0xA0 || b == 0xAD || (last && b == ' ')) {
        out += "\\x" + Hex2(b);
    } else if (u < 0x80) {
        out.push_back(static_cast<char>(u));
    } else if (u < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (u >> 6)));
        out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (u >> 12)));
        out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    }
}

void AppendText(std::string& out, std::span<const uint8_t> text) {
    for (size_t i = 0; i < text.size(); ++i) AppendTextByte(out, text[i], i + 1 == text.size());
}

// UTF-8 text with escapes into 8-bit bytes. On failure *reason says why.
bool DecodeText(std::string_view s, std::string* out, std::string* reason) {
    out->clear();
    size_t i = 0;
    while (i < s.size()) {
        const uint8_t c = static_cast<uint8_t>(s[i]);
        if (c == '\\') {
            if (i + 1 < s.size() && s[i + 1] == '\\') {
                out->push_back('\\');
                i += 2;
                continue;
            }
            uint8_t b = 0;
            if (i + 3 < s.size() && s[i + 1] == 'x' && ParseHexByte(s.substr(i + 2, 2), &b)) {
                if (b == 0) {
                    *reason = "a paragraph holds a 0 byte (\\x00), which would end it";
                    return false;
                }
                out->push_back(static_cast<char>(b));
                i += 4;
                continue;
            }
            *reason = "unknown escape (write \\\\ for a backslash, \\xNN for a byte)";
            return false;
        }
        uint32_t u = 0;
        size_t len = 0;
        if (c < 0x80) {
            u = c;
            len = 1;
        } else if ((c & 0xE0) == 0xC0) {
            u = c & 0x1F;
            len = 2;
        } else if ((c & 0xF0) == 0xE0) {
            u = c & 0x0F;
            len = 3;
        } else if ((c & 0xF8) == 0xF0) {
            u = c & 0x07;
            len = 4;
        } else {
            *reason = "the line is not UTF-8";
            return false;
        }
        if (i + len > s.size()) {
            *reason = "the line is not UTF-8";
            return false;
        }
        for (size_t k = 1; k < len; ++k) {
            const uint8_t cc = static_cast<uint8_t>(s[i + k]);
            if ((cc & 0xC0) != 0x80) {
                *reason = "the line is not UTF-8";
                return false;
            }
            u = (u << 6) | (cc & 0x3F);
        }
        if (u == 0) {
            *reason = "a paragraph holds a 0 byte, which would end it";
            return false;
        }
        if (u == '\t' || u == '\r') {
            *reason = "a control character in the text (write it as \\xNN)";
            return false;
        }
        const int b = UnicodeToWindows1252(u);
        if (b < 0) {
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X", u);
            *reason = std::string("character ") + code + " has no Windows-1252 byte";
            return false;
        }
        out->push_back(static_cast<char>(b));
        i += len;
    }
    return true;
}

bool MarkFromName(std::string_view name, uint8_t* style, uint8_t* measure) {
    for (const Mark& m : kMarks) {
        if (m.name == name) {
            *style = m.style;
            *measure = m.measure;
            return true;
        }
    }
    if (name.size() == 5 && name[2] == ':' && ParseHexByte(name.substr(0, 2), style) &&
        ParseHexByte(name.substr(3, 2), measure)) {
        return true;
    }
    return false;
}

std::string MarkName(uint8_t style, uint8_t measure) {
    for (const Mark& m : kMarks) {
        if (m.style == style && m.measure == measure) return std::string(m.name);
    }
    return Hex2(style) + ":" + Hex2(measure);
}

void AppendRawBytes(std::string& out, std::span<const uint8_t> bytes) {
    out += "@ bytes\n";
    for (size_t i = 0; i < bytes.size(); i += 32) {
        out += ":";
        for (size_t k = i; k < std::min(bytes.size(), i + 32); ++k) out += " " + Hex2(bytes[k]);
        out += "\n";
    }
}

void AppendTail(std::string& out, std::span<const uint8_t> tail, std::span<const uint8_t> usual) {
    if (std::equal(tail.begin(), tail.end(), usual.begin(), usual.end())) return;
    out += "@ tail";
    for (uint8_t b : tail) out += " " + Hex2(b);
    out += "\n";
}

constexpr uint8_t kLessonTail[] = {0, 0};
constexpr uint8_t kIndexTail[] = {0, 0, 0, 0, 0};  // the end record

void AppendLesson(std::string& out, const SourceLesson& lesson) {
    out += "@ " + LessonName(lesson.id) + "\n";
    const std::vector<uint8_t>& b = lesson.bytes;
    std::string body;
    size_t pos = 0;
    bool clean = false;
    while (pos < b.size()) {
        if (b[pos] == 0) {
            clean = true;
            break;
        }
        if (pos + 1 >= b.size()) break;
        const auto zero = std::find(b.begin() + pos + 2, b.end(), 0);
        if (zero == b.end()) break;
        const std::string mark = MarkName(b[pos], b[pos + 1]);
        body += mark;
        const std::span<const uint8_t> text(b.data() + pos + 2, zero - (b.begin() + pos + 2));
        if (!text.empty()) {
            body += " ";
            AppendText(body, text);
        }
        body += "\n";
        pos = (zero - b.begin()) + 1;
    }
    if (!clean) {
        AppendRawBytes(out, b);
    } else {
        out += body;
        AppendTail(out, std::span(b).subspan(pos + 1), kLessonTail);
    }
    out += "\n";
}

void AppendIndex(std::string& out, const std::vector<uint8_t>& bytes, bool leap) {
    out += leap ? "@ leap index\n" : "@ index\n";
    const IndexParse parse = ParseIndex(bytes);
    if (!parse.ended) {
        AppendRawBytes(out, bytes);
        return;
    }
    for (const IndexRecord& r : parse.records) {
        if (r.level >= 1 && r.level <= 8) out.append(2 * (r.level - 1), ' ');
        out += std::to_string(r.level) + " " + Hex2(r.style) + " ";
        const std::string name = LessonName(IndexNodeLesson(r.value));
        if (IsIndexLesson(r.value) && name.find(' ') != std::string::npos) {
            out += name;
        } else {
            out += Hex4(r.value);
        }
        if (!r.label.empty()) {
            out += " ";
            AppendText(out,
                       std::span(reinterpret_cast<const uint8_t*>(r.label.data()), r.label.size()));
        }
        out += "\n";
    }
    // The end record is part of the tail: it is not always five zero bytes.
    size_t records = 0;
    for (const IndexRecord& r : parse.records) records += 4 + r.label.size() + 1;
    AppendTail(out, std::span(bytes).subspan(records), kIndexTail);
}

enum class Section { None, Lesson, Index, LeapIndex };

struct Parser {
    Parser(EditionSource* edition, const std::string& fileName, std::string* message)
        : into(edition), file(fileName), error(message) {}

    EditionSource* into;
    const std::string& file;
    std::string* error;

    Section section = Section::None;
    bool raw = false;      // "@ bytes" seen in this section
    bool tailSet = false;  // "@ tail" seen
    bool paragraphs = false;
    LessonBuilder builder;
    std::vector<uint8_t> rawBytes;
    std::vector<uint8_t> tail;
    std::vector<IndexRecord> records;
    SourceLocation head;
    LessonId id = 0;

    bool Fail(int line, const std::string& reason) {
        *error = Where(file, line) + reason;
        return false;
    }

    bool Close() {
        if (section == Section::None) return true;
        std::vector<uint8_t> bytes;
        if (raw) {
            bytes = rawBytes;
        } else if (section == Section::Lesson) {
            bytes = builder.bytes;
            bytes.push_back(0);
            if (tailSet) {
                bytes.insert(bytes.end(), tail.begin(), tail.end());
            } else {
                bytes.insert(bytes.end(), std::begin(kLessonTail), std::end(kLessonTail));
            }
        } else {
            for (const IndexRecord& r : records) AppendIndexRecord(bytes, r);
            if (tailSet) {
                bytes.insert(bytes.end(), tail.begin(), tail.end());
            } else {
                bytes.insert(bytes.end(), std::begin(kIndexTail), std::end(kIndexTail));
            }
        }
        if (section == Section::Lesson) {
            if (bytes.empty()) return Fail(head.line, "the lesson is empty");
            if (bytes.size() > kMaxLesson) {
                return Fail(head.line, "lesson " + LessonName(id) + " is " +
                                           std::to_string(bytes.size()) +
                                           " bytes, over 65,535 bytes");
            }
            into->lessons.push_back(SourceLesson{id, std::move(bytes), head});
        } else {
            const bool leap = section == Section::LeapIndex;
            bool& has = leap ? into->hasLeapIndex : into->hasIndex;
            SourceLocation& where = leap ? into->leapIndexWhere : into->indexWhere;
            if (has) {
                return Fail(head.line,
                            std::string(leap ? "a second leap index" : "a second index") +
                                " (the first is at " + Where(where) + ")");
            }
            if (bytes.size() > kMaxLesson) return Fail(head.line, "the index is over 65,535 bytes");
            has = true;
            (leap ? into->leapIndex : into->index) = std::move(bytes);
            where = head;
        }
        section = Section::None;
        return true;
    }

    void Open(Section s, int line, LessonId lessonId) {
        section = s;
        raw = tailSet = paragraphs = false;
        builder.bytes.clear();
        rawBytes.clear();
        tail.clear();
        records.clear();
        head = SourceLocation{file, line};
        id = lessonId;
    }

    bool ReadHexList(std::span<const std::string_view> words, int line, std::vector<uint8_t>* out) {
        for (std::string_view w : words) {
            uint8_t b = 0;
            if (!ParseHexByte(w, &b))
                return Fail(line, "\"" + std::string(w) + "\" is not a hex byte");
            out->push_back(b);
        }
        return true;
    }

    bool Directive(std::string_view rest, int line) {
        const std::vector<std::string_view> w = Words(rest);
        if (w.empty()) return Fail(line, "\"@\" without a lesson name");
        if (w[0] == "tail" || w[0] == "bytes") {
            if (section == Section::None)
                return Fail(line, "@ " + std::string(w[0]) + " outside a lesson");
            if (raw || tailSet)
                return Fail(line, "@ " + std::string(w[0]) + " after @ bytes or @ tail");
            if (w[0] == "bytes") {
                if (paragraphs) return Fail(line, "@ bytes after paragraphs");
                if (w.size() > 1) return Fail(line, "@ bytes takes no arguments");
                raw = true;
                return true;
            }
            tailSet = true;
            return ReadHexList(std::span(w).subspan(1), line, &tail);
        }
        if (!Close()) return false;
        if (w[0] == "index") {
            if (w.size() > 1) return Fail(line, "@ index takes no arguments");
            Open(Section::Index, line, IndexLessonId);
            return true;
        }
        if (w[0] == "leap" && w.size() >= 2 && w[1] == "index") {
            if (w.size() > 2) return Fail(line, "@ leap index takes no arguments");
            Open(Section::LeapIndex, line, LeapIndexLessonId);
            return true;
        }
        if (w[0] == "days") {
            unsigned long r = 0, first = 0, last = 0;
            if (w.size() != 4 || !ParseNumber(w[1], 0xFFFF, &r) ||
                !ParseNumber(w[2], 0xFFFF, &first) || !ParseNumber(w[3], 0xFFFF, &last)) {
                return Fail(line, "@ days needs a resource number, a first and a last day");
            }
            if (r != kIndexResource && r != kLeapIndexResource &&
                !IsLessonResource(static_cast<uint16_t>(r))) {
                return Fail(line, "resource " + std::to_string(r) + " holds no lessons");
            }
            into->days.push_back(ContainerDays{static_cast<uint16_t>(r),
                                               static_cast<uint16_t>(first),
                                               static_cast<uint16_t>(last),
                                               {file, line}});
            return true;
        }
        unsigned long value = 0;
        if (!ParseLessonName(w, &value)) {
            while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
            return Fail(line, "\"" + std::string(rest) +
                                  "\" is not a lesson (write \"19 Kislev\" or \"0x0913\")");
        }
        uint16_t resource = 0;
        int record = 0;
        if (!LessonSlotOf(static_cast<LessonId>(value), &resource, &record)) {
            return Fail(line, Hex4(value) + " is not a lesson id");
        }
        Open(Section::Lesson, line, static_cast<LessonId>(value));
        return true;
    }

    bool IndexLine(std::string_view s, int line) {
        size_t i = 0;
        while (i < s.size() && s[i] == ' ') ++i;
        auto next = [&](std::string_view* word) {
            size_t j = i;
            while (j < s.size() && s[j] != ' ') ++j;
            *word = s.substr(i, j - i);
            i = j < s.size() ? j + 1 : j;
            return !word->empty();
        };
        std::string_view levelWord, styleWord, valueWord;
        unsigned long level = 0;
        uint8_t style = 0;
        if (!next(&levelWord) || !ParseNumber(levelWord, 255, &level)) {
            return Fail(line, "an index record starts with its level (1, 2, 3)");
        }
        if (!next(&styleWord) || !ParseHexByte(styleWord, &style)) {
            return Fail(line, "the level is followed by the style as two hex digits");
        }
        if (style == 0) return Fail(line, "style 00 would end the index");
        if (!next(&valueWord)) return Fail(line, "the style is followed by the value");
        unsigned long value = 0;
        if (valueWord.size() > 2 && valueWord[0] == '0' &&
            (valueWord[1] == 'x' || valueWord[1] == 'X')) {
            if (!ParseNumber(valueWord, 0xFFFF, &value)) return Fail(line, "bad value");
        } else {
            std::string_view monthWord;
            if (!next(&monthWord)) return Fail(line, "a day needs its month (\"19 Kislev\")");
            const std::string_view both[2] = {valueWord, monthWord};
            if (!ParseLessonName(both, &value)) {
                return Fail(line, "the value is \"0xNNNN\" or a lesson day such as \"19 Kislev\"");
            }
            value |= kIndexLessonBit;
        }
        std::string label, reason;
        if (!DecodeText(s.substr(std::min(i, s.size())), &label, &reason))
            return Fail(line, reason);
        if (label.find('\0') != std::string::npos) return Fail(line, "a 0 byte in the label");
        records.push_back(IndexRecord{static_cast<uint16_t>(value), style,
                                      static_cast<uint8_t>(level), std::move(label)});
        return true;
    }

    bool Line(std::string_view s, int line) {
        if (!s.empty() && s.back() == '\r') s.remove_suffix(1);
        if (s.empty() || s[0] == '#') return true;
        if (s[0] == '@') return Directive(s.substr(1), line);
        if (section == Section::None)
            return Fail(line, "text before the first \"@ day month\" line");
        if (s[0] == ':') {
            if (!raw) return Fail(line, "\":\" byte lines belong after @ bytes");
            return ReadHexList(Words(s.substr(1)), line, &rawBytes);
        }
        if (raw || tailSet) return Fail(line, "text after @ bytes or @ tail");
        if (section == Section::Index || section == Section::LeapIndex) return IndexLine(s, line);
        const size_t space = s.find(' ');
        const std::string_view mark = s.substr(0, space);
        uint8_t style = 0, measure = 0;
        if (!MarkFromName(mark, &style, &measure)) {
            return Fail(line, "unknown mark \"" + std::string(mark) +
                                  "\" (see docs/edition-format.md, or write style:measure "
                                  "as two hex bytes, e.g. 81:40)");
        }
        if (style == 0) return Fail(line, "style 00 would end the lesson");
        std::string text, reason;
        if (space != std::string_view::npos && !DecodeText(s.substr(space + 1), &text, &reason)) {
            return Fail(line, reason);
        }
        builder.Add(style, measure, text);
        paragraphs = true;
        if (builder.bytes.size() + 3 > kMaxLesson) {
            return Fail(line, "lesson " + LessonName(id) + " grows over 65,535 bytes here");
        }
        return true;
    }
};

// The month's name in a leap year for leap-cycle groups: Adar I and Adar II.
std::string GroupMonthName(int group) {
    const int month = group & 0x0F;
    if (month == 13) return "Adar II";
    if (month == 12 && group >= 16) return "Adar I";
    return std::string(kMonthNames[month - 1]);
}

std::string FileNameOfGroup(int group) {
    std::string name = GroupMonthName(group);
    std::transform(name.begin(), name.end(), name.begin(), [](char c) {
        return c == ' ' ? '-' : static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    });
    if (group >= 16) name = "leap-" + name;
    return name + ".txt";
}

int GroupOf(LessonId id) { return ((id - 1) >> 8) & 0x1F; }

void PutCLiteralByte(std::string& out, uint8_t b) {
    if (b >= 0x20 && b < 0x7F && b != '"' && b != '\\' && b != '?') {
        out.push_back(static_cast<char>(b));
    } else {
        char esc[8];
        std::snprintf(esc, sizeof esc, "\\%03o", b);
        out += esc;
    }
}

}  // namespace

void LessonBuilder::Add(uint8_t style, uint8_t measure, std::string_view text) {
    bytes.push_back(style);
    bytes.push_back(measure);
    bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.push_back(0);
}

void LessonBuilder::Append(std::span<const uint8_t> paragraphs) {
    bytes.insert(bytes.end(), paragraphs.begin(), paragraphs.end());
}

std::vector<uint8_t> LessonBuilder::Finish() const {
    std::vector<uint8_t> out = bytes;
    out.insert(out.end(), 3, 0);
    return out;
}

int CommonLessonCount(int month) {
    static constexpr int kCounts[12] = {30, 29, 30, 29, 30, 29, 30, 31, 31, 29, 30, 29};
    return month >= 1 && month <= 12 ? kCounts[month - 1] : 0;
}

int LeapLessonCount(int month) {
    if (month == 12) return 30;
    if (month == 13) return 29;
    return CommonLessonCount(month);
}

bool LessonSlotOf(LessonId id, uint16_t* resource, int* record) {
    const int day = id & 0x1F, month = (id >> 8) & 0x0F;
    if ((id & 0xE0) != 0 || (id & 0xE000) != 0 || day == 0 || month == 0 || month > 13) {
        return false;
    }
    const ResourceSlot slot = LessonResourceSlot(id);
    *resource = slot.resource;
    *record = slot.record;
    return true;
}

void UsualContainerDays(uint16_t resource, uint16_t* firstDay, uint16_t* lastDay) {
    if (resource == kIndexResource || resource == kLeapIndexResource || resource < 1001) {
        *firstDay = 1;
        *lastDay = 255;
        return;
    }
    const int group = (resource - 998) / 3, part = (resource - 998) % 3;
    const int month = group & 0x0F;
    *firstDay = static_cast<uint16_t>(1 + 11 * part);
    if (part < 2) {
        *lastDay = static_cast<uint16_t>(11 + 11 * part);
        return;
    }
    const bool thirty = month == 1 || month == 3 || month == 5 || month == 7 || month == 8 ||
                        month == 9 || month == 11 || (month == 12 && group >= 16);
    *lastDay = thirty ? 30 : 29;
}

std::string LessonName(LessonId id) {
    const int day = id & 0x1F, month = id >> 8;
    if ((id & 0xE0) == 0 && day >= 1 && month >= 1 && month <= 12) {
        return std::to_string(day) + " " + std::string(kMonthNames[month - 1]);
    }
    return Hex4(id);
}

bool ParseEditionSource(std::string_view text, const std::string& file, EditionSource* into,
                        std::string* error) {
    Parser parser(into, file, error);
    int line = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        ++line;
        if (!parser.Line(text.substr(pos, end - pos), line)) return false;
        pos = end + 1;
    }
    return parser.Close();
}

std::vector<SourceFile> FormatEditionSources(const EditionSource& edition) {
    std::map<int, std::vector<const SourceLesson*>> groups;
    for (const SourceLesson& l : edition.lessons) groups[GroupOf(l.id)].push_back(&l);
    std::map<int, std::vector<const ContainerDays*>> days;
    for (const ContainerDays& d : edition.days) {
        if (IsLessonResource(d.resource)) {
            days[(d.resource - 998) / 3].push_back(&d);
            groups[(d.resource - 998) / 3];
        }
    }
    std::vector<SourceFile> files;
    for (auto& [group, lessons] : groups) {
        std::stable_sort(
            lessons.begin(), lessons.end(),
            [](const SourceLesson* a, const SourceLesson* b) { return a->id < b->id; });
        std::string text = "# Dayleaf edition source: ";
        text += GroupMonthName(group);
        text += group >= 16 ? " (leap cycle)\n\n" : "\n\n";
        for (const ContainerDays* d : days[group]) {
            text += "@ days " + std::to_string(d->resource) + " " + std::to_string(d->firstDay) +
                    " " + std::to_string(d->lastDay) + "\n\n";
        }
        for (const SourceLesson* l : lessons) AppendLesson(text, *l);
        files.push_back(SourceFile{FileNameOfGroup(group), std::move(text)});
    }
    for (const bool leap : {false, true}) {
        if (!(leap ? edition.hasLeapIndex : edition.hasIndex)) continue;
        std::string text = leap ? "# Dayleaf edition source: table of contents (leap cycle)\n\n"
                                : "# Dayleaf edition source: table of contents\n\n";
        for (const ContainerDays& d : edition.days) {
            if (d.resource == (leap ? kLeapIndexResource : kIndexResource)) {
                text += "@ days " + std::to_string(d.resource) + " " + std::to_string(d.firstDay) +
                        " " + std::to_string(d.lastDay) + "\n\n";
            }
        }
        AppendIndex(text, leap ? edition.leapIndex : edition.index, leap);
        files.push_back(SourceFile{leap ? "leap-index.txt" : "index.txt", std::move(text)});
    }
    return files;
}

bool PackEdition(const EditionSource& edition, std::vector<PackedResource>* out,
                 std::string* error) {
    struct Slot {
        const SourceLesson* lesson;
        int record;
    };
    std::map<uint16_t, std::vector<Slot>> resources;
    std::map<LessonId, const SourceLesson*> seen;
    for (const SourceLesson& l : edition.lessons) {
        uint16_t resource = 0;
        int record = 0;
        if (!LessonSlotOf(l.id, &resource, &record)) {
            *error = Where(l.where) + Hex4(l.id) + " is not a lesson id";
            return false;
        }
        if (auto [it, fresh] = seen.emplace(l.id, &l); !fresh) {
            *error = Where(l.where) + "lesson " + LessonName(l.id) + " is given twice (first at " +
                     Where(it->second->where).substr(0, Where(it->second->where).size() - 2) + ")";
            return false;
        }
        if (l.bytes.empty() || l.bytes.size() > kMaxLesson) {
            *error = Where(l.where) + "lesson " + LessonName(l.id) + " is " +
                     std::to_string(l.bytes.size()) + " bytes; a lesson holds 1 to 65,535 bytes";
            return false;
        }
        resources[resource].push_back(Slot{&l, record});
    }
    if (edition.lessons.empty()) {
        *error = "the sources hold no lesson";
        return false;
    }
    const SourceLocation& anywhere = edition.lessons.front().where;
    // The kinds of cycle the sources hold; a set with neither kind's lessons is the common one.
    bool hasLeap = edition.hasLeapIndex, hasCommon = edition.hasIndex;
    for (const SourceLesson& l : edition.lessons) {
        ((l.id & kLeapCycleBit) ? hasLeap : hasCommon) = true;
    }
    for (const bool leap : {false, true}) {
        if (!(leap ? hasLeap : hasCommon)) continue;
        const LessonId flag = leap ? kLeapCycleBit : 0;
        const SourceLocation* kindAnywhere = &anywhere;
        for (const SourceLesson& l : edition.lessons) {
            if ((l.id & kLeapCycleBit) == flag) {
                kindAnywhere = &l.where;
                break;
            }
        }
        for (int month = 1; month <= (leap ? 13 : 12); ++month) {
            const int count = leap ? LeapLessonCount(month) : CommonLessonCount(month);
            for (int day = 1; day <= count; ++day) {
                const LessonId id = static_cast<LessonId>(flag | (month * 256 + day));
                if (seen.count(id)) continue;
                // Point at the next lesson of the month, else the one before, else anywhere.
                const SourceLocation* at = kindAnywhere;
                auto after = seen.upper_bound(id);
                if (after != seen.end() && (after->first >> 8) == (id >> 8)) {
                    at = &after->second->where;
                } else if (auto before = seen.lower_bound(id);
                           before != seen.begin() &&
                           (std::prev(before)->first & kLeapCycleBit) == flag) {
                    at = &std::prev(before)->second->where;
                }
                *error = Where(*at) + "lesson " + LessonName(id) + " is missing";
                return false;
            }
        }
        if (!(leap ? edition.hasLeapIndex : edition.hasIndex)) {
            *error = Where(*kindAnywhere) +
                     (leap ? "the sources hold no table of contents of the leap cycle (@ leap "
                             "index)"
                           : "the sources hold no table of contents (@ index)");
            return false;
        }
    }
    std::map<uint16_t, const ContainerDays*> days;
    for (const ContainerDays& d : edition.days) days[d.resource] = &d;

    out->clear();
    for (auto& [number, slots] : resources) {
        std::sort(slots.begin(), slots.end(),
                  [](const Slot& a, const Slot& b) { return a.record < b.record; });
        std::vector<std::vector<uint8_t>> records;
        for (size_t k = 0; k < slots.size(); ++k) {
            if (slots[k].record != static_cast<int>(k)) {
                *error = Where(slots[k].lesson->where) + "the lesson before " +
                         LessonName(slots[k].lesson->id) + " is missing";
                return false;
            }
            records.push_back(slots[k].lesson->bytes);
        }
        uint16_t first = 0, last = 0;
        UsualContainerDays(number, &first, &last);
        if (auto d = days.find(number); d != days.end()) {
            first = d->second->firstDay;
            last = d->second->lastDay;
        }
        std::vector<uint8_t> container = BuildContainer(first, last, records);
        if (container.empty()) {
            *error = Where(slots.front().lesson->where) + "resource " + std::to_string(number) +
                     " (" + LessonName(slots.front().lesson->id) + " to " +
                     LessonName(slots.back().lesson->id) +
                     ") is over 65,535 bytes compressed; move text to other days";
            return false;
        }
        out->push_back(PackedResource{number, std::move(container)});
    }
    // The leap index (32766) sorts before the common one (32767).
    for (const bool leap : {true, false}) {
        if (!(leap ? hasLeap : hasCommon)) continue;
        const uint16_t number = leap ? kLeapIndexResource : kIndexResource;
        std::vector<std::vector<uint8_t>> index{leap ? edition.leapIndex : edition.index};
        uint16_t first = 1, last = 255;
        if (auto d = days.find(number); d != days.end()) {
            first = d->second->firstDay;
            last = d->second->lastDay;
        }
        std::vector<uint8_t> container = BuildContainer(first, last, index);
        if (container.empty()) {
            *error = Where(leap ? edition.leapIndexWhere : edition.indexWhere) +
                     "the index is empty or over 65,535 bytes compressed";
            return false;
        }
        out->push_back(PackedResource{number, std::move(container)});
    }
    return true;
}

bool UnpackContainer(uint16_t resource, std::span<const uint8_t> bytes, EditionSource* into,
                     std::string* error) {
    const std::string name = "resource " + std::to_string(resource) + ": ";
    const bool isIndex = resource == kIndexResource || resource == kLeapIndexResource;
    if (!isIndex && !IsLessonResource(resource)) {
        *error = name + "not a lesson or index resource (1001-1039, 1049-1087, 32766, 32767)";
        return false;
    }
    if (bytes.size() < 6) {
        *error = name + "shorter than a container head (6 bytes)";
        return false;
    }
    const uint32_t area = ReadBigEndian16(bytes.data());
    const uint16_t first = ReadBigEndian16(bytes.data() + 2);
    const uint16_t last = ReadBigEndian16(bytes.data() + 4);
    uint16_t usualFirst = 0, usualLast = 0;
    UsualContainerDays(resource, &usualFirst, &usualLast);
    if (first != usualFirst || last != usualLast) {
        into->days.push_back(ContainerDays{resource, first, last, {}});
    }
    const std::span<const uint8_t> body =
        bytes.subspan(6, std::min<size_t>(area, bytes.size() - 6));
    const int group = isIndex ? 0 : (resource - 998) / 3;
    const int part = isIndex ? 0 : (resource - 998) % 3;
    const int records = isIndex ? 1 : (part == 2 ? 9 : 11);
    size_t at = 0;
    for (int k = 0; k < records && body.size() - at > 4; ++k) {
        const uint16_t length = ReadBigEndian16(body.data() + at);
        if (length == 0) break;
        LoadFailure failure{};
        LessonText text = FindLessonRecord(body, static_cast<uint32_t>(body.size()), k, &failure);
        if (!text) {
            *error = name + "record " + std::to_string(k) + " does not decode (failure " +
                     std::to_string(static_cast<int>(failure)) + ")";
            return false;
        }
        const uint16_t decoded = ReadBigEndian16(body.data() + at + 2);
        std::vector<uint8_t> lesson(text.data(), text.data() + decoded);
        if (isIndex) {
            const bool leap = resource == kLeapIndexResource;
            if (leap ? into->hasLeapIndex : into->hasIndex) {
                *error = name + "a second index";
                return false;
            }
            (leap ? into->hasLeapIndex : into->hasIndex) = true;
            (leap ? into->leapIndex : into->index) = std::move(lesson);
        } else {
            const LessonId id = static_cast<LessonId>((group << 8) + part * 11 + k + 1);
            into->lessons.push_back(SourceLesson{id, std::move(lesson), {}});
        }
        at += 4 + static_cast<size_t>(length);
        if (at > body.size()) break;
    }
    return true;
}

std::string GenerateResourceSource(std::span<const PackedResource> resources,
                                   std::string_view function) {
    std::string out =
        "// Generated by dayleaf-pack from the edition sources; do not edit.\n"
        "#include \"resources/edition.h\"\n\n"
        "#pragma GCC diagnostic ignored \"-Woverlength-strings\"\n\n"
        "namespace {\n";
    for (const PackedResource& r : resources) {
        out += "alignas(2) const unsigned char kResource" + std::to_string(r.number) + "[" +
               std::to_string(r.bytes.size() + 1) + "] =\n    \"";
        size_t column = 0;
        for (uint8_t b : r.bytes) {
            const size_t before = out.size();
            PutCLiteralByte(out, b);
            column += out.size() - before;
            if (column >= 96) {
                out += "\"\n    \"";
                column = 0;
            }
        }
        out += "\";\n";
    }
    out += "const ResourceEntry kEdition[] = {\n";
    for (const PackedResource& r : resources) {
        out += "    {ResourceType::RcData, " + std::to_string(r.number) + ", kResource" +
               std::to_string(r.number) + ", " + std::to_string(r.bytes.size()) + "},\n";
    }
    out += "};\n}  // namespace\n\nstd::span<const ResourceEntry> " + std::string(function) +
           "() { return kEdition; }\n";
    return out;
}
