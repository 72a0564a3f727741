#include "core/util/zoned_time.h"

#include <gtest/gtest.h>

#include "support/time_at.h"

namespace ondrika {
namespace {

using testing::at;

TEST(ZonedTimeParse, ReadsAFeedDateWithItsZoneStrictlyAndWhole) {
    constexpr const char* rss = "EEE, dd MMM yyyy HH:mm:ss zzz";
    struct Case {
        const char* name;
        const char* text;
        std::optional<TimePoint> expected;
    };
    const Case cases[] = {
        {"GMT", "Mon, 01 Jan 2024 10:00:00 GMT", at("2024-01-01T10:00:00Z")},
        {"a named zone", "Tue, 10 Mar 2026 09:30:00 EST", at("2026-03-10T14:30:00Z")},
        {"a GMT offset", "Tue, 10 Mar 2026 09:30:00 GMT+01:00", at("2026-03-10T08:30:00Z")},
        {"a date past 2115, to the second", "Mon, 10 Mar 2206 02:03:11 GMT", at("2206-03-10T02:03:11Z")},
        {"a date after the clock's last instant", "Fri, 31 Dec 9999 23:59:59 GMT", TimePoint::max()},
        {"a date before the clock's first instant", "Wed, 01 Jan 1001 00:00:00 GMT", TimePoint::min()},
        {"a day past the month's end is refused, not rolled over", "Sat, 31 Feb 2026 10:00:00 GMT", std::nullopt},
        {"trailing text", "Mon, 01 Jan 2024 10:00:00 GMT and more", std::nullopt},
        {"another form", "2024-01-01T10:00:00Z", std::nullopt},
        {"words", "yesterday", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ZonedTime::parse(c.text, rss, "en_US_POSIX"), c.expected);
    }
}

TEST(ZonedTimeParse, AFeedDateWrittenAndReadBackIsTheSameSecond) {
    // A whole second in every year the clock reaches, in several zones' text.
    constexpr const char* rss = "EEE, dd MMM yyyy HH:mm:ss zzz";
    for (int year = 1678; year <= 2261; ++year) {
        const TimePoint time = at(std::to_string(year) + "-07-04T23:59:59Z") + std::chrono::seconds(year % 17);
        for (const char* zone : {"GMT", "America/New_York", "Asia/Kolkata"}) {
            SCOPED_TRACE(std::to_string(year) + " " + zone);
            const auto text = ZonedTime::format(time, rss, "en_US_POSIX", zone);
            ASSERT_TRUE(text);
            EXPECT_EQ(ZonedTime::parse(*text, rss, "en_US_POSIX"), time) << *text;
        }
    }
}

TEST(ZonedTimeInstant, AWallClockTimeBeyondTheClockIsHeldAtItsEnds) {
    struct Case {
        int year;
        std::optional<TimePoint> expected;
    };
    const Case cases[] = {
        {2025, at("2025-03-09T00:30:00Z")},
        {9999, TimePoint::max()},
        {1001, TimePoint::min()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.year);
        EXPECT_EQ(ZonedTime::instant("America/New_York", c.year, 3, 8, 19, 30), c.expected);
    }
}

}  // namespace
}  // namespace ondrika
