#include "core/util/dates.h"

#include <gtest/gtest.h>

#include "core/util/json.h"

namespace ondrika {
namespace {

using namespace std::chrono;

TimePoint at(int y, unsigned m, unsigned d, int hh = 0, int mm = 0, int ss = 0, int ms = 0) {
    return TimePoint(sys_days(year(y) / month(m) / day(d)) + hours(hh) + minutes(mm) + seconds(ss) +
                     milliseconds(ms));
}

TEST(DateParsing, ReadsTheThreeFormsInOrder) {
    struct Case {
        const char* name;
        const char* text;
        TimePoint expected;
    };
    const Case cases[] = {
        {"fraction and Z", "2026-12-03T18:30:00.250Z", at(2026, 12, 3, 18, 30, 0, 250)},
        {"whole seconds and Z", "2026-12-03T18:30:00Z", at(2026, 12, 3, 18, 30)},
        {"positive offset", "2026-12-03T18:30:00+02:00", at(2026, 12, 3, 16, 30)},
        {"negative offset crossing midnight", "2026-12-03T22:30:00-05:30", at(2026, 12, 4, 4, 0)},
        {"fraction and offset", "2026-12-03T18:30:00.5+01:00", at(2026, 12, 3, 17, 30, 0, 500)},
        {"bare date is midnight UTC", "2026-12-03", at(2026, 12, 3)},
        {"leap day", "2028-02-29", at(2028, 2, 29)},
        {"long fraction is cut to nanoseconds", "2026-12-03T18:30:00.1234567891Z",
         at(2026, 12, 3, 18, 30) + nanoseconds(123456789)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = DateParsing::parse(c.text);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(*parsed, c.expected);
    }
}

TEST(DateParsing, RefusesOtherForms) {
    for (const char* text : {"03/12/2026", "", "2026-12-03T18:30Z", "2026-12-03T18:30:00", "2026-12-03 18:30:00Z",
                             "2026-13-01", "2026-02-30", "2026-12-03T24:00:00Z", "2026-12-03T18:30:00.Z",
                             "2026-12-03T18:30:00+0200", "2026-12-03x", " 2026-12-03", "26-12-03"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(DateParsing::parse(text));
    }
}

TEST(DateParsing, WholeSecondsFormRefusesFractionsAndBareDates) {
    EXPECT_EQ(DateParsing::parseWholeSeconds("2026-12-03T18:30:00Z"), at(2026, 12, 3, 18, 30));
    EXPECT_FALSE(DateParsing::parseWholeSeconds("2026-12-03T18:30:00.250Z"));
    EXPECT_FALSE(DateParsing::parseWholeSeconds("2026-12-03"));
}

TEST(DateParsing, DatesPastTheClockRangeStayAtItsEnds) {
    // "9999-12-31" is how some services say "never"; it must not wrap round into the past.
    EXPECT_EQ(DateParsing::parse("9999-12-31"), TimePoint::max());
    EXPECT_EQ(DateParsing::parse("9999-12-31T00:00:00Z"), TimePoint::max());
    EXPECT_EQ(DateParsing::parse("0001-01-01T00:00:00Z"), TimePoint::min());
    EXPECT_EQ(DateParsing::parse("2200-01-01"), at(2200, 1, 1));
}

TEST(DateParsing, FormattingIsUTC) {
    const auto time = at(2026, 12, 3, 18, 30, 0, 250);
    EXPECT_EQ(DateParsing::formatISO8601(time), "2026-12-03T18:30:00Z");
    EXPECT_EQ(DateParsing::formatISO8601Milliseconds(time), "2026-12-03T18:30:00.250Z");
    EXPECT_EQ(DateParsing::formatISO8601(at(2026, 12, 3, 18, 30, 59, 999)), "2026-12-03T18:30:59Z");
    EXPECT_EQ(DateParsing::formatISO8601(at(1969, 12, 31, 23, 59, 59, 500)), "1969-12-31T23:59:59Z");
    EXPECT_EQ(DateParsing::formatISO8601Milliseconds(TimePoint{}), "1970-01-01T00:00:00.000Z");
    // What is written reads back (whole seconds).
    EXPECT_EQ(DateParsing::parseWholeSeconds(DateParsing::formatISO8601(time)), at(2026, 12, 3, 18, 30));
    EXPECT_EQ(DateParsing::parse(DateParsing::formatISO8601Milliseconds(time)), time);
}

TEST(VenueDate, NumbersAreSecondsAndTextIsParsed) {
    struct Case {
        const char* name;
        Json value;
        TimePoint expected;
    };
    const Case cases[] = {
        {"zero", 0, TimePoint{}},
        {"fraction kept", 1.5, TimePoint{} + milliseconds(1500)},
        {"integer seconds", 1796322600, at(2026, 12, 3, 18, 30)},
        {"negative", -86400, at(1969, 12, 31)},
        {"text with fraction", "2026-12-03T18:30:00.250Z", at(2026, 12, 3, 18, 30, 0, 250)},
        {"text with offset", "2026-12-03T18:30:00+02:00", at(2026, 12, 3, 16, 30)},
        {"bare date", "2026-12-03", at(2026, 12, 3)},
        {"milliseconds read as seconds: far future, not an error", 1796322600000.0, TimePoint::max()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(json::venueDate(JsonDocument(c.value)), c.expected);
    }
}

TEST(VenueDate, UnreadableValuesFailWithTheirText) {
    try {
        json::venueDate(JsonDocument("03/12/2026"));
        FAIL() << "read";
    } catch (const DecodeError& error) {
        EXPECT_STREQ(error.what(), "Unrecognised date 03/12/2026");
    }
    EXPECT_THROW(json::venueDate(JsonDocument(true)), DecodeError);
    EXPECT_THROW(json::venueDate(JsonDocument(Json::object())), DecodeError);
    EXPECT_THROW(json::venueDate(JsonDocument(Json(nullptr))), DecodeError);
}

TEST(VenueDate, FieldReadersNameTheKey) {
    const Json object = {{"end", "soon"}, {"start", 0}, {"none", nullptr}};
    EXPECT_EQ(json::optionalVenueDate(JsonDocument(object), "start"), TimePoint{});
    EXPECT_EQ(json::optionalVenueDate(JsonDocument(object), "none"), std::nullopt);
    EXPECT_EQ(json::optionalVenueDate(JsonDocument(object), "missing"), std::nullopt);
    try {
        json::optionalVenueDate(JsonDocument(object), "end");
        FAIL() << "read";
    } catch (const DecodeError& error) {
        EXPECT_EQ(error.path(), "end");
        EXPECT_EQ(error.detail(), "Unrecognised date soon");
    }
    EXPECT_EQ(json::lenientVenueDate(JsonDocument(object), "end"), std::nullopt);
    EXPECT_EQ(json::lenientVenueDate(JsonDocument(object), "start"), TimePoint{});
}

}  // namespace
}  // namespace ondrika
