// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The search walk over all lessons, the day of a found lesson, and the heading banner.
#include "textview/search.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "calendar/current_day.h"
#include "calendar/hebrew_calendar.h"
#include "content/edition_kind.h"
#include "content/lesson_store.h"
#include "platform/message_box.h"
#include "settings/settings_model.h"
#include "textview/find_text.h"
#include "textview/lesson_text.h"
#include "textview/lesson_view.h"
#include "textview/text_window.h"
#include "textview/view_draw.h"

namespace {

constexpr int32_t kWalkDays = 31;
constexpr int32_t kWalkMonths = 14;
// Once round the cycle, plus the steps a start id outside it (day 0, a month above 14, a
// marker bit) needs to reach it.
constexpr int32_t kWalkLimit = kWalkMonths * kWalkDays + kWalkDays;
// Years tried for a day that shows the found lesson; deficient years, the rarest kind
// needed, recur far sooner.
constexpr int32_t kYearSearchLimit = 200;

// Day 1-31 of months 1-14, keeping the leap-cycle bit.
LessonId NextLessonId(LessonId id) {
    const uint32_t next = static_cast<uint32_t>(id) + 1;
    if ((next & 0xFF) <= kWalkDays) return static_cast<LessonId>(next);
    const uint32_t month = (next >> 8) & 0x0F;
    const uint32_t nextMonth = month > 13 ? 1 : month + 1;
    return static_cast<LessonId>((id & kLeapCycleBit) | (nextMonth << 8) | 1);
}

// The length FindInText searches for.
uint32_t SearchStringLength() {
    return static_cast<uint32_t>(
        strnlen(reinterpret_cast<const char*>(gSettings.searchString), kSearchStringBytes));
}

bool CycleBeganLastYear(int32_t month, int32_t day) {
    return month == 7 || month == 8 || (month == 9 && day <= 18);
}

// Where a found hit is shown: the day, its lesson's text and the hit's offset in it.
struct Landing {
    FixedDay day = 0;
    LessonText text;
    uint32_t hit = 0;
};

std::vector<Paragraph> ParagraphsOf(std::span<const uint8_t> text) {
    std::vector<Paragraph> paragraphs;
    ParagraphWalk walk(text);
    Paragraph p{};
    while (walk.Next(&p)) paragraphs.push_back(p);
    return paragraphs;
}

bool SameParagraph(std::span<const uint8_t> a, const Paragraph& pa, std::span<const uint8_t> b,
                   const Paragraph& pb) {
    return pa.style == pb.style && pa.textLength == pb.textLength &&
           std::equal(a.begin() + pa.textOffset, a.begin() + pa.textOffset + pa.textLength,
                      b.begin() + pb.textOffset);
}

// Both kinds of cycle carry the same verses on other days. When a lesson of the other kind
// holds the hit's paragraph and is read sooner than the found lesson, the hit is shown there.
// A paragraph such as "Verses 1-38" recurs through the book: it counts as the same only with
// the paragraph before it (after it, when the one before opens the lesson with its range).
void TakeSoonerCycleKind(LessonId found, Landing* landing, const HebrewDate& current) {
    const std::vector<Paragraph> own = ParagraphsOf(landing->text.span());
    size_t at = 0;
    while (at < own.size() && !(landing->hit >= own[at].textOffset &&
                                landing->hit < own[at].textOffset + own[at].textLength)) {
        ++at;
    }
    if (at == own.size()) return;
    const bool before = at >= 2;
    const bool after = !before && at + 1 < own.size();
    const uint32_t inParagraph = landing->hit - own[at].textOffset;
    LessonText ownText = std::move(landing->text);
    const std::span<const uint8_t> mine = ownText.span();
    const LessonId otherKind = (found & kLeapCycleBit) ^ kLeapCycleBit;
    for (int32_t month = 1; month <= kWalkMonths; ++month) {
        for (int32_t day = 1; day <= kWalkDays; ++day) {
            const auto id = static_cast<LessonId>(otherKind | (month << 8) | day);
            LessonText text = LoadLesson(id);
            if (!text) continue;
            const std::vector<Paragraph> theirs = ParagraphsOf(text.span());
            size_t match = theirs.size();
            for (size_t j = 0; j < theirs.size() && match == theirs.size(); ++j) {
                if (!SameParagraph(mine, own[at], text.span(), theirs[j])) continue;
                if (before &&
                    (j == 0 || !SameParagraph(mine, own[at - 1], text.span(), theirs[j - 1]))) {
                    continue;
                }
                if (after && (j + 1 >= theirs.size() ||
                              !SameParagraph(mine, own[at + 1], text.span(), theirs[j + 1]))) {
                    continue;
                }
                match = j;
            }
            if (match == theirs.size()) continue;
            const FixedDay sooner = DayOfFoundLesson(id, current);
            if (sooner >= landing->day ||
                (ScheduleLessonId(FixedToHebrew(sooner)) & 0x1FFF) != id) {
                continue;
            }
            landing->day = sooner;
            landing->hit = theirs[match].textOffset + inParagraph;
            landing->text = std::move(text);
        }
    }
    if (!landing->text) landing->text = std::move(ownText);
}

}  // namespace

