// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The platform's toolkit-free services: the civil date parser, the date override and resources.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

#include "platform/checked_alloc.h"
#include "platform/clock.h"
#include "platform/resources.h"

TEST(ParseCivilDate, AcceptsRealDatesOnly) {
    // The format is fixed at four, two and two digits with nothing after them. 1900 has no leap
    // day because a century year needs to be divisible by 400, which 2000 is.
    struct Case {
        const char* name;
        const char* text;
        bool valid;
    } cases[] = {
        {"ordinary day", "2026-12-18", true},
        {"leap day in a leap year", "2000-02-29", true},
        {"leap day in a century year", "1900-02-29", false},
        {"day 31 of a 30-day month", "2026-04-31", false},
        {"month 13", "2026-13-01", false},
        {"day 0", "2026-01-00", false},
        {"year 0", "0000-01-01", false},
        {"missing leading zero", "2026-1-01", false},
        {"trailing text", "2026-01-011", false},
        {"letters", "2026-0a-01", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseCivilDate(c.text).has_value(), c.valid) << c.name;
    }
    // GregorianDate lists month, day, year, unlike the text, so this also catches swapped fields.
    EXPECT_EQ(*ParseCivilDate("2027-12-19"), (GregorianDate{12, 19, 2027}));
}

TEST(ReadLocalDate, EnvironmentOverridesAndBadValueIsIgnored) {
    setenv("DAYLEAF_TODAY", "2007-11-10", 1);
    EXPECT_EQ(ReadLocalDate(), (GregorianDate{11, 10, 2007}));
    // The variable is still set here, so this shows that a fixed date wins over it. Passing
    // nullopt afterwards removes the fixed date, and the variable counts again.
    SetFixedLocalDate(GregorianDate{1, 2, 2003});
    EXPECT_EQ(ReadLocalDate(), (GregorianDate{1, 2, 2003}));
    SetFixedLocalDate(std::nullopt);
    setenv("DAYLEAF_TODAY", "2007-02-30", 1);
    // The real date is unknown to the test, so it can only check that the impossible 30 February
    // did not come through.
    EXPECT_NE(ReadLocalDate(), (GregorianDate{2, 30, 2007}));
    unsetenv("DAYLEAF_TODAY");
}

TEST(FindResource, DistinguishesTypeNumberAndUnusableBytes) {
    static const uint8_t data[] = {1, 2, 3, 4};
    static const ResourceEntry table[] = {
        {ResourceType::RcData, 1001, data, 4},
        {ResourceType::Bitmap, 1001, data, 2},
        {ResourceType::RcData, 1002, nullptr, 7},
    };
    // The resource tables are shared by the whole process. Clearing before and after keeps entries
    // from other tests out of these lookups and these entries out of theirs.
    ClearResources();
    AddResourceTable(table);
    ResourceBlock b;
    ASSERT_TRUE(FindResource(ResourceType::RcData, 1001, &b));
    EXPECT_EQ(b.size, 4u);
    ASSERT_TRUE(FindResource(ResourceType::Bitmap, 1001, &b));
    EXPECT_EQ(b.size, 2u);
    // An entry without bytes is still found, but its stated size of 7 is reported as 0, so a
    // caller that goes by the size reads nothing. That differs from 1003, which is not found at
    // all.
    ASSERT_TRUE(FindResource(ResourceType::RcData, 1002, &b));
    EXPECT_EQ(b.bytes, nullptr);
    EXPECT_EQ(b.size, 0u);
    EXPECT_FALSE(FindResource(ResourceType::RcData, 1003, &b));
    ClearResources();
}

namespace {
// The handler is a plain function without arguments, so its count has to live outside the test.
// The test sets it to 0 itself, as ResetCheckedAlloc knows nothing of it.
int gOutOfMemoryCalls = 0;
void CountOutOfMemory() { ++gOutOfMemoryCalls; }
}  // namespace

// The handler runs for each failed allocation and only then; the reset restarts the count and
// cancels a planned failure but keeps the handler.
TEST(CheckedAlloc, RunsTheHandlerOnEachFailure) {
    ResetCheckedAlloc();
    gOutOfMemoryCalls = 0;
    InstallOutOfMemoryHandler(&CountOutOfMemory);
    FailCheckedAllocAt(2);
    CheckedPtr<uint8_t> first = CheckedAllocArray<uint8_t>(8);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(gOutOfMemoryCalls, 0);
    EXPECT_EQ(CheckedAllocArray<uint8_t>(8), nullptr);
    EXPECT_EQ(gOutOfMemoryCalls, 1);
    // The failed call counts too: one success and one failure make 2.
    EXPECT_EQ(CheckedAllocCalls(), 2);
    EXPECT_NE(CheckedAllocArray<uint8_t>(8), nullptr);  // one failure, not every one after it

    FailCheckedAllocAt(1);
    // The planned failure is still pending at this point, so the success that follows proves that
    // the reset cancelled it.
    ResetCheckedAlloc();
    EXPECT_EQ(CheckedAllocCalls(), 0);
    EXPECT_NE(CheckedAllocArray<uint8_t>(8), nullptr);
    EXPECT_EQ(gOutOfMemoryCalls, 1);

    InstallOutOfMemoryHandler(nullptr);
    // One allocation has been made since the reset, yet 1 still means the very next call: the
    // number counts from here, not from the reset.
    FailCheckedAllocAt(1);
    EXPECT_EQ(CheckedAlloc(8), nullptr);
    // The count stays at 1 because no handler is installed; the failure shows only as the null
    // result.
    EXPECT_EQ(gOutOfMemoryCalls, 1);
    ResetCheckedAlloc();
}

