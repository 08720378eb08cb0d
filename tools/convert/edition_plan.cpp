// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The schedule, the balanced split, the lesson styling and the table of contents.
#include "tools/convert/edition_plan.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "content/section_index.h"

namespace {

constexpr uint8_t kStyleBody = 0x81;
constexpr uint8_t kStyleLine = 0x01;  // body text without the blank row after it
constexpr uint8_t kStyleSmallIndented = 0x82;
constexpr uint8_t kStyleBold = 0x89;
constexpr uint8_t kStyleSmallRight = 0xA2;
constexpr uint8_t kStyleCentred = 0xC1;
constexpr uint8_t kStyleRule = 0xC7;
constexpr uint8_t kStyleHeading = 0xCC;
// A verse number takes up to three digits: label class 3 gives a column twice the font's widest
// character, where class 1 would let "10" run into the text.
constexpr uint8_t kMeasureVerse = 192;       // label class 3, no indent
constexpr uint8_t kMeasureLabel = 64;        // continuation lines: same start as the verse text
constexpr uint8_t kMeasureLabelIndent = 88;  // continuation lines, 24 pixels in
constexpr uint8_t kMeasureRule = 197;        // 74 percent of the width
constexpr char kEnDash = '\x96';
// The longest index label: a lesson that runs across books, "Song of Solomon 8:14\x96Isaiah 66:24".
constexpr size_t kMaxIndexLabel = 40;

// Divisions inside a book that begin a lesson by preference.
struct InnerDivision {
    std::string_view book;  // sword name
    int chapter;
};
constexpr InnerDivision kInnerDivisions[] = {
    {"Psalms", 1}, {"Psalms", 42}, {"Psalms", 73}, {"Psalms", 90}, {"Psalms", 107}, {"Isaiah", 40},
};

bool IsInnerDivisionStart(const Verse& v) {
    const std::string_view name = HebrewBooks()[v.book].swordName;
    return v.verse == 1 && std::any_of(std::begin(kInnerDivisions), std::end(kInnerDivisions),
                                       [&](const InnerDivision& d) {
                                           return d.book == name && d.chapter == v.chapter;
                                       });
}

bool StartsChapter(std::span<const Verse> verses, size_t i) {
    return i == 0 || verses[i].book != verses[i - 1].book ||
           verses[i].chapter != verses[i - 1].chapter;
}

bool IsSingleChapterBook(std::span<const Verse> verses, size_t i) {
    const int book = verses[i].book;
    size_t a = i;
    while (a > 0 && verses[a - 1].book == book) --a;
    for (size_t k = a; k < verses.size() && verses[k].book == book; ++k) {
        if (verses[k].chapter != 1) return false;
    }
    return true;
}

std::string ChapterHeading(std::span<const Verse> verses, size_t i, const TextLanguage& words) {
    const size_t book = static_cast<size_t>(verses[i].book);
    if (IsSingleChapterBook(verses, i)) return std::string(words.titles[book]);
    // Psalms alone heads its chapters with another word than its title.
    const Book& b = HebrewBooks()[book];
    const std::string_view word = b.chapterWord != b.title ? words.psalm : words.titles[book];
    return std::string(word) + " " + std::to_string(verses[i].chapter);
}

std::string VerseRange(int first, int last, const TextLanguage& words) {
    if (first == last) return std::string(words.verse) + " " + std::to_string(first);
    return std::string(words.verses) + " " + std::to_string(first) + kEnDash + std::to_string(last);
}

std::string PortionRange(const Verse& a, const Verse& b, const TextLanguage& words) {
    std::string out = std::string(words.titles[static_cast<size_t>(a.book)]) + " " +
                      std::to_string(a.chapter) + ":" + std::to_string(a.verse) + kEnDash;
    if (b.book != a.book) {
        out += std::string(words.titles[static_cast<size_t>(b.book)]) + " ";
    } else if (b.chapter == a.chapter) {
        return out + std::to_string(b.verse);
    }
    return out + std::to_string(b.chapter) + ":" + std::to_string(b.verse);
}

// A lesson's span inside its book: "1:1\x963:24", "3:1\x9620".
std::string ChapterSpan(const Verse& a, const Verse& b) {
    std::string out = std::to_string(a.chapter) + ":" + std::to_string(a.verse) + kEnDash;
    if (b.chapter != a.chapter) out += std::to_string(b.chapter) + ":";
    return out + std::to_string(b.verse);
}

bool IsLine(BlockKind kind) {
    return kind == BlockKind::Line1 || kind == BlockKind::Line2 || kind == BlockKind::Item;
}

// A verse: its number as the label of the first paragraph, further lines as continuations. The
// lines of a poem keep together; the blank row comes after the verse's last line.
void RenderVerse(const Verse& v, LessonBuilder& b) {
    // A verse the text leaves empty keeps its number, so every text shows the same verses; its
    // words stand in a neighbouring verse, where the module put them.
    if (v.blocks.empty()) {
        b.Add(kStyleBody, kMeasureVerse, std::to_string(v.verse) + " \x97");
        return;
    }
    bool labelled = false;
    for (size_t i = 0; i < v.blocks.size(); ++i) {
        const VerseBlock& block = v.blocks[i];
        switch (block.kind) {
            case BlockKind::Title: b.Add(kStyleSmallIndented, 12, block.text); break;
            case BlockKind::Speaker: b.Add(kStyleBold, 0, block.text); break;
            default: {
                const bool lineFollows =
                    i + 1 < v.blocks.size() && IsLine(block.kind) && IsLine(v.blocks[i + 1].kind);
                const uint8_t style = lineFollows ? kStyleLine : kStyleBody;
                if (!labelled) {
                    b.Add(style, kMeasureVerse, std::to_string(v.verse) + " " + block.text);
                    labelled = true;
                } else {
                    const bool indented =
                        block.kind == BlockKind::Line2 || block.kind == BlockKind::Item;
                    b.Add(style, indented ? kMeasureLabelIndent : kMeasureLabel, " " + block.text);
                }
            }
        }
    }
}

size_t VerseSize(const Verse& v) {
    LessonBuilder b;
    RenderVerse(v, b);
    return b.bytes.size();
}

// Cost of a cut before verse i, in the units of the squared relative deviation x 100.
double CutPenalty(std::span<const Verse> verses, size_t i) {
    if (i == 0 || verses[i].book != verses[i - 1].book || IsInnerDivisionStart(verses[i])) return 0;
    if (StartsChapter(verses, i)) return 3;
    return verses[i].paragraphStart ? 15 : 30;
}

}  // namespace