void ShowSearchHit(WindowHost* window, LessonView& view, uint32_t hit, uint32_t length) {
    ScrollToOffset(&view, hit);
    RepaintAll(window);
    view.markStart = static_cast<uint16_t>(hit);
    view.markEnd = static_cast<uint16_t>(hit + length);
    DrawView(&view, Background::Erase);
    RefreshBookmarkCheck();
    DrawHeadingBanner(view);
}

int32_t StudyYearPosition(int32_t month, int32_t day) {
    int32_t position = ((month + 4) % 13) * 30 + day;
    if (month == 9 && day < 19) position += 390;
    return position;
}

FixedDay DayOfFoundLesson(LessonId id, const HebrewDate& current) {
    const int32_t month = (id >> 8) & 0x0F;
    int32_t day = id & 0x7F;
    const bool leapCycle = (id & kLeapCycleBit) != 0;
    // The day-31 lesson holds days 29 and 30 of a 29-day month and is shown on the 29th.
    if (day == 31 && (month == 8 || month == 9)) day = 29;

    int32_t year = current.year;
    bool stepYears = true;
    if (month < 7 || current.month >= 7) {
        if (StudyYearPosition(month, day) >= StudyYearPosition(current.month, current.day)) {
            stepYears = false;  // later in the current study year
        } else {
            year = current.year - 1;
        }
    }
    if (stepYears) {
        const bool fromLastYear = CycleBeganLastYear(month, day);
        for (int32_t k = 0; k < 19; ++k) {
            ++year;
            if (IsHebrewLeapYear(fromLastYear ? year - 1 : year) == leapCycle) break;
        }
    }

    // A date past its month's end (Cheshvan or Kislev 29 and 30, Adar 30) counts on into the
    // next month, whose lesson differs: go on to a year whose day with this date shows it.
    const LessonId wanted = static_cast<LessonId>(id & 0x1FFF);
    auto showsLesson = [&](int32_t y) {
        return ScheduleLessonId(FixedToHebrew(HebrewToFixed(month, day, y))) == wanted;
    };
    if (!showsLesson(year)) {
        for (int32_t y = year + 1; y <= year + kYearSearchLimit; ++y) {
            if (showsLesson(y)) return HebrewToFixed(month, day, y);
        }
    }
    return HebrewToFixed(month, day, year);
}