TEST(LocalTime, ParsesTimesOfTheDayAndRefusesTheRest) {
    struct Case {
        const char* text;
        std::optional<LocalTime> time;
    };
    // Times are milliseconds since midnight: 23:59:58 is 86,398 seconds, hence 86,398,000. Seconds
    // may be left out, but a colon must then be absent too. 24:00 is refused, so one instant has a
    // single spelling as the next day's 00:00.
    const Case cases[] = {
        {"2026-12-18T23:59:58", LocalTime{{12, 18, 2026}, 86'398'000}},
        {"2026-12-18T00:00", LocalTime{{12, 18, 2026}, 0}},
        {"2024-02-29T12:30", LocalTime{{2, 29, 2024}, 45'000'000}},
        {"2026-12-18T24:00", std::nullopt},
        {"2026-12-18T23:60", std::nullopt},
        {"2026-12-18T23:59:60", std::nullopt},
        {"2026-02-29T10:00", std::nullopt},
        {"2026-12-18 10:00", std::nullopt},
        {"2026-12-18T10:00:", std::nullopt},
        {"2026-12-18T1:00", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseLocalTime(c.text), c.time) << c.text;
}

TEST(LocalTime, AddingCarriesAcrossMidnightMonthsAndYears) {
    EXPECT_EQ(AddMilliseconds({{12, 31, 2026}, 86'399'000}, 1000), (LocalTime{{1, 1, 2027}, 0}));
    EXPECT_EQ(AddMilliseconds({{2, 28, 2024}, 0}, kMsPerDay + 5), (LocalTime{{2, 29, 2024}, 5}));
    EXPECT_EQ(AddMilliseconds({{2, 28, 2023}, 0}, kMsPerDay), (LocalTime{{3, 1, 2023}, 0}));
    // 400 years hold 400 * 365 + 97 leap days = 146,097 days, so date and time of day come back
    // unchanged. The product is about 12.6 trillion milliseconds, far beyond 32 bits.
    EXPECT_EQ(AddMilliseconds({{3, 1, 2000}, 10}, 146'097 * kMsPerDay),  // 400 years
              (LocalTime{{3, 1, 2400}, 10}));
}

TEST(LocalTime, ATimeInTheEnvironmentRunsOnAndNamesTheNextChange) {
    setenv("DAYLEAF_TODAY", "2026-12-18", 1);
    EXPECT_EQ(MillisecondsToNextDay(), std::nullopt);  // a day that does not end
    setenv("DAYLEAF_TODAY", "2026-12-18T23:59:59", 1);
    EXPECT_EQ(ReadLocalDate(), (GregorianDate{12, 18, 2026}));
    const std::optional<int64_t> left = MillisecondsToNextDay();
    ASSERT_TRUE(left.has_value());
    // The clock starts one second before midnight and runs on between the calls. The lower bound
    // leaves 200 ms for that, and the upper one is the full second.
    EXPECT_GT(*left, 800);
    EXPECT_LE(*left, 1000);
    // Sleeping for the reported remainder plus 20 ms ties the two functions together: the date
    // must have changed once that time is over.
    usleep(static_cast<useconds_t>(*left + 20) * 1000);
    EXPECT_EQ(ReadLocalDate(), (GregorianDate{12, 19, 2026}));
    EXPECT_GT(*MillisecondsToNextDay(), kMsPerDay - 1000);
    // A test's clock comes before the environment, a fixed date before both.
    SetLocalClockStart(LocalTime{{12, 31, 2026}, kMsPerDay - 1});
    usleep(5000);
    EXPECT_EQ(ReadLocalDate(), (GregorianDate{1, 1, 2027}));
    SetFixedLocalDate(GregorianDate{3, 4, 2005});
    EXPECT_EQ(ReadLocalDate(), (GregorianDate{3, 4, 2005}));
    // A fixed date does not move, so there is no next change, even with a running clock set behind
    // it.
    EXPECT_EQ(MillisecondsToNextDay(), std::nullopt);
    // Both overrides and the variable have to go before the system clock is read; any one of them
    // left in place would answer instead and also leak into later tests.
    SetFixedLocalDate(std::nullopt);
    SetLocalClockStart(std::nullopt);
    unsetenv("DAYLEAF_TODAY");
    // The system clock: its next midnight is within a day of 25 hours.
    const std::optional<int64_t> system = MillisecondsToNextDay();
    ASSERT_TRUE(system.has_value());
    EXPECT_GT(*system, 0);
    // A local day can last 25 hours when clocks are set back, so a bound of 24 would fail on such
    // a day.
    EXPECT_LE(*system, 25 * 3'600'000);
}