namespace {

// A cycle from 19 Kislev to 18 Kislev with every month at its full length.
Schedule FullCycleSchedule(bool leap) {
    Schedule s;
    const LessonId flag = leap ? kLeapCycleBit : 0;
    auto add = [&](int month, int from, int to) {
        for (int d = from; d <= to; ++d) {
            s.slots.push_back(static_cast<LessonId>(flag | (month * 256 + d)));
        }
    };
    add(9, 19, 30);  // Kislev
    add(10, 1, 29);  // Tevet
    add(11, 1, 30);  // Shevat
    if (leap) {
        add(12, 1, 30);  // Adar I
        add(13, 1, 29);  // Adar II
    } else {
        add(12, 1, 29);  // Adar
    }
    add(1, 1, 30);  // Nisan
    add(2, 1, 29);
    add(3, 1, 30);
    add(4, 1, 29);
    add(5, 1, 30);
    add(6, 1, 29);  // Elul
    add(7, 1, 30);  // Tishrei
    add(8, 1, 30);  // Cheshvan
    add(9, 1, 18);  // Kislev, up to the end of the cycle
    auto id = [&](int month, int day) { return static_cast<LessonId>(flag | (month * 256 + day)); };
    s.joined = {{id(8, 31), id(8, 29), id(8, 30)}, {id(9, 31), id(9, 29), id(9, 30)}};
    return s;
}

}  // namespace

