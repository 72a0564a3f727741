#include "core/util/date_text.h"

#include <gtest/gtest.h>

#include "core/util/dates.h"
#include "support/locale_pin.h"

namespace ondrika {
namespace {

TimePoint at(const char* iso) { return *DateParsing::parse(iso); }

TEST(DateText, MonthDayAndShortTimeFollowTheLocaleAndZone) {
    const TimePoint time = at("2026-12-13T15:45:00Z");
    {
        testing::PinnedLocale pin("en_US", "UTC");
        EXPECT_EQ(DateText::monthDay(time), "Dec 13");
        EXPECT_EQ(DateText::shortTime(time), "3:45\u202fPM");
    }
    {
        testing::PinnedLocale pin("de_DE", "Europe/Berlin");
        EXPECT_EQ(DateText::monthDay(time), "13. Dez.");
        EXPECT_EQ(DateText::shortTime(time), "16:45");
    }
}

TEST(DateText, AbbreviatedDateTakesTheGivenLocaleOrElseTheDefault) {
    testing::PinnedLocale pin("en_US", "UTC");
    const TimePoint time = at("2026-12-13T23:30:00Z");
    struct Case {
        const char* locale;
        const char* text;
    };
    const Case cases[] = {{"", "Dec 13, 2026"}, {"en_US", "Dec 13, 2026"}, {"en_GB", "13 Dec 2026"},
                          {"de_DE", "13. Dez. 2026"}};
    for (const auto& c : cases) EXPECT_EQ(DateText::abbreviatedDate(time, c.locale), c.text) << c.locale;
}

TEST(DateText, RelativeTimeTakesTheLargestWholeUnitAndNamedForms) {
    testing::PinnedLocale pin;
    const TimePoint now = at("2026-12-13T15:45:00Z");
    struct Case {
        const char* name;
        double secondsAgo;
        const char* text;
    };
    const Case cases[] = {
        {"same moment", 0, "now"},
        {"seconds", 30, "30 seconds ago"},
        {"just under an hour", 3599, "59 minutes ago"},
        {"two and a half hours", 9000, "2 hours ago"},
        {"a day and a bit is named", 100000, "yesterday"},
        {"three days", 3 * 86400 + 10, "3 days ago"},
        {"two weeks", 15 * 86400, "2 weeks ago"},
        {"ahead of now", -2 * 3600, "in 2 hours"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DateText::relative(now - std::chrono::seconds(static_cast<long>(c.secondsAgo)), now), c.text);
    }
}

TEST(DateText, SameDayIsJudgedInTheCurrentZone) {
    const TimePoint late = at("2026-12-13T23:30:00Z");
    const TimePoint early = at("2026-12-13T01:00:00Z");
    const TimePoint nextMorning = at("2026-12-14T00:30:00Z");
    testing::PinnedLocale utc("en_US", "UTC");
    EXPECT_TRUE(DateText::sameDay(early, late));
    EXPECT_FALSE(DateText::sameDay(late, nextMorning));
    testing::PinnedLocale newYork("en_US", "America/New_York");
    EXPECT_FALSE(DateText::sameDay(early, late));  // 20:00 the day before, then 18:30
    EXPECT_TRUE(DateText::sameDay(late, nextMorning));
}

}  // namespace
}  // namespace ondrika