bool SearchNext(WindowHost* window) {
    const uint32_t length = SearchStringLength();
    if (length == 0) return false;
    LessonView* view = gLessonView.get();
    if (!view) return false;

    if (view->text) {
        const uint32_t hit = FindInText(view->text, view->markStart + 1u);
        if (hit != 0) {
            ShowSearchHit(window, *view, hit, length);
            return true;
        }
    }

    const LessonId start = gCurrentDay.lessonId;
    LessonId id = start;
    for (int32_t step = 0; step < kWalkLimit; ++step) {
        id = NextLessonId(id);
        if (id == start) break;
        LessonText text = LoadLesson(id);
        if (!text) continue;
        const uint32_t hit = FindInText(text, 0);
        if (hit == 0) continue;  // released here, before the next lesson is decoded

        Landing landing{DayOfFoundLesson(id, gCurrentDay.hebrew), std::move(text), hit};
        if (gEditionKind == EditionKind::Complete) {
            TakeSoonerCycleKind(id, &landing, gCurrentDay.hebrew);
        }
        const FixedDay previous = gCurrentDay.fixedDay;
        SetCurrentDay(landing.day, 1);
        if (LayoutText(view, &landing.text, OldText::Release) != ViewStatus::Ok) {
            // The view kept (or lost) its text; the day must still match what it shows.
            SetCurrentDay(previous, 0);
            RepaintAll(window);
            return false;
        }
        ShowSearchHit(window, *view, landing.hit, length);
        return true;
    }

    if (view->markStart != 0 && view->text) {
        const uint32_t hit = FindInText(view->text, 0);
        if (hit != 0) {
            ShowSearchHit(window, *view, hit, length);
            return true;
        }
    }
    ShowMessageBox(MbOwner::MainWindow, u"Not Found!", u"Dayleaf", MbIcon::None, MbButtons::Ok);
    return false;
}

Headings FindHeadings(std::span<const uint8_t> text) {
    Headings result;
    ParagraphWalk walk(text);
    Paragraph p;
    if (!walk.Next(&p)) return result;
    if (p.style == kHeadingStyle) {
        result.heading = {text.data() + p.textOffset, p.textLength};
        if (!walk.Next(&p)) return result;
    }
    if (p.style == kSubheadingStyle) result.subheading = {text.data() + p.textOffset, p.textLength};
    return result;
}

void DrawRings(Surface& surface, Rect* rect, Colour colour, int n) {
    for (int i = 0; i < n; ++i) {
        // As a rectangle drawn with the pen and the surface's white brush.
        surface.FillRect(*rect, kWhite);
        surface.FrameRect(*rect, colour);
        ++rect->left;
        ++rect->top;
        --rect->right;
        --rect->bottom;
    }
}

void DrawHeadingBanner(LessonView& view) {
    if (!view.text || !view.surface) return;
    const Headings headings = FindHeadings(view.text.span());
    const bool haveHeading = headings.heading.length > 0;
    const bool haveSub = headings.subheading.length > 0;
    if (!haveHeading && !haveSub) return;

    Surface& surface = *view.surface;
    const FontHandle previous = StyleFont(view, kStyleSmall | kStyleFontWithColour);
    const int32_t rows = haveHeading && haveSub ? 2 : 1;
    const int32_t t = surface.GetFontMetrics().charHeight;

    int32_t headingWidth = view.area.width, headingCount = 0;
    int32_t subWidth = view.area.width, subCount = 0;
    if (haveHeading) {
        headingCount = static_cast<int32_t>(headings.heading.length);
        MeasureFit(surface, headings.heading.first, headingWidth, headingCount);
    } else {
        headingWidth = 0;
    }
    if (haveSub) {
        subCount = static_cast<int32_t>(headings.subheading.length);
        MeasureFit(surface, headings.subheading.first, subWidth, subCount);
    } else {
        subWidth = 0;
    }

    const ViewArea& area = view.area;
    const int32_t w = std::min(std::max(headingWidth, subWidth) + 2 * (t + 4), area.width);
    Rect box;
    box.left = area.left + (area.width - w) / 2;
    box.right = box.left + w;
    box.top = area.top + area.height - rows * t - 12;
    box.bottom = area.top + area.height - 2;
    DrawRings(surface, &box, kRed, 2);
    DrawRings(surface, &box, kWhite, 1);
    DrawRings(surface, &box, kBlue, 2);
    surface.FillRect(box, kYellow);

    const int32_t innerWidth = box.Width();
    int32_t y = box.top;
    if (haveHeading) {
        DrawColouredRun(surface, headings.heading.first, headingCount,
                        box.left + (innerWidth - headingWidth) / 2, y, headingWidth, t, kRed,
                        kYellow);
        y += t;
    }
    if (haveSub) {
        DrawColouredRun(surface, headings.subheading.first, subCount,
                        box.left + (innerWidth - subWidth) / 2, y, subWidth, t, kRed, kYellow);
    }
    surface.SelectFont(previous);
}