Schedule CommonCycleSchedule() { return FullCycleSchedule(false); }

Schedule LeapCycleSchedule() { return FullCycleSchedule(true); }

std::vector<Portion> SplitPortions(std::span<const Verse> verses, std::span<const size_t> limits) {
    const size_t count = limits.size();
    if (count == 0 || verses.size() < count) return {};
    const size_t n = verses.size();
    std::vector<size_t> size(n), prefix(n + 1, 0), header(n, 0);
    for (size_t i = 0; i < n; ++i) {
        size[i] = VerseSize(verses[i]);
        header[i] = 2 + ChapterHeading(verses, i, EnglishLanguage()).size() + 1 + 2 + 15 + 1;
        prefix[i + 1] = prefix[i] + size[i] + (StartsChapter(verses, i) ? header[i] + 3 : 0);
    }
    constexpr size_t kTopLine = 40;
    const double target = static_cast<double>(prefix[n]) / static_cast<double>(count);

    // Cut candidates: chapter starts everywhere, any verse inside chapters too large to stand.
    std::vector<size_t> cuts;
    for (size_t i = 0; i < n;) {
        size_t end = i + 1;
        while (end < n && !StartsChapter(verses, end)) ++end;
        const bool large = static_cast<double>(prefix[end] - prefix[i]) > 1.3 * target;
        for (size_t k = i; k < end; ++k) {
            if (k == i || large) cuts.push_back(k);
        }
        i = end;
    }
    cuts.push_back(n);
    const size_t m = cuts.size() - 1;
    if (m < count) return {};
    auto portionSize = [&](size_t a, size_t b) {
        return prefix[b] - prefix[a] + kTopLine + (StartsChapter(verses, a) ? 0 : header[a]);
    };
    std::vector<double> penalty(m + 1, 0);
    for (size_t j = 0; j < m; ++j) penalty[j] = CutPenalty(verses, cuts[j]);
    const size_t widest = *std::max_element(limits.begin(), limits.end());

    constexpr double kNone = std::numeric_limits<double>::infinity();
    std::vector<double> previous(m + 1, kNone), current(m + 1, kNone);
    std::vector<std::vector<uint32_t>> back(count + 1, std::vector<uint32_t>(m + 1, 0));
    previous[0] = 0;
    for (size_t k = 1; k <= count; ++k) {
        std::fill(current.begin(), current.end(), kNone);
        const size_t limit = limits[k - 1];
        for (size_t j = k; j <= m - (count - k); ++j) {
            double best = kNone;
            uint32_t from = 0;
            for (size_t i = j; i-- > k - 1;) {
                const size_t bytes = portionSize(cuts[i], cuts[j]);
                if (bytes > widest) break;
                if (bytes > limit || previous[i] == kNone) continue;
                const double dev = (static_cast<double>(bytes) - target) / target;
                const double cost = previous[i] + 100 * dev * dev + penalty[i];
                if (cost < best) {
                    best = cost;
                    from = static_cast<uint32_t>(i);
                }
            }
            current[j] = best;
            back[k][j] = from;
        }
        std::swap(previous, current);
    }
    if (previous[m] == kNone) return {};
    std::vector<Portion> portions(count);
    size_t j = m;
    for (size_t k = count; k >= 1; --k) {
        const size_t i = back[k][j];
        portions[k - 1] = Portion{cuts[i], cuts[j]};
        j = i;
    }
    return portions;
}

std::vector<Portion> SplitPortions(std::span<const Verse> verses, size_t count,
                                   const SplitOptions& options) {
    const std::vector<size_t> limits(count, options.maxLessonBytes - 1000);
    return SplitPortions(verses, limits);
}

