// The platform's toolkit-free services: the civil date parser, the date override and resources.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/clock.h"
#include "platform/resources.h"

TEST(ParseCivilDate, AcceptsRealDatesOnly) {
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
    EXPECT_EQ(*ParseCivilDate("2027-12-19"), (GregorianDate{12, 19, 2027}));
}

TEST(ReadLocalDate, EnvironmentOverridesAndBadValueIsIgnored) {
    setenv("DAYLEAF_TODAY", "2007-11-10", 1);
    EXPECT_EQ(ReadLocalDate(), (GregorianDate{11, 10, 2007}));
    SetFixedLocalDate(GregorianDate{1, 2, 2003});
    EXPECT_EQ(ReadLocalDate(), (GregorianDate{1, 2, 2003}));
    SetFixedLocalDate(std::nullopt);
    setenv("DAYLEAF_TODAY", "2007-02-30", 1);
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
    ClearResources();
    AddResourceTable(table);
    ResourceBlock b;
    ASSERT_TRUE(FindResource(ResourceType::RcData, 1001, &b));
    EXPECT_EQ(b.size, 4u);
    ASSERT_TRUE(FindResource(ResourceType::Bitmap, 1001, &b));
    EXPECT_EQ(b.size, 2u);
    ASSERT_TRUE(FindResource(ResourceType::RcData, 1002, &b));
    EXPECT_EQ(b.bytes, nullptr);
    EXPECT_EQ(b.size, 0u);
    EXPECT_FALSE(FindResource(ResourceType::RcData, 1003, &b));
    ClearResources();
}