namespace {

// A portion's chapter headings and verses: its lesson without the range line.
void RenderPortionText(std::span<const Verse> verses, const Portion& portion,
                       const TextLanguage& words, LessonBuilder& b) {
    for (size_t i = portion.first; i < portion.end; ++i) {
        const Verse& v = verses[i];
        if (i == portion.first || StartsChapter(verses, i)) {
            if (i != portion.first && v.book != verses[i - 1].book)
                b.Add(kStyleRule, kMeasureRule, "");
            size_t last = i;
            while (last + 1 < portion.end && !StartsChapter(verses, last + 1)) ++last;
            b.Add(kStyleHeading, 0, ChapterHeading(verses, i, words));
            b.Add(kStyleCentred, 0, VerseRange(v.verse, verses[last].verse, words));
        }
        RenderVerse(v, b);
    }
}

bool IsPortionOf(std::span<const Verse> verses, const Portion& portion) {
    return portion.first < portion.end && portion.end <= verses.size();
}

}  // namespace

std::vector<uint8_t> RenderPortion(std::span<const Verse> verses, const Portion& portion,
                                   const TextLanguage& words) {
    LessonBuilder b;
    if (!IsPortionOf(verses, portion)) return b.Finish();
    b.Add(kStyleSmallRight, 0, PortionRange(verses[portion.first], verses[portion.end - 1], words));
    RenderPortionText(verses, portion, words, b);
    return b.Finish();
}

std::vector<uint8_t> RenderJoinedPortions(std::span<const Verse> verses, const Portion& first,
                                          const Portion& second, const TextLanguage& words) {
    LessonBuilder b;
    if (!IsPortionOf(verses, first) || !IsPortionOf(verses, second)) return b.Finish();
    // One range line for the whole lesson, as for any other.
    b.Add(kStyleSmallRight, 0, PortionRange(verses[first.first], verses[second.end - 1], words));
    RenderPortionText(verses, first, words, b);
    RenderPortionText(verses, second, words, b);
    return b.Finish();
}

bool PlanEdition(std::span<const Verse> verses, const Schedule& schedule,
                 const SplitOptions& options, EditionPlan* plan, std::string* error) {
    const size_t count = schedule.slots.size();
    // Slots that a joined lesson holds get half the room, so the joined text fits too.
    std::vector<size_t> limits(count, options.maxLessonBytes - 1000);
    for (const Schedule::Joined& j : schedule.joined) {
        for (size_t k = 0; k < count; ++k) {
            if (schedule.slots[k] == j.first || schedule.slots[k] == j.second) {
                limits[k] = options.maxLessonBytes / 2 - 1000;
            }
        }
    }
    plan->portions = SplitPortions(verses, limits);
    if (plan->portions.empty()) {
        *error = "the text (" + std::to_string(verses.size()) + " verses) cannot be split into " +
                 std::to_string(count) + " day portions within " +
                 std::to_string(options.maxLessonBytes) + " bytes each";
        return false;
    }
    return RenderEdition(verses, schedule, plan->portions, EnglishLanguage(), options,
                         &plan->edition, error);
}

bool RenderEdition(std::span<const Verse> verses, const Schedule& schedule,
                   std::span<const Portion> portions, const TextLanguage& words,
                   const SplitOptions& options, EditionSource* edition, std::string* error) {
    const size_t count = schedule.slots.size();
    if (portions.size() != count || (count > 0 && portions.back().end > verses.size())) {
        *error = "the portions do not fit the text (" + std::to_string(verses.size()) + " verses)";
        return false;
    }
    std::map<LessonId, std::vector<uint8_t>> lessons;
    std::map<LessonId, Portion> portionOf;
    for (size_t k = 0; k < count; ++k) {
        lessons[schedule.slots[k]] = RenderPortion(verses, portions[k], words);
        portionOf[schedule.slots[k]] = portions[k];
    }
    for (const Schedule::Joined& j : schedule.joined) {
        lessons[j.id] =
            RenderJoinedPortions(verses, portionOf[j.first], portionOf[j.second], words);
    }
    for (auto& [id, bytes] : lessons) {
        if (bytes.size() > options.maxLessonBytes) {
            *error = "lesson " + LessonName(id) + " is " + std::to_string(bytes.size()) +
                     " bytes, over " + std::to_string(options.maxLessonBytes);
            return false;
        }
        edition->lessons.push_back(SourceLesson{id, std::move(bytes), {}});
    }

    // The table of contents: the parts, the groups and the books as branches, and under its
    // book one entry per lesson, in the order of study, labelled by its span within the book.
    struct Entry {
        LessonId id;
        Portion portion;
    };
    std::vector<Entry> entries;
    for (size_t k = 0; k < count; ++k) {
        entries.push_back(Entry{schedule.slots[k], portions[k]});
        for (const Schedule::Joined& j : schedule.joined) {
            // A joined lesson comes after the second of its days, as it does in the calendar.
            if (j.second != schedule.slots[k]) continue;
            const Portion& a = portionOf[j.first];
            const Portion& b = portionOf[j.second];
            entries.push_back(
                Entry{j.id, Portion{std::min(a.first, b.first), std::max(a.end, b.end)}});
        }
    }
    std::vector<IndexRecord> records;
    uint16_t branchValue = 0xBFFE;
    auto branch = [&](uint8_t level, std::string_view label) {
        records.push_back(IndexRecord{branchValue--, level == 1 ? uint8_t{0x8C} : uint8_t{0x01},
                                      level, std::string(label)});
    };
    const std::span<const Book> books = HebrewBooks();
    size_t next = 0;
    for (size_t b = 0; b < books.size(); ++b) {
        const Book& book = books[b];
        if (b == 0 || book.division != books[b - 1].division) {
            branch(1, words.divisions[static_cast<size_t>(book.division)]);
        }
        if (book.group != BookGroup::None && (b == 0 || book.group != books[b - 1].group)) {
            branch(2, words.groups[static_cast<size_t>(book.group)]);
        }
        const uint8_t level = book.group == BookGroup::None ? 2 : 3;
        branch(level, words.titles[b]);
        // The lessons that begin in this book; a joined lesson that begins in an earlier one
        // stays beside its second day.
        while (next < entries.size() &&
               (verses[entries[next].portion.first].book == static_cast<int>(b) ||
                (next > 0 && entries[next].portion.first < entries[next - 1].portion.end))) {
            const Entry& e = entries[next++];
            const Verse& first = verses[e.portion.first];
            const Verse& last = verses[e.portion.end - 1];
            std::string label = first.book == static_cast<int>(b) && last.book == first.book
                                    ? ChapterSpan(first, last)
                                    : PortionRange(first, last, words);
            records.push_back(IndexRecord{static_cast<uint16_t>(kIndexLessonBit | e.id), 0x01,
                                          static_cast<uint8_t>(level + 1), std::move(label)});
        }
    }
    if (next != entries.size()) {
        *error = "the lessons are not in the order of the books";
        return false;
    }
    // Branches without a lesson below them are left out; the rest count down from 0xBFFE.
    std::vector<IndexRecord> kept;
    branchValue = 0xBFFE;
    for (size_t i = 0; i < records.size(); ++i) {
        if (IsIndexBranch(records[i].value)) {
            bool used = false;
            for (size_t k = i + 1; k < records.size() && records[k].level > records[i].level; ++k) {
                used = used || IsIndexLesson(records[k].value);
            }
            if (!used) continue;
            records[i].value = branchValue--;
        }
        kept.push_back(records[i]);
    }
    records = std::move(kept);
    for (const IndexRecord& r : records) {
        if (r.label.size() > kMaxIndexLabel) {
            *error = "index label \"" + r.label + "\" is over " + std::to_string(kMaxIndexLabel) +
                     " bytes";
            return false;
        }
    }
    edition->hasIndex = true;
    edition->index = WriteIndex(records);
    return true;
}
